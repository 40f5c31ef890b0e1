/*
 * Tests how country and city names are placed at each zoom level, and how the renderer and both
 * map views draw them. MapLabelPlacement takes an ordered list of candidates and places labels per
 * level, with earlier candidates winning collisions. The tests first read its per-level labels
 * directly, then render through MapRenderer, MapView and GMapView and inspect the labels the
 * renderer last drew. Tests that need every level ready call prepareAll() on the shared placement
 * first. Others check per-frame budgets, pixels under markers, or write screenshots to the
 * artifacts directory.
 */
#include "platform/geo/GMarker.h"
#include "platform/geo/MapAnnotation.h"
#include "platform/geo/PlaceList.h"
#include "platform/map/BaseMapData.h"
#include "platform/map/GMapView.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapLabelPlacement.h"
#include "platform/map/MapRenderer.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <set>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using Kind = MapLabelPlacement::Kind;

// Builds a candidate at the projected coordinate with the level range 0 to kMaxLevel, so it
// competes at every level.
MapLabelPlacement::Candidate town(const char *name, double lat, double lon, Kind kind = Kind::City)
{
    return {QString::fromUtf8(name), mapPointForCoordinate({lat, lon}), kind, 0, MapLabelPlacement::kMaxLevel};
}

QStringList placedNames(MapLabelPlacement &placement, int level)
{
    QStringList names;
    for (const auto &label : placement.level(level).labels)
        names << placement.candidates()[label.candidate].name;
    // Sorted so comparisons do not depend on the order in which the placement stores its labels.
    names.sort();
    return names;
}

// Whether any two labels of a level overlap (on the level's world, across the antimeridian).
bool anyOverlap(MapLabelPlacement &placement, int level, QString *pair)
{
    // A level's world is kTileSize · 2^level points wide. scale turns world map units into that
    // level's points; each label box is relative to its label's point.
    const double world = MapViewport::kTileSize * std::exp2(level);
    const double scale = world / kMapWorldSize;
    struct Box {
        QRectF rect;
        uint32_t candidate;
    };
    std::vector<Box> boxes;
    for (const auto &label : placement.level(level).labels) {
        const QRectF r = label.box.translated(label.point.x * scale, label.point.y * scale);
        // Each box is also copied one world to the east and one to the west, so labels on either
        // side of the antimeridian are compared with each other.
        for (double shift : {0.0, world, -world})
            boxes.push_back({r.translated(shift, 0.0), label.candidate});
    }
    // Sorting by left edge lets the inner loop stop at the first box that starts right of box i's
    // right edge, since no later box can overlap it.
    std::sort(boxes.begin(), boxes.end(), [](const Box &a, const Box &b) { return a.rect.left() < b.rect.left(); });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].rect.left() < boxes[i].rect.right(); ++j) {
            // Copies of the same label are skipped, so a label is never reported against its own
            // shifted copy.
            if (boxes[i].candidate != boxes[j].candidate && boxes[i].rect.intersects(boxes[j].rect)) {
                *pair = placement.candidates()[boxes[i].candidate].name + QStringLiteral(" / ")
                    + placement.candidates()[boxes[j].candidate].name;
                return true;
            }
        }
    }
    return false;
}

// Bigtown and Smallville sit close enough to collide at level 6, so whichever is listed first
// keeps its name; Farburg is far away and shows in both orders.
TEST(MapLabelPlacement, theEarlierCandidateWinsACollisionAndDistantPlacesAllShow)
{
    // Two towns a few hundred metres apart and one far away, in both priority orders.
    MapLabelPlacement bigFirst({town("Bigtown", 50.0, 8.0), town("Smallville", 50.003, 8.004), town("Farburg", 40.0, 20.0)});
    MapLabelPlacement smallFirst({town("Smallville", 50.003, 8.004), town("Bigtown", 50.0, 8.0), town("Farburg", 40.0, 20.0)});
    EXPECT_EQ(placedNames(bigFirst, 6), QStringList({"Bigtown", "Farburg"}));
    EXPECT_EQ(placedNames(smallFirst, 6), QStringList({"Farburg", "Smallville"}));
}

