/*
 * Sends create, edit and delete requests through APNSRequest and routes each outcome to the
 * delegate held in a State object. The State is shared between this object and the completion of
 * every running request. setDelegate() and clean() therefore reset it in place rather than
 * replacing it, so a request that finishes later sees whatever delegate is set then. The
 * completion keeps its own reference, so the State outlives this object and an outcome still
 * arrives after it is destroyed.
 */
#include "core/push/APNSDelegate.h"

#include "core/push/APNSDelegateProtocol.h"
#include "core/push/APNSManager.h"
#include "core/push/APNSRequest.h"
#include "platform/foundation/Log.h"

#include <QObject>
#include <QPointer>

// The delegate as the running requests see it: changed by setDelegate() and clean() even after
// a request went out.
struct APNSDelegate::State {
    APNSDelegateProtocol *object = nullptr; // valid while `watch` lives
    // Becomes null when the QObject side of the delegate is destroyed, which is how a closed
    // screen stops being called.
    QPointer<QObject> watch;
    std::weak_ptr<APNSDelegateProtocol> shared;

    // Both setters clear the whole State before filling one of the two forms, so at most one is
    // present; the shared form is checked only when no live QObject delegate is set.
    APNSDelegateProtocol *current() const
    {
        if (object && watch)
            return object;
        if (auto strong = shared.lock())
            return strong.get();
        return nullptr;
    }

    void tell(bool success) const
    {
        // A shared delegate is held for the call, so it cannot go while it runs.
        if (auto strong = shared.lock()) {
            strong->didFinishServerComms(success);
            return;
        }
        // Checked at call time, not when the request went out, so a delegate destroyed in the
        // meantime is skipped.
        if (object && watch)
            object->didFinishServerComms(success);
    }
};

APNSDelegate::APNSDelegate(APNSManager *manager)
    : m_manager(manager ? manager : &APNSManager::sharedInstance()), m_state(std::make_shared<State>())
{
}

APNSDelegate::~APNSDelegate() = default;

APNSDelegateProtocol *APNSDelegate::delegate() const
{
    return m_state->current();
}

void APNSDelegate::setDelegate(APNSDelegateProtocol *delegate)
{
    *m_state = State{};
    // The old delegate is dropped first, so a null argument simply clears it.
    if (!delegate)
        return;
    auto *object = dynamic_cast<QObject *>(delegate);
    // A delegate that is not a QObject leaves no delegate at all, because the state was already
    // cleared above.
    if (!object) {
        platform::logWarning(
            QStringLiteral("APNSDelegate: a delegate that is not a QObject must be given as a weak pointer"));
        return;
    }
    m_state->object = delegate;
    m_state->watch = object;
}

void APNSDelegate::setDelegate(const std::weak_ptr<APNSDelegateProtocol> &delegate)
{
    *m_state = State{};
    m_state->shared = delegate;
}

void APNSDelegate::send(const QString &path, const QList<QPair<QString, QString>> &fields, bool onWebService)
{
    // Captured by value so the completion keeps the State alive; the const copy lets the lambda
    // read the delegate but not change it.
    const std::shared_ptr<const State> state = m_state;
    APNSRequest::send(onWebService ? platform::Service::Web : platform::Service::AppApi, path, fields,
                      [state](bool delivered, const QString &body) {
                          // Only the reply "1" means done; anything else, and no reply, is NO.
                          state->tell(delivered && body == QLatin1String("1"));
                      });
}

void APNSDelegate::registerAlertWithType(const QString &alertType, const QString &maxLat, const QString &minLat,
                                         const QString &maxLon, const QString &minLon, const QString &alertData)
{
    // Only create goes to the web service; the bounds travel as maxlat, maxlon, minlat, minlon, in
    // that order, whatever order the parameters take.
    send(kCreatePath,
         {{QStringLiteral("alerttype"), alertType},
          {QStringLiteral("maxlat"), maxLat},
          {QStringLiteral("maxlon"), maxLon},
          {QStringLiteral("minlat"), minLat},
          {QStringLiteral("minlon"), minLon},
          {QStringLiteral("alertdata"), alertData},
          {QStringLiteral("token"), m_manager->storedDeviceToken()}},
         true);
}

void APNSDelegate::registerAlertWithType(APNSAlertType alertType, const APNSAlertArea &area, const QString &alertData)
{
    // Example: APNSAlertType::Squawk with the anywhere area sends alerttype "3" with the bounds
    // "180.000000" and "-180.000000".
    registerAlertWithType(APNSAlertArea::typeText(int(alertType)), APNSAlertArea::boundText(area.maxLat),
                          APNSAlertArea::boundText(area.minLat), APNSAlertArea::boundText(area.maxLon),
                          APNSAlertArea::boundText(area.minLon), alertData);
}

void APNSDelegate::editAlert(const QString &alertId, const QString &maxLat, const QString &minLat,
                             const QString &maxLon, const QString &minLon, const QString &alertData)
{
    send(kEditPath, {{QStringLiteral("alertid"), alertId},
                     {QStringLiteral("maxlat"), maxLat},
                     {QStringLiteral("maxlon"), maxLon},
                     {QStringLiteral("minlat"), minLat},
                     {QStringLiteral("minlon"), minLon},
                     {QStringLiteral("alertdata"), alertData},
                     {QStringLiteral("token"), m_manager->storedDeviceToken()}});
}

void APNSDelegate::editAlert(const QString &alertId, const APNSAlertArea &area, const QString &alertData)
{
    editAlert(alertId, APNSAlertArea::boundText(area.maxLat), APNSAlertArea::boundText(area.minLat),
              APNSAlertArea::boundText(area.maxLon), APNSAlertArea::boundText(area.minLon), alertData);
}

void APNSDelegate::deleteAlertWithid(const QString &alertId)
{
    // Unlike create and edit, the token goes under "devicetoken"; an empty stored token drops that
    // field.
    send(kDeletePath, {{QStringLiteral("alertid"), alertId},
                       {QStringLiteral("devicetoken"), m_manager->storedDeviceToken()}});
}

void APNSDelegate::processComplete()
{
    // No request is sent; the current delegate, if any, hears YES at once.
    m_state->tell(true);
}

void APNSDelegate::clean()
{
    *m_state = State{};
}
