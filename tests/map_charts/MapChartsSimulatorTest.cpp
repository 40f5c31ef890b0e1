// The platform-map screen with the simulator as app API and chart host: the volcanic-ash areas,
// two active charts over the map (the first of the list on top) with the chart warning, tiles
// arriving while the map stands still, and the catalogue's failures. Timers run on a manual
// clock; replies are awaited by condition.
#include "map/KVAppleMapViewController.h"
#include "map/kvMapView.h"

#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvChartManager.h"
#include "core/charts/kvChartObject.h"
#include "core/charts/kvImageCache.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "core/volcano/VolcanoOverlayManager.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/geo/MapPolygon.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapLabelPlacement.h"
#include "platform/map/MapOverlayView.h"

#include "tests/support/SimulatorHost.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

using feedsim::Endpoint;
using feedsim::FaultSpec;
using korvane::test::spinUntil;

QVariantMap saved(const char *name, int order)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("order"), order}};
}

class MapChartsSimulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.started());
        // Place names are placed on a worker thread and a frame never waits for them: placed
        // first, every render of a region shows the same names, so renders compare pixel by pixel.
        platform::MapLabelPlacement::shared()->prepareAll();
        auto &settings = kvSettingsManager::sharedInstance();
        settings.setMoveShips(0);
        settings.setAutoRefresh(0);
        settings.setHideAirports(1);
        settings.setShowVolcanoOverlay(0);
        screen = new KVAppleMapViewController(QString(), 6, platform::Coordinate{48.0, 6.0});
        QWidget *view = screen->view();
        view->resize(390, 844);
        view->show();
        map()->canvas()->finishAnimation();
    }

    void TearDown() override
    {
        if (screen) {
            screen->cleanup();
            delete screen;
        }
        kvLiveDataManager::sharedInstance().stopTimer();
    }

    kvMapView *map() const { return screen->mapView(); }

    std::vector<std::shared_ptr<ChartTileOverlay>> chartOverlays() const
    {
        std::vector<std::shared_ptr<ChartTileOverlay>> out;
        for (const auto &o : map()->overlays())
            if (auto c = std::dynamic_pointer_cast<ChartTileOverlay>(o))
                out.push_back(c);
        return out;
    }
    std::size_t polygonsOnMap() const
    {
        std::size_t n = 0;
        for (const auto &o : map()->overlays())
            n += std::dynamic_pointer_cast<platform::MapPolygon>(o) != nullptr;
        return n;
    }

    void show(platform::CoordinateRegion region)
    {
        map()->setRegion(region, false);
        map()->canvas()->finishAnimation();
        QCoreApplication::processEvents();
    }

    // Scheduler ticks until every tile of the charts in view is in memory.
    bool loadTiles(int maxTicks = 200)
    {
        kvImageCache &cache = kvImageCache::sharedInstance();
        for (int i = 0; i < maxTicks; ++i) {
            map()->renderImage();
            bool all = true;
            for (const auto &overlay : chartOverlays())
                for (const ChartTileImage &t : overlay->tilesInMapRect(map()->visibleMapRect(), map()->zoomScale()))
                    all = all && !cache.imageFromCacheWithURL(t.path()).isNull();
            if (all)
                return true;
            clock->advance(kvImageCache::kRequestInterval);
            spinUntil([&] { return cache.runningCount() == 0; }, 5000);
            QCoreApplication::processEvents();
        }
        return false;
    }

    QImage save(const QString &name)
    {
        map()->canvas()->finishAnimation();
        QCoreApplication::processEvents();
        const QImage image = map()->renderImage(2.0);
        EXPECT_TRUE(image.save(QDir(korvane::test::artifactsDir()).filePath(name)));
        return image;
    }

    QRgb pixelAt(const QImage &image, platform::Coordinate c) const
    {
        const QPointF at = map()->convertCoordinateToPoint(c) * image.devicePixelRatio();
        return image.pixel(int(at.x()), int(at.y()));
    }

    korvane::test::SimulatorHost host{300};
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock{clock};
    KVAppleMapViewController *screen = nullptr;
};