TEST(MapLabelPlacement, theShippedOrderPutsLargerCitiesFirst)
{
    // The smaller city comes first in the file and sits right beside the larger one.
    const PlaceList places(QByteArray("# name\tcountry\tlat\tlon\tpop\n"
                                      "Smalltown\tNowhere\t50.01\t8.003\t180000\n"
                                      "Bigcity\tNowhere\t50.0\t8.0\t3100000\n"));
    // countries is only used by the second shippedCandidates call below. The first call uses an
    // empty BaseMapData, so only cities are candidates.
    const auto countries = BaseMapData::shared(BaseMapData::Detail::Medium);
    // Candidates are ordered by the population column, not by file order: Bigcity with 3100000
    // comes before Smalltown with 180000.
    auto placement = std::make_shared<MapLabelPlacement>(MapLabelPlacement::shippedCandidates(BaseMapData(), places));
    for (int level : {6, 9}) {
        const QStringList names = placedNames(*placement, level);
        EXPECT_TRUE(names.contains(QStringLiteral("Bigcity"))) << level;
        EXPECT_FALSE(names.contains(QStringLiteral("Smalltown"))) << level;
    }
    // Far enough in, both fit; below its first level the smaller one is not a candidate.
    EXPECT_TRUE(placedNames(*placement, 12).contains(QStringLiteral("Smalltown")));
    // Level 2 has no names at all, so even the larger city's first level is above 2.
    EXPECT_EQ(placedNames(*placement, 3), QStringList({"Bigcity"}));
    EXPECT_TRUE(placedNames(*placement, 2).isEmpty());
    // Countries come before any city, largest first, and stop at city zoom.
    const auto shipped = MapLabelPlacement::shippedCandidates(*countries, places);
    ASSERT_GT(shipped.size(), 2u);
    EXPECT_EQ(shipped.front().name, QStringLiteral("Russia"));
    EXPECT_EQ(shipped.front().lastLevel, MapLabelPlacement::kLastCountryLevel);
    EXPECT_EQ(shipped[shipped.size() - 2].name, QStringLiteral("Bigcity"));
    EXPECT_EQ(shipped.back().kind, Kind::City);
}

TEST(MapLabelPlacement, aCityNameMovesLeftWhenItsRightIsTaken)
{
    // At level 6 a degree of longitude is about 45 points: the second town's name would run
    // into the first one's dot.
    MapLabelPlacement placement({town("Eastfield", 50.0, 8.6), town("Westerhausen", 50.0, 8.0)});
    // Eastfield comes first and keeps its spot. Westerhausen's text then goes to the left of its
    // dot, which shows as a negative text origin.
    const auto &labels = placement.level(6).labels;
    ASSERT_EQ(labels.size(), 2u);
    for (const auto &label : labels) {
        const bool west = placement.candidates()[label.candidate].name == QLatin1String("Westerhausen");
        EXPECT_EQ(label.textOrigin.x() < 0.0, west);
        EXPECT_TRUE(label.dot);
    }
}

TEST(MapLabelPlacement, shippedLabelsNeverOverlapAtAnyLevel)
{
    // Checks the shipped placement at every level from 0 to kMaxLevel, including across the
    // antimeridian through anyOverlap's shifted copies.
    auto placement = MapLabelPlacement::shared();
    for (int level = 0; level <= MapLabelPlacement::kMaxLevel; ++level) {
        QString pair;
        EXPECT_FALSE(anyOverlap(*placement, level, &pair)) << "level " << level << ": " << qPrintable(pair);
    }
    // More names as the map zooms in.
    EXPECT_LT(placement->level(4).labels.size(), placement->level(7).labels.size());
    EXPECT_LT(placement->level(7).labels.size(), placement->level(10).labels.size());
}

// What the renderer names in one view, by zoom and style.
struct ZoomCase {
    const char *name;
    double lat, lon, zoom;
    BaseMapStyle style;
    bool countries;
    bool cities;
    const char *named; // a place that must be named, or null
};

class LabelZoomTable : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(LabelZoomTable, namesTheRightPlacesWithoutOverlap)
{
    const ZoomCase &c = GetParam();
    // prepareAll() places every level before drawing, so the renderer never draws this view while
    // names are still being placed.
    MapLabelPlacement::shared()->prepareAll();
    MapRenderer renderer;
    renderer.setStyle(c.style);
    MapViewport vp;
    vp.center = mapPointForCoordinate({c.lat, c.lon});
    vp.zoom = c.zoom;
    vp.size = QSizeF(390, 844);
    QImage image(390, 844, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        renderer.render(p, vp);
    }
    const auto &drawn = renderer.labels().lastDrawn();
    const auto &candidates = MapLabelPlacement::shared()->candidates();
    // Each drawn label must belong to the level for this zoom, must touch the 390 × 844 view, and
    // must not overlap any other drawn box in view points.
    const int level = MapLabelPlacement::levelForZoom(c.zoom);
    int countries = 0, cities = 0;
    // named starts true when no place is required, so a null named checks only the counts.
    bool named = c.named == nullptr;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const auto &candidate = candidates[drawn[i].candidate];
        (candidate.kind == Kind::Country ? countries : cities) += 1;
        named = named || candidate.name == QString::fromUtf8(c.named);
        EXPECT_GE(level, candidate.firstLevel) << qPrintable(candidate.name);
        EXPECT_LE(level, candidate.lastLevel) << qPrintable(candidate.name);
        EXPECT_TRUE(drawn[i].box.intersects(QRectF(0, 0, 390, 844)));
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_FALSE(drawn[i].box.intersects(drawn[j].box))
                << qPrintable(candidate.name) << " / " << qPrintable(candidates[drawn[j].candidate].name);
    }
    EXPECT_EQ(countries > 0, c.countries) << countries;
    EXPECT_EQ(cities > 0, c.cities) << cities;
    EXPECT_TRUE(named) << c.named;

    // The renderer's stats count the same labels as lastDrawn().
    EXPECT_EQ(renderer.lastStats().labels, int(drawn.size()));
}

