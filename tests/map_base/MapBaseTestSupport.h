#pragma once

#include "core/feed/FeedRow.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILPlane.h"
#include "map/KVMapBaseViewController.h"
#include "map/KVMapController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchExecutor.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/map/GMapView.h"
#include "platform/map/MapView.h"

#include <QGeoPositionInfoSource>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

namespace mapbase {

// A map screen on the platform map: a 320 x 480 root view holding a map view of the same size
// and an adapter; it records the hooks the base calls.
class TestMapScreen : public KVMapBaseViewController
{
    Q_OBJECT
public:
    using KVMapBaseViewController::KVMapBaseViewController;

    void loadView() override;
    void addEventWithString(const QString &name) override;
    void cleanup() override;
    void locationManagerDidUpdateToLocation(platform::LocationManager *manager, const platform::Location &newLocation,
                                            const platform::Location &oldLocation) override;

    // Region of the map view.
    void setRegion(platform::CoordinateRegion region);

    platform::MapView *mapView = nullptr;
    int cleanupCount = 0;
    QStringList addedNames;
    QList<platform::Location> fixes;
    // Shared log of events across screens (cleanup order).
    std::shared_ptr<QStringList> events;
    QString name = QStringLiteral("screen");
};

// A feed request that never reaches the network.
class NullFeedOperation : public platform::Operation
{
public:
    bool isAsynchronous() const override { return true; }

protected:
    void main() override {}
    void cancelled() override
    {
        if (isExecuting())
            finish();
    }
};

// Installs itself as the shared feed's operation factory and records each request's address.
class FeedRecorder
{
public:
    FeedRecorder();
    ~FeedRecorder();
    QStringList urls() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_urls;
};

// A position source driven by the test.
class FakePositionSource : public QGeoPositionInfoSource
{
    Q_OBJECT
public:
    explicit FakePositionSource(QObject *parent) : QGeoPositionInfoSource(parent) {}

    QGeoPositionInfo lastKnownPosition(bool = false) const override { return m_last; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }
    void startUpdates() override { ++starts; running = true; }
    void stopUpdates() override { running = false; }
    void requestUpdate(int = 0) override {}

    void deliver(double latitude, double longitude);
    void refuse();
    // The source reports an error from the moment it is made and never signals (a plugin whose
    // desktop service is not running).
    void failFromStart() { m_error = UnknownSourceError; }

    int starts = 0;
    bool running = false;

private:
    QGeoPositionInfo m_last;
    Error m_error = NoError;
};

// The alerts "Please enable location services" on screen.
int locationAlerts();

std::shared_ptr<QUILPlane> makePlane(const QString &hex, double lat, double lon, double mtime = 1700000000.0);

// Manual main queue and timers for one test.
struct ManualLoop {
    std::shared_ptr<platform::ManualExecutor> executor = std::make_shared<platform::ManualExecutor>();
    std::shared_ptr<platform::ManualTimerScheduler> timers = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedExecutor scopedExecutor{executor, {platform::DispatchQueue::Kind::Main}};
    platform::ScopedTimerScheduler scopedTimers{timers};

    // Runs the main-queue steps that are waiting (and those they queue).
    std::size_t drain() { return executor->runAll(); }
    // Moves time on and runs what it queued.
    void advance(double seconds)
    {
        timers->advance(seconds);
        drain();
    }
};

} // namespace mapbase
