// Which tiles a chart's overlay lists for a map rect at a zoom scale: the zoom level of a scale,
// stretching above the last level, nothing below the first, the chart's bounds, the world's
// edges, and the tile addresses.
#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvChartObject.h"
#include "tests/core_charts/ChartTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::kMapWorldSize;
using platform::MapRect;

double scaleOfLevel(double level) { return std::exp2(level - 20.0); }
double tileSide(int level) { return kMapWorldSize / std::exp2(level); }

TEST(ChartTileZoom, LevelOfAZoomScale)
{
    struct Case {
        double scale;
        int level;
    };
    for (const Case &c : {Case{1.0, 20}, Case{0.5, 19}, Case{2.0, 21}, Case{std::exp2(-13.0), 7},
                          Case{std::exp2(-12.5), 8}, Case{std::exp2(-12.51), 7}, Case{std::exp2(-13.49), 7},
                          Case{std::exp2(-20.0), 0}, Case{std::exp2(-25.0), 0}, Case{0.0, 0}, Case{-1.0, 0},
                          Case{NAN, 0}}) {
        EXPECT_EQ(ChartTileOverlay::zoomLevelForZoomScale(c.scale), c.level) << c.scale;
    }
}

// The chart of the table: a square of 4 x 4 tiles of level 7 whose top-left tile is column 62,
// row 40; tiles from level 5 to level 9.
const MapRect kChartBounds{{62 * tileSide(7), 40 * tileSide(7)}, {4 * tileSide(7), 4 * tileSide(7)}};

struct ListingCase {
    const char *name;
    MapRect rect;
    double level; // of the zoom scale asked with
    std::size_t tiles;
    int listedLevel;         // the level in the tile addresses
    double side;             // of each tile frame, map points
    const char *firstPath;   // after the prefix
};

[[maybe_unused]] void PrintTo(const ListingCase &c, std::ostream *os) { *os << c.name; }

class ChartTileListing : public ::testing::TestWithParam<ListingCase>
{
};

TEST_P(ChartTileListing, ListsTheTilesOfTheRect)
{
    const ListingCase &c = GetParam();
    const auto chart = charttest::chartOver(kChartBounds, 5, 9);
    ASSERT_TRUE(chart);
    const std::vector<ChartTileImage> tiles = chart->overlay()->tilesInMapRect(c.rect, scaleOfLevel(c.level));
    ASSERT_EQ(tiles.size(), c.tiles);
    if (tiles.empty())
        return;
    EXPECT_EQ(tiles.front().path(), QStringLiteral("http://tiles.test/c/") + QLatin1String(c.firstPath));
    for (const ChartTileImage &t : tiles) {
        EXPECT_TRUE(t.path().startsWith(QStringLiteral("http://tiles.test/c/%1/").arg(c.listedLevel))) << t.path().toStdString();
        EXPECT_DOUBLE_EQ(t.frame().width(), c.side);
        EXPECT_DOUBLE_EQ(t.frame().height(), c.side);
        EXPECT_TRUE(t.frame().intersects(kChartBounds));
        EXPECT_TRUE(t.frame().intersects(c.rect));
        EXPECT_DOUBLE_EQ(t.zoomScale(), scaleOfLevel(c.level));
    }
}

const MapRect kInsideTile63_42{{63.25 * tileSide(7), 42.25 * tileSide(7)}, {0.5 * tileSide(7), 0.5 * tileSide(7)}};