// The satellite rows expect neither countries nor cities, and the city and street rows expect no
// countries.
INSTANTIATE_TEST_SUITE_P(
    MapLabels, LabelZoomTable,
    ::testing::Values(ZoomCase{"world", 20.0, 10.0, 1.8, BaseMapStyle::Standard, true, false, "Algeria"},
                      ZoomCase{"continent", 48.0, 10.0, 3.2, BaseMapStyle::Standard, true, true, "Moscow"},
                      ZoomCase{"country", 48.0, 5.0, 5.0, BaseMapStyle::Standard, true, true, "Paris"},
                      ZoomCase{"countryBetweenLevels", 48.0, 5.0, 5.9, BaseMapStyle::Standard, true, true, "Paris"},
                      ZoomCase{"region", 50.1, 8.7, 7.5, BaseMapStyle::Standard, true, true, "Frankfurt am Main"},
                      ZoomCase{"city", 50.1, 8.7, 9.0, BaseMapStyle::Standard, false, true, "Darmstadt"},
                      ZoomCase{"street", 50.11, 8.68, 13.0, BaseMapStyle::Standard, false, true, "Frankfurt am Main"},
                      ZoomCase{"antimeridian", -17.8, 179.6, 7.2, BaseMapStyle::Standard, true, true, "Suva"},
                      ZoomCase{"hybrid", 48.0, 5.0, 5.0, BaseMapStyle::Hybrid, true, true, "Paris"},
                      ZoomCase{"terrain", 50.1, 8.7, 9.0, BaseMapStyle::Terrain, false, true, "Darmstadt"},
                      ZoomCase{"satellite", 48.0, 5.0, 5.0, BaseMapStyle::Satellite, false, false, nullptr},
                      ZoomCase{"satelliteCity", 50.1, 8.7, 9.0, BaseMapStyle::Satellite, false, false, nullptr}),
    [](const ::testing::TestParamInfo<ZoomCase> &info) { return std::string(info.param.name); });

// A live frame makes only its share of new name images and leaves the rest to the next frames,
// which end with every name the whole frame draws at once.
TEST(MapLabels, liveFramesSpreadNewNamesOverFramesAndEndWithTheWholeSet)
{
    MapLabelPlacement::shared()->prepareAll();
    MapViewport vp;
    vp.center = mapPointForCoordinate({48.0, 10.0});
    vp.zoom = 6.0;
    vp.size = QSizeF(1600, 1200);
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    // Collects the candidate indexes the renderer last drew, so the results of two renderers
    // compare as sets.
    const auto names = [](const MapRenderer &r) {
        std::set<uint32_t> out;
        for (const auto &d : r.labels().lastDrawn())
            out.insert(d.candidate);
        return out;
    };
    MapRenderer whole;
    {
        QPainter p(&image);
        whole.render(p, vp);
    }
    // A render without the live flag draws every name in one frame and defers none.
    ASSERT_FALSE(whole.lastStats().labelsDeferred);
    const std::set<uint32_t> all = names(whole);
    // The view must hold more than four frames' worth of new names, so the live renderer cannot
    // finish in one frame.
    ASSERT_GT(all.size(), std::size_t(4 * MapLabelLayer::kSpritesPerFrame));

    MapRenderer live;
    std::set<uint32_t> first;
    int frames = 0;
    do {
        QPainter p(&image);
        // The third argument makes this a live frame. The loop renders again while names are still
        // deferred, with 200 frames as a bound so a stuck deferral fails the test instead of
        // hanging.
        live.render(p, vp, true);
        if (++frames == 1)
            first = names(live);
    } while (live.lastStats().labelsDeferred && frames < 200);
    // The first live frame makes at least its per-frame share but fewer than the whole set; the
    // last frame ends with exactly the set the whole render drew.
    EXPECT_GE(first.size(), std::size_t(MapLabelLayer::kSpritesPerFrame));
    EXPECT_LT(first.size(), all.size()) << "a dense view's names take more than one frame's budget";
    EXPECT_GT(frames, 1);
    EXPECT_EQ(names(live), all);
}

