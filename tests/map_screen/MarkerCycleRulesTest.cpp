// The rules of the platform map's marker cycle, without a screen: the diff of a feed update and
// its generation rule, the fill tick, the cull pass, the move gate, the bounds check, region
// fitting and the pushed alert's message.
#include "core/push/KVPushAlertMessage.h"
#include "map/KVLiveDataDiff.h"
#include "map/KVMarkerCull.h"
#include "map/KVMarkerCycleRules.h"
#include "map/KVMarkerFill.h"
#include "map/KVOverlapIndex.h"

#include "platform/geo/SpatialIndex.h"

#include "tests/map_screen/MapScreenTestSupport.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace mapscreen;
using platform::Coordinate;
using platform::MapPoint;
using platform::MapRect;
using platform::MapSize;
using PlanePtr = std::shared_ptr<QUILPlane>;

namespace {

// Collects hex codes into a set so diff results compare regardless of order.
std::set<QString> hexes(const std::vector<PlanePtr> &planes)
{
    std::set<QString> out;
    for (const auto &p : planes)
        out.insert(p->adsHex());
    return out;
}

// A visible rect of 3000 x 3000 map points somewhere in the middle of the world and an
// overlap box of 12 x 12 map points (one view point per map point).
const MapRect kView{{100000000.0, 100000000.0}, {3000.0, 3000.0}};
const MapSize kBox{12.0, 12.0};

// A backing index of aircraft, one of airports and the map points of icons already shown;
// sources() turns them into the fill's inputs.
struct FillWorld {
    platform::SpatialIndex<QUILPlane> backing;
    platform::SpatialIndex<QUILAirport> airports;
    std::vector<MapPoint> shown;

    KVMarkerFill::Sources sources()
    {
        KVMarkerFill::Sources s;
        s.shownPoints = shown;
        // The lambdas capture `this`, so the Sources are only valid while this FillWorld lives.
        s.backingPlanesInRect = [this](const MapRect &r) { return backing.objectsInMapRect(r); };
        s.backingAirportsInRect = [this](const MapRect &r) { return airports.objectsInMapRect(r); };
        return s;
    }
    // n aircraft on a regular lattice over the view, `spacing` map points apart.
    void addLattice(int n, double spacing)
    {
        std::vector<PlanePtr> planes;
        // perRow is the view width over the spacing, truncated: 3000 / 100 gives 30, so aircraft i
        // sits at column i % 30, row i / 30, the first at (minX + 50, minY + 50).
        const int perRow = int(kView.width() / spacing);
        for (int i = 0; i < n; ++i) {
            const double x = kView.minX() + spacing / 2 + (i % perRow) * spacing;
            const double y = kView.minY() + spacing / 2 + (i / perRow) * spacing;
            planes.push_back(planeAtPoint(QStringLiteral("h%1").arg(i), {x, y}));
        }
        backing.addObjects(planes);
    }
};

// Defaults are zoom 10 on a device that is not slow.
KVMarkerFill::Input fillInput(unsigned zoom = 10, bool slow = false)
{
    KVMarkerFill::Input in;
    in.visibleRect = kView;
    in.overlapBox = kBox;
    in.zoomLevel = zoom;
    in.slowDevice = slow;
    return in;
}

} // namespace

// --- diff ---------------------------------------------------------------------------------------

