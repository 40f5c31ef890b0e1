#pragma once

// What the map screen harnesses of both engines share: a feed of its own whose requests are only
// recorded, a path fetcher that only records what it is asked for, a push client and an idle
// timer of its own, every dispatch queue on a manual executor and the timers on a manual clock.
#include "map/KVMapBaseViewController.h"
#include "map/KVMapController.h"

#include "core/clock/kvTimeManager.h"
#include "core/feed/FeedRow.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/model/QUILAirport.h"
#include "core/model/QUILPlane.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/push/APNSManager.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/DispatchExecutor.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/map/MapCanvas.h"
#include "platform/services/IdleTimer.h"

#include "tests/support/ExpectWarning.h"
#include "ui/KVScreenContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// A track request in test messages: its hex code and time stamp, if any.
inline void PrintTo(const KVPathRequest &request, std::ostream *os)
{
    *os << "{" << request.adsHex.toStdString() << ", ";
    if (request.timestamp)
        *os << "tmestamp " << qint64(*request.timestamp);
    else
        *os << "no tmestamp";
    *os << "}";
}

namespace mapscreen {

// A feed request that is only recorded.
class RecordedOperation : public platform::Operation
{
public:
    bool isAsynchronous() const override { return true; }

protected:
    void main() override {}
};

// A path fetcher that records each request the screen makes and sends none; replies are handed
// in with handleReply(). With `forward` it also sends them, to the service address set.
struct RecordingPaths : kvFlightPathDataManager {
    QList<KVPathRequest> sent;
    bool forward = false;
    void requestPath(const KVPathRequest &request) override
    {
        sent.append(request);
        if (forward)
            kvFlightPathDataManager::requestPath(request);
    }
};

class MapScreenHarnessBase
{
public:
    // `storeBounds`: the feed holds map bounds from the start, (52, 48, 13, 7).
    explicit MapScreenHarnessBase(bool storeBounds = true)
    {
        // Positions are reckoned on the local clock: no server clock offset from an earlier case.
        kvTimeManager::sharedInstance().setGlobalOffset(std::nullopt);
        auto &settings = kvSettingsManager::sharedInstance();
        settings.setMoveShips(0);
        settings.setHistLine(1);
        settings.setFollowPlane(0);
        settings.setHideAirports(0);
        settings.setAutoRefresh(1);
        feed.setOperationFactory([this](const platform::HttpRequest &request, platform::HttpCompletion) {
            requests.append(request.url.path() + QLatin1Char('?') + request.url.query());
            return std::make_shared<RecordedOperation>();
        });
        if (storeBounds)
            feed.setMainBoundsArray(platform::GeoBounds{52.0, 48.0, 13.0, 7.0});
    }

    ~MapScreenHarnessBase()
    {
        executor->runAll();
        kvFilterManager::sharedInstance().setKvFilterSet(false);
        kvFilterManager::sharedInstance().setKvMinHeight(std::nullopt);
    }

    MapScreenHarnessBase(const MapScreenHarnessBase &) = delete;
    MapScreenHarnessBase &operator=(const MapScreenHarnessBase &) = delete;

    // Hands `screen` the harness's collaborators, loads its view at `viewSize`, shows it and lets
    // it appear; `canvas` is the map canvas of the loaded view.
    void present(KVMapBaseViewController *screen, QSize viewSize,
                 const std::function<platform::MapCanvas *()> &canvasOf)
    {
        KVScreenContext context = KVScreenContext::shared();
        context.feed = &feed;
        context.paths = &paths;
        context.push = &push;
        context.idleTimer = &idleTimer;
        screen->setContext(context);
        presented = screen;
        QWidget *view = screen->view();
        canvas = canvasOf();
        view->resize(viewSize);
        view->show();
        settle();
        screen->viewDidAppear(false);
        settle();
        requests.clear();
    }

    KVMapController *mc() const { return presented ? presented->mapController() : nullptr; }

    bool onMap(const QString &hex) const
    {
        for (const auto &a : mc()->annotations()) {
            if (auto p = dynamic_cast<QUILPlane *>(a.get()); p && p->adsHex() == hex)
                return true;
        }
        return false;
    }
    bool inIndex(const QString &hex) const
    {
        for (const auto &p : mc()->backingMapView().objects()) {
            if (p->adsHex() == hex)
                return true;
        }
        return false;
    }
    std::size_t airportsOnMap() const
    {
        std::size_t n = 0;
        for (const auto &a : mc()->annotations())
            n += dynamic_cast<QUILAirport *>(a.get()) ? 1 : 0;
        return n;
    }


    // Ends the map's animation and runs every queued task.
    void settle()
    {
        if (canvas)
            canvas->finishAnimation();
        executor->runAll();
    }

    // Merges a whole-world reply of these aircraft and, with `run`, everything that follows.
    void merge(const std::vector<FeedRow> &rows, bool run = true)
    {
        auto reply = std::make_shared<FeedReply>();
        reply->rows = rows;
        feed.setMainDictionary(reply);
        feed.parseLiveData(false, true);
        if (run)
            executor->runAll();
    }

    // One fill tick.
    void fillTick()
    {
        clock->advance(0.1);
        executor->runAll();
    }

    // Hands the path fetcher a reply with these points [latitude, longitude, altitude] for the
    // aircraft and runs what follows.
    void replyPath(const QString &hex,
                   const std::vector<std::array<double, 3>> &points = {{49.0, 9.0, 1000}, {49.5, 9.5, 20000}})
    {
        QJsonArray path;
        for (const auto &p : points)
            path.append(QJsonArray{p[0], p[1], p[2]});
        platform::HttpResult result;
        result.success = true;
        result.statusCode = 200;
        result.json = QJsonDocument(QJsonObject{{QStringLiteral("path"), path}});
        result.jsonParsed = true;
        result.body = result.json.toJson();
        paths.handleReply(hex, result);
        executor->runAll();
    }

    // The shared server clock asks the default address, where nothing answers in these tests.
    korvane::test::ExpectWarning clockOffline{QStringLiteral("Server clock request failed")};
    std::shared_ptr<platform::ManualExecutor> executor = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scopedExecutor{executor};
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock{clock};
    kvLiveDataManager feed;
    RecordingPaths paths;
    APNSManager push;
    platform::IdleTimer idleTimer;
    // Path and query of every feed request, in the order they were made.
    QStringList requests;
    platform::MapCanvas *canvas = nullptr;
    KVMapBaseViewController *presented = nullptr;
};

} // namespace mapscreen