// An opaque square standing for an aircraft marker.
const QColor kMarkerColour(255, 0, 255);

class SquareView : public MapAnnotationView {
public:
    using MapAnnotationView::MapAnnotationView;

protected:
    // Fills the view's whole frame with kMarkerColour, so any label pixel drawn over it shows.
    void draw(QPainter &p) override { p.fillRect(QRectF(QPointF(0, 0), size()), kMarkerColour); }
};

class Place : public MapAnnotation {
public:
    explicit Place(Coordinate c) : m_c(c) {}
    Coordinate coordinate() const override { return m_c; }

private:
    Coordinate m_c;
};

struct SquareDelegate : MapViewDelegate {
    // Gives every annotation a 40 × 40 square view, the same size as the second view's marker
    // icon.
    std::shared_ptr<MapAnnotationView> viewForAnnotation(MapView &, const std::shared_ptr<MapAnnotation> &a) override
    {
        auto view = std::make_shared<SquareView>(a, QStringLiteral("Square"));
        view->setSize(QSizeF(40, 40));
        return view;
    }
};

// Both map views in one map type each, with a square marker on Paris at country zoom.
struct ViewCase {
    const char *name;
    bool platformMap;
    int type; // the view's own map type
    bool labelled;
};

class LabelViewTable : public ::testing::TestWithParam<ViewCase> {};

TEST_P(LabelViewTable, namesArePaintedUnderTheMarkers)
{
    const ViewCase &c = GetParam();
    MapLabelPlacement::shared()->prepareAll();
    const Coordinate paris{48.8534, 2.3488};
    const double zoom = 6.0;
    SquareDelegate delegate;
    std::unique_ptr<QWidget> holder;
    MapCanvas *canvas = nullptr;
    std::function<QImage()> render;
    if (c.platformMap) {
        auto map = std::make_unique<MapView>();
        map->resize(390, 844);
        map->setDelegate(&delegate);
        map->setMapType(MapType(c.type));
        // A longitude span of 360 / 2^zoom · 390 / 256 degrees fills the 390-point width at this
        // zoom, since 256 points hold 360 degrees at zoom 0. At zoom 6 that is about 8.57 degrees.
        map->setRegion({paris, {0.0, 360.0 / std::exp2(zoom) * 390.0 / 256.0}}, false);
        map->addAnnotation(std::make_shared<Place>(paris));
        canvas = map->canvas();
        MapView *view = map.get();
        render = [view] { return view->renderImage(1.0); };
        holder = std::move(map);
    } else {
        auto map = std::make_unique<GMapView>(nullptr, GCameraPosition::camera(paris.latitude, paris.longitude, float(zoom)));
        map->resize(390, 844);
        map->setMapType(GMapType(c.type));
        auto marker = std::make_shared<GMarker>();
        marker->setPosition(paris);
        QImage icon(40, 40, QImage::Format_ARGB32_Premultiplied);
        icon.fill(kMarkerColour);
        marker->setIcon(icon);
        // Anchoring the icon at its middle centres it on Paris, like the annotation view, so both
        // branches test the same square.
        marker->setGroundAnchor({0.5, 0.5});
        map->addMarker(marker);
        canvas = map->canvas();
        GMapView *view = map.get();
        render = [view] { return view->renderImage(1.0); };
        holder = std::move(map);
    }
    const QImage image = render();
    // The square is 40 × 40 around Paris's view point, where both views put their marker.
    const QPointF at = canvas->viewport().pointForCoordinate(paris);
    const QRectF square(at - QPointF(20, 20), QSizeF(40, 40));

    const auto &drawn = canvas->renderer().labels().lastDrawn();
    const auto &candidates = MapLabelPlacement::shared()->candidates();
    bool parisNamed = false;
    for (const auto &label : drawn)
        parisNamed = parisNamed || (candidates[label.candidate].name == QLatin1String("Paris") && label.box.intersects(square));
    EXPECT_EQ(parisNamed, c.labelled);
    // Satellite types draw no names at all; the labelled types draw some.
    EXPECT_EQ(!drawn.empty(), c.labelled);

    // Every pixel inside the marker is the marker's own.
    const QRect inside = square.adjusted(2, 2, -2, -2).toRect();
    int foreign = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            foreign += image.pixelColor(x, y) != kMarkerColour ? 1 : 0;
    EXPECT_EQ(foreign, 0);
    if (c.platformMap)
        static_cast<MapView *>(holder.get())->setDelegate(nullptr);
}