TEST(LiveDataDiff, TableOfListAndIndexChanges)
{
    // Four aircraft at distinct positions; each case reuses the same objects in different list and
    // index combinations.
    const auto a = planeAt("a", {50, 8}), b = planeAt("b", {50, 9}), c = planeAt("c", {51, 8}),
               d = planeAt("d", {51, 9});
    struct Case {
        const char *name;
        std::vector<PlanePtr> list;
        std::vector<PlanePtr> backing;
        std::set<QString> toAdd;
        std::set<QString> toRemove;
    };
    const std::vector<Case> cases = {
        {"emptyIndexTakesEverything", {a, b}, {}, {"a", "b"}, {}},
        {"droppedAircraftLeavesIndex", {a}, {a, b}, {}, {"b"}},
        {"newAircraftEntersIndex", {a, b, c}, {a, b}, {"c"}, {}},
        {"bothWays", {a, c, d}, {a, b}, {"c", "d"}, {"b"}},
        {"unchanged", {a, b}, {b, a}, {}, {}},
        {"emptyList", {}, {a, b}, {}, {"a", "b"}},
    };
    // Per the cases, toAdd is what is listed but not in the index and toRemove what is in the
    // index but not listed; order in either does not matter.
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        const auto diff = KVLiveDataDiff::compute(tc.list, tc.backing);
        EXPECT_EQ(hexes(diff.toAdd), tc.toAdd);
        EXPECT_EQ(hexes(diff.toRemove), tc.toRemove);
        // `listed` is set even for an empty list and holds one entry per listed aircraft.
        ASSERT_TRUE(diff.listed);
        EXPECT_EQ(diff.listed->size(), tc.list.size());
    }
}

TEST(LiveDataDiff, StaleIconsAreTheShownAircraftOffTheList)
{
    const auto a = planeAt("a", {50, 8}), b = planeAt("b", {50, 9});
    const auto airport = airportAt("FRA", {50.03, 8.57});
    // b is in the index but not listed, so among the shown icons only b counts as stale.
    const auto diff = KVLiveDataDiff::compute({a}, {a, b});
    const std::vector<std::shared_ptr<platform::MapAnnotation>> shown{a, b, airport};
    const auto stale = KVLiveDataDiff::stale(shown, *diff.listed);
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].get(), b.get()); // airports are never stale
}

TEST(LiveDataDiff, GenerationDropsDiffsOvertakenByAnotherChange)
{
    // begin() hands out a token; canApply() holds for a token only if markApplied() has not run
    // since that token was begun, and isNewest() only for the last token begun.
    KVLiveDataDiff::Generation gen;
    // Two diffs in flight; the older one comes back first and applies.
    const auto first = gen.begin();
    const auto second = gen.begin();
    ASSERT_TRUE(gen.canApply(first));
    gen.markApplied();
    // The newer one was computed against the index before the first: dropped, and since it is
    // the newest, the caller runs a fresh one.
    EXPECT_FALSE(gen.canApply(second));
    EXPECT_TRUE(gen.isNewest(second));
    EXPECT_FALSE(gen.isNewest(first));

    // A rebuild (filter change) racing a diff: the diff never applies.
    const auto racing = gen.begin();
    // A purge marks the index changed in the same way as an applied diff, so a diff begun before
    // it is rejected.
    gen.markApplied(); // purge
    EXPECT_FALSE(gen.canApply(racing));
    const auto fresh = gen.begin();
    EXPECT_TRUE(gen.canApply(fresh));
}

// --- fill ---------------------------------------------------------------------------------------

TEST(MarkerFill, BelowTheCapEveryAircraftInViewIsAddedAtOnce)
{
    FillWorld world;
    // 250 is below the cap of 300, so the fill takes everything in view without the grid.
    world.addLattice(250, 100.0); // 30 per row: ~9 rows
    const auto plan = KVMarkerFill::plan(fillInput(), world.sources());
    EXPECT_FALSE(plan.usedGrid);
    EXPECT_EQ(plan.planesToAdd.size(), 250u);
}

TEST(MarkerFill, ExactlyAtTheCapNoGridAndShownCapStopsTheFill)
{
    FillWorld world;
    world.addLattice(300, 100.0);
    auto plan = KVMarkerFill::plan(fillInput(), world.sources());
    EXPECT_FALSE(plan.usedGrid) << "300 in view is not more than the cap";
    EXPECT_EQ(plan.planesToAdd.size(), 300u);

    // With 300 annotations shown in view nothing more is added; with 299, the fill runs.
    for (int shownCount : {300, 299}) {
        FillWorld w;
        w.addLattice(50, 100.0);
        for (int i = 0; i < shownCount; ++i)
            w.shown.push_back({kView.minX() + 2900.0, kView.minY() + 1.0 + i * 9.0});
        const auto p = KVMarkerFill::plan(fillInput(), w.sources());
        EXPECT_EQ(p.planesToAdd.empty(), shownCount == 300) << shownCount;
    }
}

