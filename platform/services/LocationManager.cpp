/*
 * Keeps the process-wide parts of location handling in function-local statics (the source factory
 * behind a mutex and the authorization status as an atomic int) and the per-manager parts in each
 * LocationManager. Starting updates makes one position source, parented to the manager, and
 * connects its position and error signals to positionUpdated() and sourceError(). These turn fixes
 * and failures into a Location, a status change or a failure message, and report each first to the
 * delegate and then as a signal. A QPointer checks between the two steps, since a delegate may
 * delete the manager while it is being called.
 */
#include "platform/services/LocationManager.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QLoggingCategory>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcLocation, "korvane.location")

std::mutex &factoryMutex()
{
    static std::mutex m;
    return m;
}

LocationManager::SourceFactory &factoryStore()
{
    static LocationManager::SourceFactory f;
    return f;
}

std::atomic<int> &statusStore()
{
    static std::atomic<int> s{int(AuthorizationStatus::NotDetermined)};
    return s;
}

QGeoPositionInfoSource *makeSource(QObject *parent)
{
    // The factory is copied under the lock and called after the lock is released, so a factory
    // that calls setSourceFactory() cannot block on the same non-recursive mutex.
    LocationManager::SourceFactory factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = factoryStore();
    }
    if (factory)
        return factory(parent);
    return QGeoPositionInfoSource::createDefaultSource(parent);
}

} // namespace

void LocationManager::setSourceFactory(SourceFactory factory)
{
    std::lock_guard lock(factoryMutex());
    factoryStore() = std::move(factory);
}

bool LocationManager::locationServicesEnabled()
{
    // The probe has no parent, so it is deleted here by hand once its error() has been read.
    QGeoPositionInfoSource *probe = makeSource(nullptr);
    if (!probe)
        return false;
    // A plugin may make a source that cannot work here (the desktop's location service is not
    // running): it says so at once through error() and never reports anything later.
    const bool usable = probe->error() == QGeoPositionInfoSource::NoError;
    delete probe;
    return usable;
}

AuthorizationStatus LocationManager::authorizationStatus()
{
    return AuthorizationStatus(statusStore().load());
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status)
{
    statusStore().store(int(status));
}

LocationManager::LocationManager(QObject *parent) : QObject(parent) {}

LocationManager::~LocationManager()
{
    stopUpdatingLocation();
}

LocationManagerDelegate *LocationManager::delegate() const
{
    // Once a delegate that is a QObject has been destroyed, this answers null even though
    // m_delegate still holds the old address.
    return delegateAlive() ? m_delegate : nullptr;
}

void LocationManager::setDelegate(LocationManagerDelegate *delegate)
{
    m_delegate = delegate;
    // Only a delegate that is also a QObject can be watched by QPointer; for any other delegate
    // only the raw pointer is checked.
    auto *object = dynamic_cast<QObject *>(delegate);
    m_delegateObject = object;
    m_delegateIsObject = object != nullptr;
}

bool LocationManager::delegateAlive() const
{
    if (!m_delegate)
        return false;
    return !m_delegateIsObject || !m_delegateObject.isNull();
}

bool LocationManager::startUpdatingLocation()
{
    // A second start while updating does nothing and still answers true.
    if (m_updating)
        return true;
    // The source is made on the first start and kept for later starts; m_source is a QPointer, so
    // a source deleted elsewhere is made again here.
    if (!m_source) {
        m_source = makeSource(this);
        if (!m_source) {
            qCInfo(lcLocation) << "no position source: location services are not available";
            return false;
        }
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationManager::positionUpdated);
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                [this](QGeoPositionInfoSource::Error error) { sourceError(int(error)); });
    }
    // The flag is set before startUpdates() so that a fix or error delivered during that call is
    // not dropped by positionUpdated() or left running by stopUpdatingLocation().
    m_updating = true;
    m_source->startUpdates();
    return true;
}

void LocationManager::stopUpdatingLocation()
{
    if (!m_updating)
        return;
    m_updating = false;
    if (m_source)
        m_source->stopUpdates();
}

void LocationManager::positionUpdated(const QGeoPositionInfo &info)
{
    // Fixes that arrive after stopUpdatingLocation() are dropped, and so are invalid ones.
    if (!m_updating || !info.isValid())
        return;
    const QGeoCoordinate c = info.coordinate();
    if (!c.isValid())
        return;
    Location next;
    next.coordinate = {c.latitude(), c.longitude()};
    // A 2D coordinate leaves altitude at 0.
    if (c.type() == QGeoCoordinate::Coordinate3D)
        next.altitude = c.altitude();
    next.timestamp = info.timestamp();
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
        next.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    // At the first fix, previous is a default Location: coordinate 0, 0, accuracy -1 and a null
    // timestamp.
    const Location previous = m_location.value_or(Location{});
    m_location = next;

    // The status changes, and is reported, only at the first fix that finds it not yet Authorized.
    if (authorizationStatus() != AuthorizationStatus::Authorized)
        changeStatus(AuthorizationStatus::Authorized, this);

    QPointer<LocationManager> self(this);
    if (delegateAlive())
        m_delegate->locationManagerDidUpdateToLocation(this, next, previous);
    if (self)
        emit locationUpdated(next, previous);
}

void LocationManager::sourceError(int error)
{
    switch (QGeoPositionInfoSource::Error(error)) {
    case QGeoPositionInfoSource::NoError:
    case QGeoPositionInfoSource::UpdateTimeoutError:
        // No fix in time; the source goes on trying.
        return;
    case QGeoPositionInfoSource::AccessError:
        // Refused access stops updates and sets Denied; it is reported as a status change, not
        // through failed().
        stopUpdatingLocation();
        changeStatus(AuthorizationStatus::Denied, this);
        return;
    case QGeoPositionInfoSource::ClosedError:
    case QGeoPositionInfoSource::UnknownSourceError:
        break;
    }
    stopUpdatingLocation();
    const QString message = error == QGeoPositionInfoSource::ClosedError
                                ? QStringLiteral("The position source was closed")
                                : QStringLiteral("The position source failed");
    qCWarning(lcLocation).noquote() << message;
    QPointer<LocationManager> self(this);
    if (delegateAlive())
        m_delegate->locationManagerDidFail(this, message);
    if (self)
        emit failed(message);
}

// The status is stored before anything is told, so a delegate that reads authorizationStatus() in
// its callback already sees the new value.
void LocationManager::changeStatus(AuthorizationStatus status, LocationManager *reporter)
{
    setAuthorizationStatus(status);
    QPointer<LocationManager> self(reporter);
    if (reporter->delegateAlive())
        reporter->m_delegate->locationManagerDidChangeAuthorization(reporter, status);
    if (self)
        emit reporter->authorizationChanged(status);
}

} // namespace platform
