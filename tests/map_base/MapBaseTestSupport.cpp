/*
 * Test doubles for the map base screen tests. TestMapScreen builds a 320 x 480 map view wired to a
 * controller adapter and logs each hook the base calls. FeedRecorder swaps the shared live-data
 * manager's operation factory for its own lifetime, recording URLs without touching the network.
 * FakePositionSource lets the test push fixes or errors, and the free helpers count location
 * alerts and build planes.
 */
#include "MapBaseTestSupport.h"

#include "platform/ui/AlertView.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>

namespace mapbase {

void TestMapScreen::loadView()
{
    auto *root = new QWidget;
    root->resize(320, 480);
    mapView = new platform::MapView(root);
    mapView->setGeometry(0, 0, 320, 480);
    auto adapter = std::make_shared<KVMapController>();
    adapter->setMapView(mapView);
    setMapController(adapter);
    setView(root);
}

void TestMapScreen::setRegion(platform::CoordinateRegion region)
{
    // view() is called only for its effect; mapView is set by loadView.
    view();
    mapView->setRegion(region, false);
}

void TestMapScreen::addEventWithString(const QString &name)
{
    addedNames.append(name);
    saveBookmark(name, mapController()->centerCoordinate(), mapView->region().span);
}

void TestMapScreen::cleanup()
{
    ++cleanupCount;
    if (events)
        events->append(QStringLiteral("cleanup ") + name);
    // The base cleanup runs after the log entry, so this screen appears before anything the base
    // cleanup triggers.
    KVMapBaseViewController::cleanup();
}

void TestMapScreen::locationManagerDidUpdateToLocation(platform::LocationManager *, const platform::Location &newLocation,
                                                       const platform::Location &)
{
    fixes.append(newLocation);
    // The fix is stored before finishFirstLocationFix, so handlers already see it in fixes.
    finishFirstLocationFix();
}

FeedRecorder::FeedRecorder()
{
    kvLiveDataManager::sharedInstance().setOperationFactory(
        [this](const platform::HttpRequest &request, platform::HttpCompletion) -> platform::OperationPtr {
            // The mutex pairs with urls(), which reads the same list.
            std::lock_guard lock(m_mutex);
            m_urls.append(request.url.toString());
            return std::make_shared<NullFeedOperation>();
        });
}

FeedRecorder::~FeedRecorder()
{
    // Clearing the factory stops the manager calling a lambda that captured this destroyed
    // recorder.
    kvLiveDataManager::sharedInstance().setOperationFactory({});
}

QStringList FeedRecorder::urls() const
{
    std::lock_guard lock(m_mutex);
    return m_urls;
}

int locationAlerts()
{
    int n = 0;
    for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
        if (alert->message() == QStringLiteral("Please enable location services"))
            ++n;
    return n;
}

void FakePositionSource::deliver(double latitude, double longitude)
{
    m_last = QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc());
    emit positionUpdated(m_last);
}

void FakePositionSource::refuse()
{
    // The error is set before emitting, so handlers already read AccessError from error().
    m_error = AccessError;
    emit errorOccurred(AccessError);
}

std::shared_ptr<QUILPlane> makePlane(const QString &hex, double lat, double lon, double mtime)
{
    FeedRow row;
    row.adsHex = hex;
    row.planeType = QStringLiteral("B738");
    // Both fields are derived from hex, e.g. "ABC" gives "G-ABC" and "CSABC".
    row.planeReg = QStringLiteral("G-") + hex;
    row.planeFlightNo = QStringLiteral("CS") + hex;
    row.lat = lat;
    row.lon = lon;
    row.altitude = 30000;
    row.mtime = mtime;
    return QUILPlane::create(row);
}

} // namespace mapbase