INSTANTIATE_TEST_SUITE_P(
    Table, ChartTileListing,
    ::testing::Values(
        ListingCase{"oneTileAtLevel7", kInsideTile63_42, 7, 1, 7, tileSide(7), "7/63/42.png"},
        ListingCase{"wholeChartAtLevel7", kChartBounds, 7, 16, 7, tileSide(7), "7/62/40.png"},
        ListingCase{"rectLargerThanTheChart", kChartBounds.inset(-tileSide(5), -tileSide(5)), 7, 16, 7, tileSide(7),
                    "7/62/40.png"},
        ListingCase{"edgesOnTileBordersListNoNeighbours", MapRect{{63 * tileSide(7), 42 * tileSide(7)}, {tileSide(7), tileSide(7)}},
                    7, 1, 7, tileSide(7), "7/63/42.png"},
        ListingCase{"firstLevel", kChartBounds, 5, 2, 5, tileSide(5), "5/15/10.png"},
        ListingCase{"lastLevel", kInsideTile63_42, 9, 4, 9, tileSide(9), "9/253/169.png"},
        // Two levels past the last: the last level's tiles, each covering 4 x 4 tiles of the
        // map's level.
        ListingCase{"twoLevelsAboveTheLastAreStretched", kInsideTile63_42, 11, 4, 9, tileSide(9), "9/253/169.png"},
        ListingCase{"farAboveTheLast", MapRect{{63.3 * tileSide(7), 42.3 * tileSide(7)}, {1000, 1000}}, 20, 1, 9,
                    tileSide(9), "9/253/169.png"},
        ListingCase{"belowTheFirstLevelNothing", kChartBounds, 4, 0, 0, 0, ""},
        ListingCase{"outsideTheBoundsNothing", kChartBounds.offset(8 * tileSide(7), 0), 7, 0, 0, 0, ""},
        // A scale between two levels lists whole tiles of the nearer level.
        ListingCase{"scaleBetweenLevels", kInsideTile63_42, 7.4, 1, 7, tileSide(7), "7/63/42.png"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ChartTileListingEdges, ColumnsAndRowsStayInsideTheWorld)
{
    // The geometry of a chart without metadata: the world moved by about 4 % of its width.
    const MapRect shifted = MapRect::world().offset(1048600.0, 1048600.0);
    const auto chart = charttest::chartOver(shifted, 0, 0);
    ASSERT_TRUE(chart);
    const MapRect beyond{{-kMapWorldSize, -kMapWorldSize}, {3 * kMapWorldSize, 3 * kMapWorldSize}};
    for (double level : {0.0, 2.0, 4.0}) {
        SCOPED_TRACE(level);
        const auto tiles = chart->overlay()->tilesInMapRect(beyond, scaleOfLevel(level));
        // Level 0 only, stretched: the one tile of the world.
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles.front().path(), QStringLiteral("http://tiles.test/c/0/0/0.png"));
        EXPECT_EQ(tiles.front().frame(), MapRect::world());
    }
    // A chart of the whole world at level 2: 4 x 4 tiles, none past an edge.
    const auto world = charttest::chartOver(MapRect::world(), 2, 2);
    const auto tiles = world->overlay()->tilesInMapRect(beyond, scaleOfLevel(2));
    ASSERT_EQ(tiles.size(), 16u);
    for (const ChartTileImage &t : tiles) {
        EXPECT_GE(t.frame().minX(), 0.0);
        EXPECT_LE(t.frame().maxX(), kMapWorldSize);
        EXPECT_GE(t.frame().minY(), 0.0);
        EXPECT_LE(t.frame().maxY(), kMapWorldSize);
    }
}

TEST(ChartTileListingEdges, AChartWithoutAUsableAddressListsNothing)
{
    for (const QString &url : {QString(), QStringLiteral("ftp://tiles.test/c/"), QStringLiteral("javascript:alert(1)//"),
                               QStringLiteral("/relative/")}) {
        const auto chart = charttest::chartOver(kChartBounds, 5, 9, url);
        ASSERT_TRUE(chart);
        EXPECT_TRUE(chart->url().isEmpty()) << url.toStdString();
        EXPECT_TRUE(chart->overlay()->tilesInMapRect(kChartBounds, scaleOfLevel(7)).empty());
    }
}

TEST(ChartTileOverlayObject, TakesItsGeometryFromTheChartAndOutlivesNothing)
{
    auto chart = charttest::chartOver(kChartBounds, 5, 9);
    chart->setOpacity(0.6);
    const ChartTileOverlay overlay(chart);
    EXPECT_EQ(overlay.boundingMapRect(), kChartBounds);
    EXPECT_DOUBLE_EQ(overlay.defaultAlpha(), 0.6);
    EXPECT_EQ(overlay.chart(), chart);
    EXPECT_FALSE(overlay.isAddedToMap());
    // The overlay does not keep its chart: once the chart is gone it lists nothing.
    const auto own = chart->overlay();
    chart.reset();
    EXPECT_TRUE(own->tilesInMapRect(kChartBounds, scaleOfLevel(7)).empty());
}

} // namespace