TEST(MarkerFill, AboveTheCapTheGridLimitsEachCellAndKeepsBoxesFree)
{
    FillWorld world;
    // 900 at spacing 100 covers the whole 3000 x 3000 view, and with 1000-point cells that gives a
    // 3 x 3 grid.
    world.addLattice(900, 100.0); // 30 x 30: 100 per cell
    // One icon already shown next to the first aircraft: that aircraft's box is taken.
    const MapPoint first{kView.minX() + 50.0, kView.minY() + 50.0};
    // Offset by 3 in each axis, inside the 12-point box whose half-width is 6.
    world.shown.push_back({first.x + 3.0, first.y + 3.0});

    const auto plan = KVMarkerFill::plan(fillInput(), world.sources());
    EXPECT_TRUE(plan.usedGrid);
    EXPECT_EQ(plan.planesToAdd.size(), 90u); // 10 per cell, nine cells
    std::map<std::pair<int, int>, int> perCell;
    for (const auto &p : plan.planesToAdd) {
        const MapPoint m = p->mapPoint();
        EXPECT_FALSE(std::abs(m.x - first.x) < 1.0 && std::abs(m.y - first.y) < 1.0)
            << "an aircraft inside a shown icon's box was taken";
        // Cell column and row come from the offset from the view's corner divided by the
        // 1000-point cell size.
        ++perCell[{int((m.x - kView.minX()) / 1000.0), int((m.y - kView.minY()) / 1000.0)}];
    }
    EXPECT_EQ(perCell.size(), 9u);
    for (const auto &[cell, n] : perCell)
        EXPECT_EQ(n, 10);

    // Slow device: 5 per cell.
    const auto slow = KVMarkerFill::plan(fillInput(10, true), world.sources());
    // Five per cell over nine cells gives 45.
    EXPECT_EQ(slow.planesToAdd.size(), 45u);
}

TEST(MarkerFill, CellsAtTheirCapAreSkippedAndCellsNearItEndEarly)
{
    FillWorld world;
    world.addLattice(900, 100.0);
    // Top-left cell: 34 shown (above the cap of 33): skipped. Top-middle: 30 shown: it may
    // take three before k reaches 33.
    for (int i = 0; i < 34; ++i)
        world.shown.push_back({kView.minX() + 990.0, kView.minY() + 5.0 + i * 20.0});
    // 30 shown in the top-middle cell: 30 + 3 = 33 reaches the cap, so that cell takes only three.
    for (int i = 0; i < 30; ++i)
        world.shown.push_back({kView.minX() + 1990.0, kView.minY() + 5.0 + i * 20.0});
    const auto plan = KVMarkerFill::plan(fillInput(), world.sources());
    std::map<int, int> perCell;
    for (const auto &p : plan.planesToAdd) {
        const MapPoint m = p->mapPoint();
        // Cell number is row * 3 + column; only the top row, cells 0 to 2, is checked.
        ++perCell[int((m.y - kView.minY()) / 1000.0) * 3 + int((m.x - kView.minX()) / 1000.0)];
    }
    EXPECT_EQ(perCell.count(0), 0u);
    EXPECT_EQ(perCell[1], 3);
    EXPECT_EQ(perCell[2], 10);
}

TEST(MarkerFill, AircraftAlreadyOnTheMapAreNotTakenAgain)
{
    FillWorld world;
    world.addLattice(20, 100.0);
    for (int i = 0; i < 5; ++i)
        world.backing.objects()[size_t(i)]->setAddedAsAnnotation(true);
    const auto plan = KVMarkerFill::plan(fillInput(), world.sources());
    EXPECT_EQ(plan.planesToAdd.size(), 15u);
}