// type holds the int value of each view's own enum, MapType or GMapType, and is cast back inside
// the test.
INSTANTIATE_TEST_SUITE_P(MapLabels, LabelViewTable,
                         ::testing::Values(ViewCase{"platformStandard", true, int(MapType::Standard), true},
                                           ViewCase{"platformSatellite", true, int(MapType::Satellite), false},
                                           ViewCase{"platformHybrid", true, int(MapType::Hybrid), true},
                                           ViewCase{"secondNormal", false, int(GMapType::Normal), true},
                                           ViewCase{"secondSatellite", false, int(GMapType::Satellite), false},
                                           ViewCase{"secondHybrid", false, int(GMapType::Hybrid), true},
                                           ViewCase{"secondTerrain", false, int(GMapType::Terrain), true}),
                         [](const ::testing::TestParamInfo<ViewCase> &info) { return std::string(info.param.name); });

// The places are loaded and placed on a worker thread: a shown view draws without them and
// then again until its zoom level's names are there.
TEST(MapLabelsLoading, aShownViewDrawsTheNamesOnceTheyArePlaced)
{
    // Nothing calls prepareAll() here; spinUntil waits for the shown view's repaints to draw more
    // than 20 names with none pending.
    GMapView map(nullptr, GCameraPosition::camera(50.1, 8.7, 9.3f));
    map.resize(390, 844);
    map.show();
    const MapRenderer &renderer = map.canvas()->renderer();
    EXPECT_TRUE(korvane::test::spinUntil([&] { return renderer.lastStats().labels > 20 && !renderer.lastStats().labelsPending; }));
    ASSERT_NE(renderer.labels().placement(), nullptr);
    // The placement must be ready for level 9, the level checked for this camera at zoom 9.3.
    EXPECT_TRUE(renderer.labels().placement()->isReady(9));
    // Panning draws from the same placement.
    map.canvas()->panBy(QPointF(40, 0));
    map.canvas()->repaint();
    EXPECT_FALSE(renderer.lastStats().labelsPending);
    EXPECT_GT(renderer.lastStats().labels, 20);
}

// Pictures of both views at country and city zoom in the labelled types, as a user sees them.
TEST(MapLabels, screenshotsOfBothViews)
{
    struct Shot {
        const char *file;
        Coordinate centre;
        double zoom;
    };
    // Each shot renders a 390 × 844 view at scale 2 in types 0 and 2, named standard and hybrid,
    // and saves one image per view to the artifacts directory.
    const Shot shots[] = {{"country", {49.0, 6.0}, 4.6}, {"city", {50.05, 8.6}, 9.2}};
    MapLabelPlacement::shared()->prepareAll();
    const QDir dir(korvane::test::artifactsDir());
    for (const Shot &shot : shots) {
        for (int type : {0, 2}) {
            const char *typeName = type == 0 ? "standard" : "hybrid";
            MapView platformMap;
            platformMap.resize(390, 844);
            platformMap.setMapType(MapType(type));
            // The span formula from LabelViewTable makes the platform map match the second view's
            // camera zoom.
            platformMap.setRegion({shot.centre, {0.0, 360.0 / std::exp2(shot.zoom) * 390.0 / 256.0}}, false);
            const QImage a = platformMap.renderImage(2.0);
            GMapView second(nullptr, GCameraPosition::camera(shot.centre.latitude, shot.centre.longitude, float(shot.zoom)));
            second.resize(390, 844);
            second.setMapType(type == 0 ? GMapType::Normal : GMapType::Hybrid);
            const QImage b = second.renderImage(2.0);
            // Each view must draw more than five names, so a shot without names fails rather than
            // only being saved.
            EXPECT_GT(platformMap.canvas()->renderer().lastStats().labels, 5) << shot.file << typeName;
            EXPECT_GT(second.canvas()->renderer().lastStats().labels, 5) << shot.file << typeName;
            ASSERT_TRUE(a.save(dir.filePath(QStringLiteral("map_labels_platform_%1_%2.png").arg(typeName, shot.file))));
            ASSERT_TRUE(b.save(dir.filePath(QStringLiteral("map_labels_second_%1_%2.png").arg(typeName, shot.file))));
        }
    }
}

} // namespace
