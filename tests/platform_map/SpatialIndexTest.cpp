#include "platform/geo/SpatialIndex.h"
#include "tests/support/LockedMapObject.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace platform;

namespace {

// An object with a plain map point field.
struct FieldObject {
    MapPoint mapPoint;
};

// An object that guards its point with a lock and exposes an accessor, as aircraft do.
using LockedObject = korvane::test::LockedMapObject;
using Locked = std::shared_ptr<LockedObject>;

MapRect R(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

TEST(SpatialIndex, addsOnceAndKeepsInsertionOrder)
{
    SpatialIndex<FieldObject> index;
    auto a = std::make_shared<FieldObject>(FieldObject{{10, 10}});
    auto b = std::make_shared<FieldObject>(FieldObject{{20, 20}});
    auto c = std::make_shared<FieldObject>(FieldObject{{30, 30}});
    EXPECT_EQ(index.addObjects(std::vector{a, b}), 2u);
    EXPECT_EQ(index.addObjects(std::vector{b, c, a, c}), 1u);
    EXPECT_EQ(index.snapshot(), (std::vector{a, b, c}));
    EXPECT_EQ(index.removeObjects(std::vector{b, b}), 1u);
    EXPECT_EQ(index.removeObjects(std::vector{b}), 0u);
    EXPECT_EQ(index.snapshot(), (std::vector{a, c}));
    EXPECT_TRUE(index.contains(a));
    EXPECT_FALSE(index.contains(b));
    index.addObject(b);
    EXPECT_EQ(index.snapshot(), (std::vector{a, c, b}));
    EXPECT_EQ(index.objectsInMapRect(R(0, 0, 100, 100)), (std::vector{a, c, b}));
    index.removeAllObjects();
    EXPECT_EQ(index.count(), 0u);
    EXPECT_TRUE(index.objectsInMapRect(MapRect::world()).empty());
}

TEST(SpatialIndex, answersFromCurrentPositionsAfterTheyMove)
{
    SpatialIndex<LockedObject> index;
    auto a = std::make_shared<LockedObject>(MapPoint{100, 100});
    index.addObject(a);
    EXPECT_EQ(index.countInMapRect(R(0, 0, 200, 200)), 1u);
    a->setMapPoint({kMapWorldSize / 2, kMapWorldSize / 2});
    index.positionsChanged();
    EXPECT_EQ(index.countInMapRect(R(0, 0, 200, 200)), 0u);
    EXPECT_EQ(index.objectsInMapRect(R(kMapWorldSize / 2 - 1, kMapWorldSize / 2 - 1, 2, 2)), (std::vector{a}));
}

// One object told of at a time: a step within its grid cell, a move to another cell and across
// the antimeridian, a second move of an object already moved, and a move to no position; the
// objects not told of keep the positions read at the last refresh.
TEST(SpatialIndex, readsTheObjectsItIsToldOfAgain)
{
    SpatialIndex<LockedObject> index;
    const MapPoint start = mapPointForCoordinate({50.0, 10.0});
    auto a = std::make_shared<LockedObject>(start);
    auto b = std::make_shared<LockedObject>(start);
    auto untold = std::make_shared<LockedObject>(start);
    index.addObjects(std::vector{a, b, untold});
    const MapRect home = R(start.x - 10, start.y - 10, 20, 20);
    ASSERT_EQ(index.countInMapRect(home), 3u);

    const MapPoint near{start.x + 1000, start.y};
    a->setMapPoint(near); // within the cell
    index.objectMoved(a.get());
    const MapPoint over = mapPointForCoordinate({-17.0, -179.9});
    b->setMapPoint(over); // far away, west of the antimeridian
    index.objectMoved(b.get());
    untold->setMapPoint(over);

    EXPECT_EQ(index.objectsInMapRect(home), (std::vector{untold}));
    EXPECT_EQ(index.countInMapRect(home), 1u);
    EXPECT_EQ(index.objectsInMapRect(R(near.x - 1, near.y - 1, 2, 2)), (std::vector{a}));
    const MapPoint fiji = mapPointForCoordinate({-16.0, 179.0});
    const MapRect across{fiji, {kMapWorldSize / 100, kMapWorldSize / 100}};
    ASSERT_TRUE(across.spansAntimeridian());
    EXPECT_EQ(index.objectsInMapRect(across), (std::vector{b}));
    EXPECT_EQ(index.countInMapRect(MapRect::world()), 3u);

    b->setMapPoint(start); // back home: told again
    index.objectMoved(b.get());
    EXPECT_EQ(index.objectsInMapRect(home), (std::vector{b, untold}));
    EXPECT_TRUE(index.objectsInMapRect(across).empty());
    a->setMapPoint({NAN, NAN});
    index.objectMoved(a.get());
    EXPECT_EQ(index.countInMapRect(MapRect::world()), 2u);

    // An object that is not held is ignored.
    auto stranger = std::make_shared<LockedObject>(start);
    index.objectMoved(stranger.get());
    EXPECT_EQ(index.objectsInMapRect(home), (std::vector{b, untold}));

    // A full refresh reads every position.
    index.positionsChanged();
    EXPECT_EQ(index.objectsInMapRect(home), (std::vector{b}));
}

// Objects told of one at a time that leave their cells are answered from a list; once that list
// holds more than a sixteenth of the objects (and more than 256) the index reads every position
// again, so a move it was not told of shows from then on, and not before.
TEST(SpatialIndex, readsEveryPositionAgainOnceManyObjectsLeftTheirCells)
{
    const struct {
        int objects;
        int movesKeptInTheList; // the most told moves answered without reading every position
    } rows[] = {{300, 256}, {8192, 8192 / 16}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.objects);
        SpatialIndex<LockedObject> index;
        const MapPoint start = mapPointForCoordinate({50.0, 10.0});
        std::vector<Locked> all;
        for (int i = 0; i < row.objects; ++i)
            all.push_back(std::make_shared<LockedObject>(start));
        index.addObjects(all);
        const MapRect home = R(start.x - 10, start.y - 10, 20, 20);
        ASSERT_EQ(index.countInMapRect(home), std::size_t(row.objects));

        // The last object moves far away untold; the others move to another cell, told.
        const Locked untold = all.back();
        const MapPoint away = mapPointForCoordinate({-30.0, 140.0});
        const MapRect awayRect = R(away.x - 10, away.y - 10, 20, 20);
        untold->setMapPoint(away);
        const MapPoint elsewhere = mapPointForCoordinate({40.0, -100.0});
        const MapRect elsewhereRect = R(elsewhere.x - 10, elsewhere.y - 10, 20, 20);
        int told = 0;
        const auto tellMoves = [&](int count) {
            for (int k = 0; k < count; ++k, ++told) {
                all[std::size_t(told)]->setMapPoint(elsewhere);
                index.objectMoved(all[std::size_t(told)].get());
            }
        };

        tellMoves(row.movesKeptInTheList);
        EXPECT_EQ(index.countInMapRect(elsewhereRect), std::size_t(told));
        EXPECT_EQ(index.countInMapRect(home), std::size_t(row.objects - told)) << "the untold move is not seen yet";
        EXPECT_TRUE(index.objectsInMapRect(awayRect).empty());

        tellMoves(1);
        EXPECT_EQ(index.countInMapRect(elsewhereRect), std::size_t(told));
        EXPECT_EQ(index.objectsInMapRect(awayRect), (std::vector{untold}));
        EXPECT_EQ(index.countInMapRect(home), std::size_t(row.objects - told - 1));
        EXPECT_EQ(index.countInMapRect(MapRect::world()), std::size_t(row.objects));
    }
}

TEST(SpatialIndex, findsObjectsOnBothSidesOfTheAntimeridian)
{
    SpatialIndex<FieldObject> index;
    auto east = std::make_shared<FieldObject>(FieldObject{mapPointForCoordinate({0.0, 179.5})});
    auto west = std::make_shared<FieldObject>(FieldObject{mapPointForCoordinate({0.0, -179.5})});
    auto far = std::make_shared<FieldObject>(FieldObject{mapPointForCoordinate({0.0, 0.0})});
    index.addObjects(std::vector{far, west, east});
    const MapPoint from = mapPointForCoordinate({1.0, 179.0});
    const MapPoint to = mapPointForCoordinate({-1.0, 181.0});
    const MapRect across{from, {to.x - from.x, to.y - from.y}};
    ASSERT_TRUE(across.spansAntimeridian());
    EXPECT_EQ(index.objectsInMapRect(across), (std::vector{west, east}));
    EXPECT_EQ(index.countInMapRect(across), 2u);
}

TEST(SpatialIndex, ignoresObjectsWithoutAPosition)
{
    SpatialIndex<FieldObject> index;
    auto lost = std::make_shared<FieldObject>(FieldObject{{NAN, NAN}});
    auto corner = std::make_shared<FieldObject>(FieldObject{{0, 0}});
    index.addObjects(std::vector{lost, corner});
    EXPECT_EQ(index.objectsInMapRect(R(0, 0, kMapWorldSize, kMapWorldSize)), (std::vector{corner}));
    EXPECT_EQ(index.countInMapRect(R(0, 0, kMapWorldSize, kMapWorldSize)), 1u);
}

struct MovingRow {
    std::string name;
    int objects;
    double clusterSpread; // fraction of the world the objects are spread over
    unsigned seed;
    // Each moved object is told with objectMoved() (few moves a round, half of them small
    // steps within a grid cell, objects removed only now and then so that moves pile up between
    // rebuilds); otherwise many objects move and positionsChanged() tells of all of them.
    bool toldOneByOne = false;
};

class MovingPointsTable : public ::testing::TestWithParam<MovingRow> {};

// Random objects move between queries; every answer must equal a brute-force scan.
TEST_P(MovingPointsTable, matchesBruteForce)
{
    const auto &row = GetParam();
    std::mt19937 rng(row.seed);
    const double base = kMapWorldSize * (0.5 - row.clusterSpread / 2.0);
    std::uniform_real_distribution<double> pos(base, base + kMapWorldSize * row.clusterSpread);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Locked> all;
    for (int i = 0; i < row.objects; ++i)
        all.push_back(std::make_shared<LockedObject>(MapPoint{pos(rng), pos(rng)}));
    // Some objects sit right at the world's east and west edges.
    all.push_back(std::make_shared<LockedObject>(MapPoint{1.0, kMapWorldSize / 2}));
    all.push_back(std::make_shared<LockedObject>(MapPoint{kMapWorldSize - 1.0, kMapWorldSize / 2}));
    SpatialIndex<LockedObject> index;
    index.addObjects(all);

    const double cell = kMapWorldSize / 256.0;
    std::uniform_real_distribution<double> step(-0.3 * cell, 0.3 * cell);
    for (int round = 0; round < 30; ++round) {
        // Move some of the objects, remove a few, add them back later.
        for (auto &o : all) {
            if (unit(rng) >= (row.toldOneByOne ? 0.02 : 0.33))
                continue;
            if (row.toldOneByOne && unit(rng) < 0.5) {
                const MapPoint p = o->mapPoint();
                o->setMapPoint({p.x + step(rng), p.y + step(rng)});
            } else if (row.toldOneByOne && unit(rng) < 0.05) {
                o->setMapPoint({NAN, NAN});
            } else {
                o->setMapPoint({pos(rng), pos(rng)});
            }
            if (row.toldOneByOne)
                index.objectMoved(o.get());
        }
        if (!row.toldOneByOne)
            index.positionsChanged();
        std::vector<Locked> removed;
        if (!row.toldOneByOne || round % 10 == 9) {
            for (int k = 0; k < 5; ++k)
                removed.push_back(all[std::size_t(unit(rng) * all.size()) % all.size()]);
        }
        index.removeObjects(removed);

        for (int q = 0; q < 20; ++q) {
            MapRect rect;
            if (q % 5 == 0) {
                // Across the antimeridian.
                const double w = kMapWorldSize * 0.01 * (1 + q);
                rect = R(kMapWorldSize - w / 2, kMapWorldSize / 2 - w, w, 2 * w);
            } else {
                const double w = kMapWorldSize * row.clusterSpread * unit(rng) * 0.5 + 1.0;
                const double h = kMapWorldSize * row.clusterSpread * unit(rng) * 0.5 + 1.0;
                rect = R(pos(rng) - w / 2, pos(rng) - h / 2, w, h);
            }
            std::vector<Locked> expected;
            for (const auto &o : index.objects())
                if (rect.containsWrapped(o->mapPoint()))
                    expected.push_back(o);
            EXPECT_EQ(index.objectsInMapRect(rect), expected) << "round " << round << " query " << q;
            EXPECT_EQ(index.countInMapRect(rect), expected.size());
        }
        index.addObjects(removed);
    }
}

INSTANTIATE_TEST_SUITE_P(SpatialIndex, MovingPointsTable,
                         ::testing::Values(MovingRow{"sparseWholeWorld", 2000, 1.0, 1},
                                           MovingRow{"denseCluster", 3000, 0.002, 2},
                                           MovingRow{"regionalTraffic", 5000, 0.05, 3},
                                           MovingRow{"sparseWholeWorldToldOneByOne", 2000, 1.0, 4, true},
                                           MovingRow{"denseClusterToldOneByOne", 3000, 0.002, 5, true},
                                           MovingRow{"regionalTrafficToldOneByOne", 5000, 0.05, 6, true}),
                         [](const auto &info) { return info.param.name; });

} // namespace
