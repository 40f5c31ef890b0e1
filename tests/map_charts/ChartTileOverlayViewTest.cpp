// The chart tile overlay's view on the platform map view: what it asks the tile cache for, when
// it lets the map draw, how a tile's arrival redraws its rect, and where the tiles land on the
// screen (upright, stretched past the chart's last zoom level, at the chart's opacity).
#include "map/ChartTileOverlayView.h"

#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvChartObject.h"
#include "core/charts/kvImageCache.h"

#include "platform/foundation/CacheFolder.h"
#include "platform/graphics/ImageMemoryCache.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include "tests/core_charts/ChartTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <functional>
#include <thread>

namespace {

using platform::MapRect;
using korvane::test::spinUntil;

const double kSide7 = platform::kMapWorldSize / 128.0;
// Tile 63/42 of level 7 (over the Alps).
const MapRect kTile{{63 * kSide7, 42 * kSide7}, {kSide7, kSide7}};
const QString kTileUrl = QStringLiteral("http://tiles.test/c/7/63/42.png");

// Red above, blue below, as the tile comes from the server.
QImage upright()
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

struct ChartDelegate : platform::MapViewDelegate {
    kvImageCache *cache = nullptr;
    std::shared_ptr<platform::MapOverlayView> viewForOverlay(platform::MapView &,
                                                             const std::shared_ptr<platform::MapOverlay> &o) override
    {
        if (auto chart = std::dynamic_pointer_cast<ChartTileOverlay>(o))
            return std::make_shared<ChartTileOverlayView>(chart, cache);
        return nullptr;
    }
};

class ChartTileOverlayViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        cache = std::make_unique<kvImageCache>(QDir(folder.path()).filePath(QStringLiteral("KVCache")));
        cache->pauseRequests(); // nothing is downloaded here
        delegate.cache = cache.get();
        chart = charttest::chartOver(kTile, 5, 7);
        map.resize(390, 844);
        map.setDelegate(&delegate);
        map.setVisibleMapRect(kTile, false);
    }
    void TearDown() override { map.setDelegate(nullptr); }

    std::shared_ptr<ChartTileOverlayView> view() const
    {
        return std::dynamic_pointer_cast<ChartTileOverlayView>(map.viewForOverlay(chart->overlay().get()));
    }
    QRgb pixelAt(const QImage &image, platform::MapPoint p) const
    {
        const QPointF at = map.convertCoordinateToPoint(platform::coordinateForMapPoint(p));
        return image.pixel(int(at.x()), int(at.y()));
    }
    // A frame; when the view is having tiles scaled to the screen, the frame after they arrive.
    QImage renderSettled()
    {
        QImage image = map.renderImage();
        if (const auto v = view(); v && spinUntil([&] { return !v->pendingDisplayRects().empty(); }, 300))
            image = map.renderImage();
        return image;
    }
    // The map point at fractions of the tile's width and height.
    static platform::MapPoint inTile(double fx, double fy)
    {
        return {kTile.minX() + fx * kTile.width(), kTile.minY() + fy * kTile.height()};
    }

    QTemporaryDir folder;
    std::unique_ptr<kvImageCache> cache;
    ChartDelegate delegate;
    std::shared_ptr<kvChartObject> chart;
    platform::MapView map;
};

TEST_F(ChartTileOverlayViewTest, AsksOnceForEachMissingTileAndDrawsNothingUntilOneIsThere)
{
    map.addOverlay(chart->overlay());
    const auto v = view();
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->canDrawMapRect(kTile, map.zoomScale()));
    ASSERT_TRUE(spinUntil([&] { return cache->networkRequestStack() == QStringList{kTileUrl}; }));
    EXPECT_EQ(v->pendingTileCount(), 1);

    // Every frame asks the view again; the tile is not asked for twice.
    map.renderImage();
    map.renderImage();
    EXPECT_EQ(v->drawCount(), 0);
    EXPECT_EQ(cache->networkRequestStack(), QStringList{kTileUrl});

    // Queued requests dropped by the map screen's refresh: the tile is asked for again.
    cache->cancelAllRequests();
    EXPECT_TRUE(cache->networkRequestStack().isEmpty());
    map.renderImage();
    ASSERT_TRUE(spinUntil([&] { return cache->networkRequestStack() == QStringList{kTileUrl}; }));

    // A rect outside the chart asks for nothing.
    EXPECT_FALSE(v->canDrawMapRect(kTile.offset(3 * kSide7, 0), map.zoomScale()));
}