TEST(MarkerFill, AirportsByZoomAndSetting)
{
    struct Case {
        unsigned zoom;
        bool hide;
        bool removeAll;
        std::size_t added;
    };
    // Zoom 4 removes all airports; zoom 5 and 12 add the two in view, AAA included although it is
    // flagged as shown, while CCC, outside, is left out; hiding removes them all even at zoom 12.
    for (const Case &tc : {Case{4, false, true, 0}, Case{5, false, false, 2}, Case{12, false, false, 2},
                           Case{12, true, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << tc.zoom << " hide " << tc.hide);
        FillWorld world;
        const Coordinate inside = platform::coordinateForMapPoint({kView.minX() + 500, kView.minY() + 500});
        const Coordinate inside2 = platform::coordinateForMapPoint({kView.minX() + 900, kView.minY() + 900});
        // 500 map points west of the view.
        const Coordinate outside = platform::coordinateForMapPoint({kView.minX() - 500, kView.minY() + 500});
        std::vector<std::shared_ptr<QUILAirport>> list{airportAt("AAA", inside), airportAt("BBB", inside2),
                                                       airportAt("CCC", outside)};
        list[0]->setAddedAsAnnotation(true); // already shown: offered again all the same
        world.airports.addObjects(list);
        auto in = fillInput(tc.zoom);
        in.hideAirports = tc.hide;
        const auto plan = KVMarkerFill::plan(in, world.sources());
        EXPECT_EQ(plan.removeAllAirports, tc.removeAll);
        EXPECT_EQ(plan.airportsToAdd.size(), tc.added);
    }
}

// --- cull ---------------------------------------------------------------------------------------

TEST(MarkerCull, OverlapsLeaveAllButTheLastMetAndKeepTheSelection)
{
    // Overlap relation among shown objects: a list of boxes per aircraft.
    const auto a = planeAt("a", {50, 8}), b = planeAt("b", {50, 9}), c = planeAt("c", {50, 10}),
               d = planeAt("d", {50, 11});
    const auto airport = airportAt("FRA", {50, 8});
    using Obj = KVMarkerCull::ObjectPtr;
    // Looked up with operator[], so an aircraft without an entry gets an empty overlap list.
    std::map<const QUILPlane *, std::vector<Obj>> boxes;
    const auto overlaps = [&](const QUILPlane &p) { return boxes[&p]; };
    KVMarkerCull::Input in;
    in.zoomLevel = 7;
    // 320 aircraft at zoom 7 is above the count of 300 at which, per the applies cases below, the
    // cull runs.
    in.backingPlanesInRect = 320;

    // A pair: a met first leaves, b stays.
    boxes = {{a.get(), {a, b}}, {b.get(), {a, b}}};
    auto out = KVMarkerCull::plan(in, {a, b}, overlaps);
    ASSERT_EQ(out.size(), 1u);
    // The plan returns what leaves the map, not what stays.
    EXPECT_EQ(out[0].get(), a.get());

    // A chain a-b-c (a overlaps b, b overlaps c): a and b leave, c stays.
    boxes = {{a.get(), {a, b}}, {b.get(), {a, b, c}}, {c.get(), {b, c}}};
    out = KVMarkerCull::plan(in, {a, b, c}, overlaps);
    std::set<const QUILAnnotation *> removed;
    for (const auto &o : out)
        removed.insert(o.get());
    EXPECT_EQ(removed, (std::set<const QUILAnnotation *>{a.get(), b.get()}));

    // An airport inside a box leaves; an aircraft alone stays; the selected one always stays.
    boxes = {{a.get(), {a, airport, b}}, {b.get(), {a, b}}, {d.get(), {d}}};
    in.selected = a.get();
    out = KVMarkerCull::plan(in, {a, b, d}, overlaps);
    removed.clear();
    for (const auto &o : out)
        removed.insert(o.get());
    EXPECT_EQ(removed, (std::set<const QUILAnnotation *>{airport.get()}));
}

TEST(MarkerCull, OverlapBoxesFromTheIndexMatchAScanAcrossTheDateLine)
{
    // Points crowded in a strip of a few boxes on either side of the world's east and west
    // edges, and in the middle; each box query must find exactly what a wrapped scan finds.
    std::mt19937 random(7);
    // Offsets of up to 40 map points either side of the west edge, the middle and the east edge,
    // clamped into [0, world size − 1], with y near 5000.
    std::uniform_real_distribution<double> strip(-40.0, 40.0);
    std::vector<MapPoint> points;
    for (const double x : {0.0, platform::kMapWorldSize / 2.0, platform::kMapWorldSize}) {
        for (int i = 0; i < 300; ++i)
            points.push_back({std::clamp(x + strip(random), 0.0, platform::kMapWorldSize - 1.0), 5000.0 + strip(random)});
    }
    // The loop below stops before this point, so it is never a box centre, but both the index and
    // the scan must leave it out of every result.
    points.push_back({std::nan(""), 5000.0}); // never found
    const KVOverlapIndex index(points, kBox);
    for (std::size_t c = 0; c + 1 < points.size(); ++c) {
        const MapRect box = KVMarkerCycleRules::boxAround(points[c], kBox);
        std::vector<std::size_t> scan;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // containsWrapped also matches points past the east or west edge, so boxes straddling
            // the date line find both sides.
            if (box.containsWrapped(points[i]))
                scan.push_back(i);
        }
        // The scan collects indices in ascending order, so the index must return them in that same
        // order.
        ASSERT_EQ(index.indicesInBox(points[c]), scan) << c;
    }
}