TEST_F(MapChartsSimulator, TwoActiveChartsOverTheMapTheFirstOnTopWithTheWarning)
{
    platform::UserDefaults::standard().setObject(
        QVariantList{saved("Switzerland VFR", 0), saved("Alps IFR Enroute Low", 1)}, kvChartManager::kActiveChartsKey);
    show({{46.8, 8.4}, {5.0, 8.0}});
    screen->viewDidAppear(false);
    ASSERT_TRUE(spinUntil([&] { return chartOverlays().size() == 2; }));

    // Drawn in the order added: the list's first chart (order 0) comes last, on top.
    const auto overlays = chartOverlays();
    EXPECT_EQ(overlays[0]->chart()->name(), QStringLiteral("Alps IFR Enroute Low"));
    EXPECT_EQ(overlays[1]->chart()->name(), QStringLiteral("Switzerland VFR"));

    ASSERT_TRUE(spinUntil([&] { return screen->warningOverlay() && screen->warningOverlay()->isVisible(); }));
    EXPECT_FALSE(screen->warningOverlay()->dismissableByTap());
    ASSERT_TRUE(screen->warningOverlay()->textLabel());
    EXPECT_EQ(screen->warningOverlay()->textLabel()->text(), KVAppleMapViewController::chartWarningText());

    ASSERT_TRUE(loadTiles());
    const QImage charts = save(QStringLiteral("map_charts_two_charts.png"));
    // The same moment without the charts: they tint their areas and nothing else.
    for (const auto &o : overlays)
        map()->viewForOverlay(o.get())->setHidden(true);
    const QImage bare = map()->renderImage(2.0);
    for (const auto &o : overlays)
        map()->viewForOverlay(o.get())->setHidden(false);
    for (const platform::Coordinate c : {platform::Coordinate{46.8, 8.4}, platform::Coordinate{44.6, 11.0}})
        EXPECT_NE(pixelAt(charts, c), pixelAt(bare, c)) << c.latitude << ", " << c.longitude;
    EXPECT_EQ(pixelAt(charts, {49.0, 8.4}), pixelAt(bare, {49.0, 8.4}));

    // A failing catalogue leaves the charts on the map.
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.status = 503; });
    const int before = host.requestsTo("/charts/catalogue.php");
    screen->updateScreen(false);
    ASSERT_TRUE(spinUntil([&] { return host.requestsTo("/charts/catalogue.php") > before
                                       && !kvChartManager::sharedInstance().isRequestPending(); }, 10000));
    EXPECT_EQ(chartOverlays().size(), 2u);

    // One chart switched off in the list: the next refresh draws the other one only.
    host.server().clearFaults();
    const auto &list = kvChartManager::sharedInstance().charts();
    list.front()->setActive(false);
    kvChartManager::saveActiveCharts(list);
    screen->updateScreen(false);
    ASSERT_TRUE(spinUntil([&] { return chartOverlays().size() == 1; }));
    EXPECT_EQ(chartOverlays().front()->chart()->name(), QStringLiteral("Alps IFR Enroute Low"));
}

TEST_F(MapChartsSimulator, TileDownloadsPauseWhileTheMapMoves)
{
    kvImageCache &cache = kvImageCache::sharedInstance();
    screen->regionWillChange(*map(), true);
    EXPECT_TRUE(cache.isPaused());
    screen->regionDidChange(*map(), true);
    EXPECT_FALSE(cache.isPaused());
}

TEST_F(MapChartsSimulator, AshAreasFollowTheSettingAndCrossTheAntimeridian)
{
    kvSettingsManager::sharedInstance().setShowVolcanoOverlay(1);
    host.setFault(Endpoint::Volcano, [](FaultSpec &s) { s.antimeridian = true; });
    VolcanoOverlayManager &volcano = VolcanoOverlayManager::sharedInstance();
    show({{37.9, 15.4}, {4.0, 5.0}});
    const QImage bare = map()->renderImage(2.0);
    screen->viewDidAppear(false);
    ASSERT_TRUE(spinUntil([&] { return !volcano.polyArray().empty() && polygonsOnMap() == volcano.polyArray().size(); },
                          15000));
    EXPECT_GE(polygonsOnMap(), 3u);
    const QImage ash = save(QStringLiteral("map_ash_areas.png"));
    // Etna's plume, grey over the map.
    const platform::MapRect etna = volcano.polyArray().front()->boundingMapRect();
    const platform::Coordinate middle = platform::coordinateForMapPoint(etna.center());
    EXPECT_NE(pixelAt(ash, middle), pixelAt(bare, middle));

    show({{52.0, 180.0}, {10.0, 14.0}});
    save(QStringLiteral("map_ash_antimeridian.png"));

    // Switched off: the next refresh takes every area off the map.
    kvSettingsManager::sharedInstance().setShowVolcanoOverlay(0);
    screen->updateScreen(false);
    EXPECT_EQ(polygonsOnMap(), 0u);
}

TEST_F(MapChartsSimulator, AReplyAfterTheScreenHasGoneFindsNothing)
{
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.delayMs = 300; });
    screen->viewDidAppear(false);
    EXPECT_TRUE(kvChartManager::sharedInstance().isRequestPending());
    screen->cleanup();
    delete screen;
    screen = nullptr;
    ASSERT_TRUE(spinUntil([] { return !kvChartManager::sharedInstance().isRequestPending(); }));
    QCoreApplication::processEvents();
}

} // namespace
