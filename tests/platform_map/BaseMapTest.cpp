/*
 * Checks the base map stack from start to finish. The two bundled vector data levels must load and
 * hold land, coastline and border items in unit-world coordinates, and a bad or absent file must
 * give nullptr. MapRenderer is then driven over a phone-sized viewport, and each test reads
 * renderer.lastStats() after a render to learn which detail level, item counts, world copies,
 * labels and tiles that frame used. Because the stats reflect only the most recent render, every
 * check follows its own render call. Tile tests fill a MapTileCache in advance under the exact
 * URLs that urlForTile builds, so the render never needs to fetch.
 */
#include "platform/map/BaseMapData.h"
#include "platform/map/MapLabelPlacement.h"
#include "platform/map/MapRenderer.h"
#include "platform/map/MapTileCache.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(BaseMapData, loadsBothLevels)
{
    auto low = BaseMapData::loadFile(BaseMapData::resourcePath(QStringLiteral("basemap-110m.kvb")));
    auto medium = BaseMapData::loadFile(BaseMapData::resourcePath(QStringLiteral("basemap-50m.kvb")));
    // The null check comes first in each && so isValid() is never called on a failed load, and
    // ASSERT ends the test before the loops below dereference either pointer.
    ASSERT_TRUE(low && low->isValid());
    ASSERT_TRUE(medium && medium->isValid());
    for (auto layer : {BaseMapData::Layer::Land, BaseMapData::Layer::Coastline, BaseMapData::Layer::Border}) {
        EXPECT_FALSE(low->items(layer).empty());
        EXPECT_FALSE(medium->items(layer).empty());
    }
    // The medium level must hold strictly more points than the low one.
    EXPECT_GT(medium->pointCount(), low->pointCount());
    // Every point lies on the unit world.
    for (float v : medium->points()) {
        // ASSERT rather than EXPECT, so the first out-of-range coordinate stops the loop instead
        // of reporting every following point.
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(BaseMapData, sharedMediumLevelHasCountryLabels)
{
    // shared() selects a level by Detail rather than by file. France is matched by exact name, and
    // the flag stays true once any label matches.
    auto medium = BaseMapData::shared(BaseMapData::Detail::Medium);
    ASSERT_TRUE(medium->isValid());
    ASSERT_FALSE(medium->labels().empty());
    bool france = false;
    for (const auto &l : medium->labels())
        france = france || l.name == QLatin1String("France");
    EXPECT_TRUE(france);
}

TEST(BaseMapData, refusesDamagedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.kvb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length of 20 keeps the embedded zero bytes, which a plain C-string write would
    // stop at.
    f.write(QByteArray("KVBM\x01\0\0\0\x03\0\0\0\0\0\0\0\xff\xff\xff\x7f", 20));
    f.close();
    // A file holding these bytes and a path that was never written must both give nullptr, not a
    // partly filled object.
    EXPECT_EQ(BaseMapData::loadFile(path), nullptr);
    EXPECT_EQ(BaseMapData::loadFile(dir.filePath(QStringLiteral("missing.kvb"))), nullptr);
}

// Builds a 390 by 844 viewport centred at latitude 50, longitude 10; callers vary only the zoom.
MapViewport europe(double zoom)
{
    MapViewport vp;
    vp.center = mapPointForCoordinate({50.0, 10.0});
    vp.zoom = zoom;
    vp.size = QSizeF(390, 844);
    return vp;
}

TEST(MapRenderer, drawsLandLinesAndGraticuleByZoom)
{
    MapRenderer renderer;
    QImage image(390, 844, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        renderer.render(p, europe(2.0));
    }
    // At zoom 2 the renderer picks the low level and draws a graticule. At zoom 7 it switches to
    // medium and drops the graticule, so the level switch lies somewhere between these zooms.
    EXPECT_EQ(renderer.lastStats().detail, BaseMapData::Detail::Low);
    EXPECT_GT(renderer.lastStats().landItems, 0);
    EXPECT_GT(renderer.lastStats().lineItems, 0);
    EXPECT_GT(renderer.lastStats().graticuleLines, 0);
    EXPECT_GE(renderer.lastStats().worldCopies, 1);
    {
        QPainter p(&image);
        renderer.render(p, europe(7.0));
    }
    EXPECT_EQ(renderer.lastStats().detail, BaseMapData::Detail::Medium);
    EXPECT_EQ(renderer.lastStats().graticuleLines, 0);
    EXPECT_GT(renderer.lastStats().landItems, 0);
    // Over open ocean nothing but water is drawn.
    MapViewport ocean = europe(7.0);
    // Latitude -40, longitude -120 is open ocean, so at zoom 7 no land item falls in the view
    // while water is still drawn.
    ocean.center = mapPointForCoordinate({-40.0, -120.0});
    {
        QPainter p(&image);
        renderer.render(p, ocean);
    }
    EXPECT_EQ(renderer.lastStats().landItems, 0);
}

TEST(MapRenderer, hybridDrawsLabelsAndSatelliteHidesBorders)
{
    // Label placement is prepared before the render whose label count is checked.
    MapLabelPlacement::shared()->prepareAll();
    MapRenderer renderer;
    renderer.setStyle(BaseMapStyle::Hybrid);
    QImage image(390, 844, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        renderer.render(p, europe(4.0));
    }
    EXPECT_GT(renderer.lastStats().labels, 0);
    // Border visibility is a palette property per style, checked here without rendering.
    EXPECT_TRUE(MapPalette::forStyle(BaseMapStyle::Hybrid).drawBorders);
    EXPECT_FALSE(MapPalette::forStyle(BaseMapStyle::Satellite).drawBorders);
}

TEST(MapRenderer, drawsTheWorldTwiceAcrossTheAntimeridian)
{
    MapRenderer renderer;
    MapViewport vp = europe(3.0);
    // Centred on longitude 179 at zoom 3, the view straddles the antimeridian, so the renderer
    // must draw exactly two world copies.
    vp.center = mapPointForCoordinate({-17.0, 179.0});
    QImage image(390, 844, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    renderer.render(p, vp);
    EXPECT_EQ(renderer.lastStats().worldCopies, 2);
}

TEST(MapTileCache, acceptsOnlyWebTemplatesWithPlaceholders)
{
    // Accepted templates use http or https and contain all of {z}, {x} and {y}. An empty string,
    // the file and ftp schemes, and a template lacking {y} are refused.
    EXPECT_TRUE(MapTileCache::isUsableTemplate(QStringLiteral("https://tiles.example.org/{z}/{x}/{y}.png")));
    EXPECT_TRUE(MapTileCache::isUsableTemplate(QStringLiteral("http://127.0.0.1:8080/t/{z}/{x}/{y}")));
    EXPECT_FALSE(MapTileCache::isUsableTemplate(QString()));
    EXPECT_FALSE(MapTileCache::isUsableTemplate(QStringLiteral("file:///tmp/{z}/{x}/{y}.png")));
    EXPECT_FALSE(MapTileCache::isUsableTemplate(QStringLiteral("ftp://host/{z}/{x}/{y}.png")));
    EXPECT_FALSE(MapTileCache::isUsableTemplate(QStringLiteral("https://host/{z}/{x}.png")));
    // urlForTile replaces the placeholders in place: zoom 7, x 63, y 42 become /7/63/42.png.
    EXPECT_EQ(MapTileCache::urlForTile(QStringLiteral("https://t.example/{z}/{x}/{y}.png"), 7, 63, 42).toString(),
              QStringLiteral("https://t.example/7/63/42.png"));
}

TEST(MapTileCache, nothingIsFetchedWithoutATemplate)
{
    MapTileCache cache;
    MapRenderer renderer;
    renderer.setTileCache(&cache);
    QImage image(390, 844, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    renderer.render(p, europe(5.0));
    // With no template set, no tile is drawn or counted as missing, and the cache neither starts
    // nor queues a request.
    EXPECT_EQ(renderer.lastStats().tilesDrawn + renderer.lastStats().tilesMissing, 0);
    EXPECT_EQ(cache.requestsStarted(), 0);
    EXPECT_EQ(cache.queuedCount(), 0);
}

TEST(MapTileCache, cachedTilesAreDrawnOverTheVectorMap)
{
    MapLabelPlacement::shared()->prepareAll();
    MapTileCache cache;
    MapRenderer renderer;
    renderer.setTileCache(&cache);
    // All tiles the render needs are inserted before rendering, so requestsStarted() must stay
    // zero even though the template names a reachable-looking address.
    const QString tmpl = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
    renderer.setTileTemplate(tmpl);
    QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor(200, 0, 200));
    // Zoom 2 has a 4 by 4 tile grid (2^2 per side), so x and y from 0 to 3 cover that whole level
    // with one solid 256-pixel image. The viewport also uses zoom 2, so every tile it asks for is
    // cached.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            cache.insertForTest(MapTileCache::urlForTile(tmpl, 2, x, y), tile);
    MapViewport vp = europe(2.0);
    QImage image(390, 844, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        renderer.render(p, vp);
    }
    EXPECT_GT(renderer.lastStats().tilesDrawn, 0);
    EXPECT_EQ(renderer.lastStats().tilesMissing, 0);
    EXPECT_EQ(cache.requestsStarted(), 0);
    // The standard type's tiles carry their own names; the hybrid type names places over its tiles.
    EXPECT_EQ(renderer.lastStats().labels, 0);
    // Same cache, tiles and viewport as before; only the style changes.
    renderer.setStyle(BaseMapStyle::Hybrid);
    {
        QPainter p(&image);
        renderer.render(p, vp);
    }
    EXPECT_GT(renderer.lastStats().labels, 0);
    // The image being saved still holds the Hybrid frame, because resetting the style does not
    // redraw it.
    renderer.setStyle(BaseMapStyle::Standard);
    image.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("map_tiles_over_base.png")));
}

} // namespace