TEST(MarkerCull, RunsOnlyZoomedOutWithManyAircraftInView)
{
    struct Case {
        unsigned zoom;
        std::size_t inView;
        bool slow;
        bool applies;
    };
    // Not slow: more than 300 in view at zoom 7; at zoom 8 the cull never runs, even with 1000;
    // slow at zoom 3: more than 150.
    for (const Case &tc : {Case{7, 301, false, true}, Case{7, 300, false, false}, Case{8, 1000, false, false},
                           Case{3, 151, true, true}, Case{3, 150, true, false}}) {
        KVMarkerCull::Input in;
        in.zoomLevel = tc.zoom;
        in.backingPlanesInRect = tc.inView;
        in.slowDevice = tc.slow;
        EXPECT_EQ(KVMarkerCull::applies(in), tc.applies) << tc.zoom << " " << tc.inView << " " << tc.slow;
    }
}

// --- moves, bounds, regions ---------------------------------------------------------------------

TEST(MarkerCycleRules, MovesOnlyWhileStillVisibleAndUnderTheCount)
{
    struct Case {
        bool move, moving, visible;
        int count;
        bool slow;
        bool expected;
    };
    // Moves while the count is at most 100 (50 on a slow device); never while the map is moving,
    // when no longer visible, or with moving switched off.
    for (const Case &tc : {Case{true, false, true, 90, false, true}, Case{true, false, true, 100, false, true},
                           Case{true, false, true, 120, false, false}, Case{true, true, true, 10, false, false},
                           Case{true, false, false, 10, false, false}, Case{false, false, true, 10, false, false},
                           Case{true, false, true, 50, true, true}, Case{true, false, true, 51, true, false}}) {
        EXPECT_EQ(KVMarkerCycleRules::shouldMovePlanes(tc.move, tc.moving, tc.visible, tc.count, tc.slow), tc.expected)
            << tc.move << tc.moving << tc.visible << " " << tc.count << " " << tc.slow;
    }
    // The cell cap is 33, or 16 on a slow device, which also fills every 0.25 seconds.
    const auto f = KVMarkerCycleRules::figures(false);
    EXPECT_EQ(f.cellCap, 33);
    EXPECT_EQ(KVMarkerCycleRules::figures(true).cellCap, 16);
    EXPECT_DOUBLE_EQ(KVMarkerCycleRules::figures(true).fillInterval, 0.25);
}