// A tile the cache gave up (its request dropped from a full queue, or its download failed with a
// server error) is not left waiting: the next drawing of its rect asks for it again.
TEST_F(ChartTileOverlayViewTest, ATileGivenUpIsAskedForAgainAtTheNextDrawing)
{
    // A chart host that answers every tile with a server error.
    httplib::Server failing;
    failing.Get(".*", [](const httplib::Request &, httplib::Response &response) {
        response.status = 500;
        response.set_content("{}", "application/json");
    });
    const int port = failing.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { failing.listen_after_bind(); });
    const auto stop = qScopeGuard([&] {
        failing.stop();
        serving.join();
    });
    const struct {
        const char *name;
        QString prefix;
        std::function<void()> giveUp;
    } cases[] = {
        {"dropped from a full queue", QStringLiteral("http://tiles.test/c/"),
         [&] {
             for (int i = 0; i < kvImageCache::kMaxQueuedRequests; ++i)
                 cache->fetchImageRemotelyWithURL(QStringLiteral("http://tiles.test/other/%1.png").arg(i), nullptr,
                                                  [](const QImage &) {});
         }},
        {"server error", QStringLiteral("http://127.0.0.1:%1/c/").arg(port),
         [&] {
             cache->resumeRequests();
             cache->processNetworkRequestStack();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto given = charttest::chartOver(kTile, 5, 7, c.prefix);
        const QString url = c.prefix + QStringLiteral("7/63/42.png");
        map.addOverlay(given->overlay());
        const auto v = std::dynamic_pointer_cast<ChartTileOverlayView>(map.viewForOverlay(given->overlay().get()));
        ASSERT_TRUE(v);
        map.renderImage();
        ASSERT_TRUE(spinUntil([&] { return cache->networkRequestStack().contains(url); }));
        EXPECT_EQ(v->pendingTileCount(), 1);

        c.giveUp();
        ASSERT_TRUE(spinUntil([&] { return v->pendingTileCount() == 0; })) << "the view hears it was given up";
        cache->pauseRequests();
        EXPECT_FALSE(cache->networkRequestStack().contains(url));

        map.renderImage();
        EXPECT_TRUE(spinUntil([&] { return cache->networkRequestStack().contains(url); }));
        EXPECT_EQ(v->pendingTileCount(), 1);
        map.removeOverlay(given->overlay());
        cache->cancelAllRequests();
    }
}

TEST_F(ChartTileOverlayViewTest, AnArrivingTileRedrawsItsOwnRect)
{
    ASSERT_TRUE(cache->folder().write(kTileUrl, charttest::pngOf(upright()))); // on disk only
    map.addOverlay(chart->overlay());
    const auto v = view();
    map.renderImage();
    EXPECT_TRUE(v->pendingDisplayRects().empty());
    ASSERT_TRUE(spinUntil([&] { return !v->pendingDisplayRects().empty(); }));
    EXPECT_EQ(v->pendingDisplayRects(), std::vector<MapRect>{kTile});
    EXPECT_EQ(v->pendingTileCount(), 0);
    EXPECT_TRUE(v->canDrawMapRect(kTile, map.zoomScale()));
    map.renderImage();
    EXPECT_EQ(v->drawCount(), 1);
}

TEST_F(ChartTileOverlayViewTest, TilesAreDrawnUprightAndStretchedPastTheLastLevel)
{
    cache->memoryCache().insert(kTileUrl, upright());
    map.addOverlay(chart->overlay());

    // At the tile's own size: red in its upper half, blue in its lower half; the same once the
    // view has the tile scaled to the screen (after a frame at the same scale).
    for (const char *pass : {"scaled while drawing", "from the scaled copy"}) {
        SCOPED_TRACE(pass);
        const QImage image = renderSettled();
        EXPECT_EQ(pixelAt(image, inTile(0.5, 0.25)), qRgb(255, 0, 0));
        EXPECT_EQ(pixelAt(image, inTile(0.5, 0.75)), qRgb(0, 0, 255));
        EXPECT_EQ(pixelAt(image, inTile(0.5, 0.49)), qRgb(255, 0, 0));
        EXPECT_EQ(pixelAt(image, inTile(0.5, 0.51)), qRgb(0, 0, 255));
    }

    // Two levels past the chart's last: the same tile, four times larger, still upright.
    map.setVisibleMapRect(MapRect{inTile(0.25, 0.25), {kSide7 / 2.0, kSide7 / 2.0}}, false);
    EXPECT_EQ(ChartTileOverlayView::zoomLevelForZoomScale(map.zoomScale()), chart->maxZoom() + 2);
    for (const char *pass : {"scaled while drawing", "from the scaled copy"}) {
        SCOPED_TRACE(pass);
        const QImage image = renderSettled();
        EXPECT_EQ(pixelAt(image, inTile(0.5, 0.45)), qRgb(255, 0, 0));
        EXPECT_EQ(pixelAt(image, inTile(0.5, 0.55)), qRgb(0, 0, 255));
    }
    EXPECT_EQ(cache->networkRequestStack(), QStringList{}) << "no tile of a deeper level is asked for";
}

// The copies of a tile scaled to the screen belong to one pixel ratio: when the window moves to
// a screen of another ratio, the tile is drawn at the size it takes there, also where it covers
// as many pixels as on the screen before (a 2x screen zoomed out by one level), never from the
// copy made for the other screen.
TEST_F(ChartTileOverlayViewTest, CopiesScaledForOnePixelRatioAreNotUsedForAnother)
{
    // The tile across the whole width (390 points), or across half of it.
    const MapRect near = kTile;
    const MapRect far{{kTile.minX() - kSide7 / 2.0, kTile.minY() - kSide7 / 2.0}, {2.0 * kSide7, 2.0 * kSide7}};
    struct Step {
        qreal ratio;
        MapRect visible;
    };
    const struct {
        const char *name;
        const char *prefix;
        std::vector<Step> steps;
    } cases[] = {
        {"to a 2x screen and back", "http://tiles.test/moved/", {{1, near}, {2, near}, {1, near}}},
        {"1x first, the same pixels on a 2x screen", "http://tiles.test/one-first/", {{1, near}, {2, far}, {1, near}}},
        {"2x first, the same pixels on a 1x screen", "http://tiles.test/two-first/", {{2, far}, {1, near}, {2, far}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString prefix = QString::fromLatin1(c.prefix);
        cache->memoryCache().insert(prefix + QStringLiteral("7/63/42.png"), upright());
        const auto moved = charttest::chartOver(kTile, 5, 7, prefix);
        map.addOverlay(moved->overlay());
        const auto v = std::dynamic_pointer_cast<ChartTileOverlayView>(map.viewForOverlay(moved->overlay().get()));
        ASSERT_TRUE(v);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step &step = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i << " at ratio " << step.ratio);
            map.setVisibleMapRect(step.visible, false);
            ASSERT_GE(ChartTileOverlayView::zoomLevelForZoomScale(map.zoomScale()), 7) << "the tile of level 7";
            // The pixel at fractions of the tile.
            auto at = [&](const QImage &image, double fx, double fy) {
                const QPointF p = map.convertCoordinateToPoint(platform::coordinateForMapPoint(inTile(fx, fy)));
                return image.pixel(int(p.x() * step.ratio), int(p.y() * step.ratio));
            };
            // Every frame until the view stops redrawing for a scaled copy: the first (scaled
            // while drawing), the one that asks for a copy and the one drawn from it.
            for (int frame = 0; frame < 6; ++frame) {
                SCOPED_TRACE(testing::Message() << "frame " << frame);
                const QImage image = map.renderImage(step.ratio);
                ASSERT_EQ(image.devicePixelRatio(), step.ratio);
                // Red above and blue below, to the tile's corners, and nothing of it below.
                EXPECT_EQ(at(image, 0.03, 0.03), qRgb(255, 0, 0));
                EXPECT_EQ(at(image, 0.97, 0.45), qRgb(255, 0, 0));
                EXPECT_EQ(at(image, 0.03, 0.55), qRgb(0, 0, 255));
                EXPECT_EQ(at(image, 0.97, 0.97), qRgb(0, 0, 255));
                for (const double fy : {1.1, 1.4}) {
                    EXPECT_NE(at(image, 0.5, fy), qRgb(255, 0, 0)) << fy;
                    EXPECT_NE(at(image, 0.5, fy), qRgb(0, 0, 255)) << fy;
                }
                if (frame > 0 && !spinUntil([&] { return !v->pendingDisplayRects().empty(); }, 300))
                    break;
            }
        }
        map.removeOverlay(moved->overlay());
    }
}

TEST_F(ChartTileOverlayViewTest, DrawnAtTheChartsOpacity)
{
    cache->memoryCache().insert(kTileUrl, upright());
    chart->setOpacity(0.5);
    const auto faint = std::make_shared<ChartTileOverlay>(chart);
    map.addOverlay(faint);
    const QImage image = map.renderImage();
    const QColor c = QColor::fromRgb(pixelAt(image, inTile(0.5, 0.25)));
    EXPECT_GT(c.red(), 100);
    EXPECT_LT(c.red(), 250);
    EXPECT_GT(c.green() + c.blue(), 40) << "the base map shows through";
}

} // namespace