// The second engine's figures and decisions.
TEST(MarkerCycleRules, SecondEngineFiguresAirportsFillAndRelocation)
{
    using R = KVMarkerCycleRules;
    struct FigureCase {
        bool slow;
        double interval;
        int fillCap, perTick, moveCap, relocationLimit;
    };
    for (const FigureCase &tc :
         {FigureCase{false, 0.1, 300, 40, 100, 500}, FigureCase{true, 0.25, 150, 20, 50, 300}}) {
        const R::GFigures f = R::gFigures(tc.slow);
        EXPECT_DOUBLE_EQ(f.fillInterval, tc.interval);
        EXPECT_EQ(f.fillCap, tc.fillCap);
        EXPECT_EQ(f.fillPerTick, tc.perTick);
        EXPECT_EQ(f.moveCap, tc.moveCap);
        EXPECT_EQ(f.relocationLimit, tc.relocationLimit);
    }

    struct AirportCase {
        float zoom, previous;
        bool hidden;
        R::AirportAction expected;
    };
    // Add at zoom 5 or more whatever the previous zoom; RemoveAll only when crossing below 5; None
    // while staying below; hidden always RemoveAll.
    for (const AirportCase &tc : {AirportCase{5.0f, 5.0f, false, R::AirportAction::Add},
                                  AirportCase{5.0f, 4.0f, false, R::AirportAction::Add},
                                  AirportCase{4.9f, 5.0f, false, R::AirportAction::RemoveAll},
                                  AirportCase{4.9f, 4.9f, false, R::AirportAction::None},
                                  AirportCase{8.0f, 8.0f, true, R::AirportAction::RemoveAll},
                                  AirportCase{3.0f, 3.0f, true, R::AirportAction::RemoveAll}}) {
        EXPECT_EQ(R::gAirportAction(tc.zoom, tc.previous, tc.hidden), tc.expected)
            << tc.zoom << " after " << tc.previous << (tc.hidden ? " hidden" : "");
    }

    struct CountCase {
        int shown;
        bool slow;
        int take;
        bool relocates;
    };
    // The take is the per-tick count up to what the fill cap leaves: 270 shown leaves 30, 290
    // leaves 10, 300 or more none; slow, 140 leaves 10 of 150. Relocation holds while shown is
    // below the limit of 500, or 300 when slow.
    for (const CountCase &tc : {CountCase{0, false, 40, true}, CountCase{270, false, 30, true},
                                CountCase{290, false, 10, true}, CountCase{300, false, 0, true},
                                CountCase{320, false, 0, true}, CountCase{499, false, 0, true},
                                CountCase{500, false, 0, false}, CountCase{0, true, 20, true},
                                CountCase{140, true, 10, true}, CountCase{299, true, 0, true},
                                CountCase{300, true, 0, false}}) {
        EXPECT_EQ(R::gFillTake(tc.shown, tc.slow), tc.take) << tc.shown << " " << tc.slow;
        EXPECT_EQ(R::gRelocatesAfterMove(tc.shown, tc.slow), tc.relocates) << tc.shown << " " << tc.slow;
    }
}

TEST(MarkerCycleRules, BoundsCheckInsideOutsideAndNoneStored)
{
    // By the cases, the values read as north, south, east, west: longitude 14 is outside east and
    // latitude 53 outside north.
    const platform::GeoBounds bounds{52.0, 48.0, 13.0, 7.0};
    struct Case {
        const char *name;
        std::optional<platform::GeoBounds> stored;
        Coordinate centre;
        KVMarkerCycleRules::BoundsAction expected;
    };
    using A = KVMarkerCycleRules::BoundsAction;
    // Outside the bounds stores the new ones and polls; with none stored it only stores; swapped
    // bounds are not reordered, so every centre falls outside them.
    for (const Case &tc : {Case{"inside", bounds, {50.0, 10.0}, A::None}, Case{"outsideEast", bounds, {50.0, 14.0}, A::StoreAndPoll},
                           Case{"outsideNorth", bounds, {53.0, 10.0}, A::StoreAndPoll},
                           Case{"noneStored", std::nullopt, {50.0, 10.0}, A::Store},
                           Case{"upsideDown", platform::GeoBounds{48.0, 52.0, 7.0, 13.0}, {50.0, 10.0}, A::StoreAndPoll}}) {
        EXPECT_EQ(KVMarkerCycleRules::boundsAction(tc.stored, tc.centre), tc.expected) << tc.name;
    }
}

TEST(MarkerCycleRules, RegionsAreFittedToTheWorldNeverRejected)
{
    struct Case {
        const char *name;
        platform::CoordinateRegion in;
        platform::CoordinateRegion out;
    };
    const double nan = std::nan("");
    // Spans are clamped to 180 x 360; latitude 40 with span 250 becomes centre 0, span 180;
    // longitude 200 wraps to −160; negative spans turn positive; a NaN latitude centres on 0 with
    // the full span.
    for (const Case &tc : {
             Case{"ordinary", {{50, 10}, {4, 6}}, {{50, 10}, {4, 6}}},
             Case{"widenedWholeWorld", {{0, 0}, {182, 362}}, {{0, 0}, {180, 360}}},
             Case{"tallBookmark", {{40, 200}, {250, 20}}, {{0, -160}, {180, 20}}},
             Case{"negativeSpan", {{10, 10}, {-2, -3}}, {{10, 10}, {2, 3}}},
             Case{"notANumber", {{nan, 10}, {nan, 5}}, {{0, 10}, {180, 5}}},
         }) {
        const auto r = KVMarkerCycleRules::fittedToWorld(tc.in);
        EXPECT_EQ(r, tc.out) << tc.name << " -> " << r.center.latitude << "," << r.center.longitude << " "
                             << r.span.latitudeDelta << "x" << r.span.longitudeDelta;
    }
    // Engine swap: spans from the stored bounds, at least 0.2 each.
    EXPECT_EQ(KVMarkerCycleRules::swapRegion({50, 10}, platform::GeoBounds{52.0, 48.0, 13.0, 7.0}),
              (platform::CoordinateRegion{{50, 10}, {4.0, 6.0}}));
    EXPECT_EQ(KVMarkerCycleRules::swapRegion({50, 10}, std::nullopt), (platform::CoordinateRegion{{50, 10}, {0.2, 0.2}}));
    // Bounds wider than the world are clamped to 180 x 360.
    EXPECT_EQ(KVMarkerCycleRules::swapRegion({0, 0}, platform::GeoBounds{91.0, -91.0, 181.0, -181.0}),
              (platform::CoordinateRegion{{0, 0}, {180.0, 360.0}}));
}

// --- pushed alert message ----------------------------------------------------------------------

TEST(PushAlertMessage, LocKeyIsTheFormatAndArgumentsAreText)
{
    // Builds an alert map with "loc-key", adding "loc-args" only when an argument list is given.
    const auto alertWith = [](const QVariant &key, const QVariant &args) {
        QVariantMap m;
        m.insert(QStringLiteral("loc-key"), key);
        if (args.isValid())
            m.insert(QStringLiteral("loc-args"), args);
        return QVariant(m);
    };
    struct Case {
        const char *name;
        QVariant alert;
        std::optional<QString> expected;
    };
    // Each "%@" takes the next argument in order.
    const QString fmt = QStringLiteral("%@ spotted near %@");
    // Arguments are inserted as text, never read as formats; missing ones become empty, only three
    // are used, and a map argument becomes empty but keeps its slot. A key with no arguments comes
    // back as it is; a non-map alert, a non-text key or no alert gives no message.
    for (const Case &tc : {
             Case{"twoArgs", alertWith(fmt, QVariantList{"BAW123", "London"}), QStringLiteral("BAW123 spotted near London")},
             Case{"argsAreNeverFormats", alertWith(fmt, QVariantList{"%@%n%s", "%d"}), QStringLiteral("%@%n%s spotted near %d")},
             Case{"missingArgBecomesEmpty", alertWith(fmt, QVariantList{"BAW123"}), QStringLiteral("BAW123 spotted near ")},
             Case{"atMostThree", alertWith(QStringLiteral("%@ %@ %@ %@"), QVariantList{"a", "b", "c", "d"}), QStringLiteral("a b c ")},
             Case{"numbersAsText", alertWith(fmt, QVariantList{42, 1.5}), QStringLiteral("42 spotted near 1.5")},
             Case{"wrongKindKeepsPlace", alertWith(fmt, QVariantList{QVariantMap{}, "x"}), QStringLiteral(" spotted near x")},
             Case{"noArgs", alertWith(QStringLiteral("Alert!"), QVariant()), QStringLiteral("Alert!")},
             Case{"plainText", QVariant(QStringLiteral("hello")), std::nullopt},
             Case{"keyNotText", alertWith(QVariant(5), QVariantList{}), std::nullopt},
             Case{"missing", QVariant(), std::nullopt},
         }) {
        EXPECT_EQ(KVPushAlertMessage::message(tc.alert), tc.expected) << tc.name;
    }
}
