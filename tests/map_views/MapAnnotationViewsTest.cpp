/*
 * Google tests for the map's annotation views for aircraft, seasonal aircraft and airports. They
 * check how an aircraft view picks its icon, colour letter, heading step and label, when each view
 * asks to be drawn again, and how the map screen hands out views and reuses them by identifier.
 * The helpers build feed rows and aircraft with a fixed registration, route and position near the
 * regions the screen tests show. They then pump the event loop so queued work has finished before
 * a view reads the aircraft. The fixture resets the shared settings before every test, because
 * tests change them midway. Some tests save rendered images to the artifacts directory for
 * inspection.
 */
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/model/KVSantaPlane.h"
#include "core/model/QUILAirport.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVSantaPlaneAnnotationView.h"
#include "map/QUILAirportAnnotationView.h"
#include "map/kvMapView.h"
#include "map/kvPlaneAnnotationView.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/BundleImages.h"
#include "platform/geo/UserLocationAnnotation.h"
#include "platform/map/MapView.h"
#include "tests/map_screen/AppleMapScreenHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

using korvane::test::artifactsDir;

// Only the hex, type, heading and data type vary; every other field is fixed. So label cases that
// override one text start from "EI-DCL", "RYR12AB" and "FR123" for the others.
FeedRow makeRow(const QString &hex, const QString &type, double heading, int dataType = 0)
{
    FeedRow row;
    row.adsHex = hex;
    row.planeType = type;
    row.planeRoute = QStringLiteral("DUB-LHR");
    row.planeReg = QStringLiteral("EI-DCL");
    row.planeFlightNo = QStringLiteral("RYR12AB");
    row.planeActualFlightNo = QStringLiteral("FR123");
    row.lat = 51.47;
    row.lon = -0.45;
    row.altitude = 35000;
    row.speed = 430;
    row.heading = heading;
    row.dataType = dataType;
    return row;
}

// Runs the main-queue tasks that give new aircraft their coordinates and titles.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

std::shared_ptr<QUILPlane> makePlane(const QString &type, double heading, int dataType = 0)
{
    // Every aircraft made here shares the hex "4CA1D3". settle runs before returning, so callers
    // see a plane whose coordinate and title are already set.
    auto plane = QUILPlane::create(makeRow(QStringLiteral("4CA1D3"), type, heading, dataType));
    settle();
    return plane;
}

std::shared_ptr<QUILAirport> makeAirport(const QString &name, double lat, double lon)
{
    // Only the name and position vary. Two airports made here differ in nothing else.
    return QUILAirport::create({name, QStringLiteral("London"), QStringLiteral("United Kingdom"),
                                QStringLiteral("LHR"), QStringLiteral("EGLL"), lat, lon});
}

// Draws a view once, as the map view does before a frame.
void drawView(platform::MapAnnotationView &view)
{
    // Marking the view dirty first makes backingImage draw again instead of handing back its last
    // image. lastDrawing and drawCount then reflect this call. The argument 2.0 is the device
    // pixel ratio.
    view.setNeedsDisplay();
    view.backingImage(2.0);
}

class MapViewsTest : public ::testing::Test {
protected:
    // kvSettingsManager is one instance for the whole process. Without this reset, a colour or
    // label setting left by an earlier test would change icons and labels here.
    void SetUp() override
    {
        auto &settings = kvSettingsManager::sharedInstance();
        settings.setPlaneColour(0);
        settings.setOldIcons(0);
        settings.setShowFlightNo(0);
        settings.setDisplayType(0);
    }
    // Both references point at process-wide singletons. The marker cache therefore keeps entries
    // drawn by earlier tests and cases.
    kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    kvPlaneMarkerManager &markers = kvPlaneMarkerManager::sharedInstance();
};

TEST_F(MapViewsTest, HeadingStepRoundsHalvesAwayAndStaysWithinACircle)
{
    // The step is the heading rounded to a multiple of 10 with halves going up, then held to
    // 0..360 rather than wrapped. For example, 4.9 gives 0, 5 gives 10, 355 gives 360, 367 gives
    // 360 and 1e12 gives 360. Negative headings give 0: -5 does not become -10. NaN also gives 0.
    const struct { double heading; int step; } cases[] = {
        {0, 0}, {4, 0}, {4.9, 0}, {5, 10}, {14.9, 10}, {15, 20}, {93, 90}, {96, 100}, {345, 350},
        {354.9, 350}, {355, 360}, {360, 360}, {367, 360}, {1e12, 360}, {-4, 0}, {-5, 0}, {-170, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kvPlaneAnnotationView::headingStep(c.heading), c.step) << c.heading;
}

// Each aircraft is drawn with the icon of its type, the colour letter of the setting (orange
// for scheduled data) and its heading step, centred at the top of the 50 x 32 view.
TEST_F(MapViewsTest, AircraftViewDrawsTheIconOfItsTypeColourAndHeading)
{
    // colourSetting 0..3 gives R, Y, B and W, and an out-of-range 9 falls back to R. dataType 1
    // gives O whatever the setting. Unknown or short designators ("ZZZZ", "C1") get Generic_2, and
    // "C17" maps to the A380 icon. A heading of -3 steps to 0.
    const struct {
        const char *type;
        int dataType;
        int colourSetting;
        double heading;
        const char *icon;
        const char *colour;
        int step;
    } cases[] = {
        {"B738", 0, 0, 273, "B737", "R", 270},
        {"A321", 0, 1, 44, "A320", "Y", 40},
        {"C17", 0, 2, 5, "A380", "B", 10},
        {"GLID", 0, 3, 359, "Glider", "W", 360},
        {"ZZZZ", 0, 9, 180, "Generic_2", "R", 180},
        {"C1", 0, 0, 90, "Generic_2", "R", 90},
        {"B744", 1, 3, 120, "B747", "O", 120},
        {"E190", 1, 0, -3, "Emb_190", "O", 0},
    };
    for (const auto &c : cases) {
        // The colour setting is changed before the plane is created, so the plane's image array
        // already carries the new letter.
        settings.setPlaneColour(c.colourSetting);
        auto plane = makePlane(QString::fromLatin1(c.type), c.heading, c.dataType);
        // "PlanePinID" is the identifier the map screen uses for aircraft views; it does not
        // change what is drawn here.
        kvPlaneAnnotationView view(plane, QStringLiteral("PlanePinID"));
        EXPECT_EQ(view.size(), QSizeF(50, 32));
        // The view reads its image array straight from the aircraft, so the two must match for
        // each case.
        EXPECT_EQ(view.getPlaneImageArray(), plane->getPlaneImageArray()) << c.type;
        drawView(view);
        ASSERT_TRUE(view.lastDrawing()) << c.type;
        const auto &drawing = *view.lastDrawing();
        EXPECT_EQ(drawing.iconName, QString::fromLatin1(c.icon)) << c.type;
        EXPECT_EQ(drawing.colour, QString::fromLatin1(c.colour)) << c.type;
        EXPECT_EQ(drawing.step, c.step) << c.type;
        // The view's heading is the last drawn step, not the raw heading: 273 reads back as 270.
        EXPECT_EQ(view.heading(), c.step) << c.type;
        EXPECT_TRUE(drawing.iconDrawn) << c.type;
        // The shipped icons are 30 x 30 points: centred horizontally, at the top.
        EXPECT_EQ(drawing.iconRect, QRectF(10, 0, 30, 30)) << c.type;
        // Drawing puts the rotated icon in the shared marker cache under a key built from icon,
        // colour and step. The entry stays there after the view is gone.
        EXPECT_TRUE(markers.cacheContains(kvPlaneMarkerManager::cacheKey(drawing.iconName, drawing.colour, c.step)))
            << c.type;
        // No label, because SetUp leaves "Show on map" at 0.
        EXPECT_FALSE(drawing.label) << c.type;
    }
}

TEST_F(MapViewsTest, AircraftViewWithoutAnAircraftDrawsNothing)
{
    // A view with no annotation has an empty image array and never asks to redraw. Drawing it
    // records nothing, and its heading stays at the initial 0.
    kvPlaneAnnotationView empty(nullptr, QStringLiteral("PlanePinID"));
    EXPECT_TRUE(empty.getPlaneImageArray().isEmpty());
    EXPECT_FALSE(empty.requiresRedraw());
    drawView(empty);
    EXPECT_FALSE(empty.lastDrawing());
    EXPECT_EQ(empty.heading(), 0);

    // An annotation that is not an aircraft is treated the same way.
    kvPlaneAnnotationView airport(makeAirport(QStringLiteral("Heathrow"), 51.47, -0.45), QStringLiteral("PlanePinID"));
    drawView(airport);
    EXPECT_FALSE(airport.lastDrawing());
}

// The view's label rules and the second engine's marker label rules differ: the view never
// labels with a text of fewer than 3 characters and draws nothing for a negative "Show on map"
// value; the marker labels any non-empty text whenever the setting is not 0.
TEST_F(MapViewsTest, LabelRulesOfTheViewAndOfTheMarkerImage)
{
    // displayType 0 shows the registration, 1 the flight number and 2 the callsign. showFlightNo 2
    // gives the high-visibility look. "z.NO-REG" counts as no registration, yet it is shown as is
    // when it is the callsign. A flight number shorter than 3 characters falls back to the
    // callsign: "FR" gives "RYR12AB". displayType 3 or -1 gives no label on either side.
    struct Case {
        const char *name;
        int showFlightNo;
        int displayType;
        const char *reg;
        const char *callsign;
        const char *flightNo;
        const char *viewLabel;   // nullptr: no label on the platform map view
        const char *markerLabel; // nullptr: no label on the second engine's marker
        bool highVisibility;
    };
    const Case cases[] = {
        {"off", 0, 0, "EI-DCL", "RYR12AB", "FR123", nullptr, nullptr, false},
        {"registration", 1, 0, "EI-DCL", "RYR12AB", "FR123", "EI-DCL", "EI-DCL", false},
        {"flight number, high visibility", 2, 1, "EI-DCL", "RYR12AB", "FR123", "FR123", "FR123", true},
        {"callsign", 1, 2, "EI-DCL", "RYR12AB", "FR123", "RYR12AB", "RYR12AB", false},
        {"short flight number gives callsign", 1, 1, "EI-DCL", "RYR12AB", "FR", "RYR12AB", "RYR12AB", false},
        {"missing flight number gives callsign", 1, 1, "EI-DCL", "RYR12AB", "", "RYR12AB", "RYR12AB", false},
        {"missing registration", 1, 0, "z.NO-REG", "RYR12AB", "FR123", nullptr, nullptr, false},
        {"placeholder as callsign is shown", 1, 2, "z.NO-REG", "z.NO-REG", "FR123", "z.NO-REG", "z.NO-REG", false},
        {"two-character registration", 1, 0, "N1", "RYR12AB", "FR123", nullptr, "N1", false},
        {"two-character callsign", 2, 2, "EI-DCL", "AB", "FR123", nullptr, "AB", true},
        {"three characters", 1, 2, "EI-DCL", "ABC", "FR123", "ABC", "ABC", false},
        {"empty registration", 1, 0, "", "RYR12AB", "FR123", nullptr, nullptr, false},
        {"unknown display type", 1, 3, "EI-DCL", "RYR12AB", "FR123", nullptr, nullptr, false},
        {"negative display type", 1, -1, "EI-DCL", "RYR12AB", "FR123", nullptr, nullptr, false},
        {"negative show setting", -1, 0, "EI-DCL", "RYR12AB", "FR123", nullptr, "EI-DCL", false},
        {"other positive show setting", 3, 0, "EI-DCL", "RYR12AB", "FR123", "EI-DCL", "EI-DCL", false},
    };
    for (const Case &c : cases) {
        settings.setShowFlightNo(c.showFlightNo);
        settings.setDisplayType(c.displayType);
        FeedRow row = makeRow(QStringLiteral("4CA1D3"), QStringLiteral("B738"), 90);
        row.planeReg = QString::fromLatin1(c.reg);
        row.planeFlightNo = QString::fromLatin1(c.callsign);
        row.planeActualFlightNo = QString::fromLatin1(c.flightNo);
        // QUILPlane::create is called directly here because makePlane cannot take the edited row.
        // settle still has to run before the view reads it.
        auto plane = QUILPlane::create(row);
        settle();

        kvPlaneAnnotationView view(plane, QStringLiteral("PlanePinID"));
        drawView(view);
        ASSERT_TRUE(view.lastDrawing()) << c.name;
        const auto &label = view.lastDrawing()->label;
        if (c.viewLabel) {
            ASSERT_TRUE(label) << c.name;
            EXPECT_EQ(label->text, QString::fromLatin1(c.viewLabel)) << c.name;
            EXPECT_EQ(label->highVisibility, c.highVisibility) << c.name;
            // The box is centred on x 25 and spans y 22..32, so it ends at the view's bottom edge.
            // Its width equals the label's boxWidth and lies between 10, exclusive, and 50, the
            // view's width.
            const QRectF box = view.lastDrawing()->labelBox;
            EXPECT_DOUBLE_EQ(box.center().x(), 25.0) << c.name;
            EXPECT_DOUBLE_EQ(box.top(), 22.0) << c.name;
            EXPECT_DOUBLE_EQ(box.height(), 10.0) << c.name;
            EXPECT_DOUBLE_EQ(box.width(), label->boxWidth) << c.name;
            EXPECT_GT(box.width(), 10.0) << c.name;
            EXPECT_LE(box.width(), 50.0) << c.name;
        } else {
            EXPECT_FALSE(label) << c.name;
        }
        // The icon is drawn whatever the label does.
        EXPECT_TRUE(view.lastDrawing()->iconDrawn) << c.name;

        // The marker text is computed only when the show setting is non-zero. Otherwise marker
        // stays a null QString, which the else branch checks with isNull.
        const QString marker = c.showFlightNo != 0
            ? kvPlaneMarkerManager::annotationLabelText(plane->row(), c.displayType)
            : QString();
        if (c.markerLabel)
            EXPECT_EQ(marker, QString::fromLatin1(c.markerLabel)) << c.name;
        else
            EXPECT_TRUE(marker.isNull()) << c.name;
    }
}

TEST_F(MapViewsTest, LongLabelsGetTheFullWidthBox)
{
    // Registration labels on. "G-AB" is short enough for a narrow box, while the long registration
    // would overflow 50 points.
    settings.setShowFlightNo(1);
    settings.setDisplayType(0);
    FeedRow shortRow = makeRow(QStringLiteral("4CA1D3"), QStringLiteral("B738"), 0);
    shortRow.planeReg = QStringLiteral("G-AB");
    FeedRow longRow = shortRow;
    longRow.planeReg = QStringLiteral("VERY-LONG-REGISTRATION");
    auto shortPlane = QUILPlane::create(shortRow);
    auto longPlane = QUILPlane::create(longRow);
    settle();

    // labelFor works from the aircraft and the current settings without any view. Both planes have
    // a 4+ character registration, so both get a label.
    const auto shortLabel = kvPlaneAnnotationView::labelFor(*shortPlane);
    const auto longLabel = kvPlaneAnnotationView::labelFor(*longPlane);
    ASSERT_TRUE(shortLabel && longLabel);
    EXPECT_LT(shortLabel->boxWidth, 50.0);
    EXPECT_DOUBLE_EQ(longLabel->boxWidth, 50.0);

    kvPlaneAnnotationView view(longPlane, QStringLiteral("PlanePinID"));
    // A new view already needs display, so backingImage draws here without setNeedsDisplay.
    const QImage &image = view.backingImage(2.0);
    // The long label's box takes the view's full width, x 0..50, in the same 22..32 band as every
    // label.
    EXPECT_EQ(view.lastDrawing()->labelBox, QRectF(0, 22, 50, 10));
    // The text stays inside the view: nothing is drawn beyond its 50 x 32 points.
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(50, 32));
    // The image is saved only for inspection; nothing reads it back.
    image.save(QDir(artifactsDir()).filePath(QStringLiteral("map-view-long-label.png")));
}

// requiresRedraw compares the aircraft's current heading step with the last drawn one; once a
// view has drawn, a new icon, colour or label also asks for a redraw.
TEST_F(MapViewsTest, RedrawIsRequiredWhenWhatTheMarkerShowsChanges)
{
    auto plane = makePlane(QStringLiteral("B738"), 90);
    kvPlaneAnnotationView view(plane, QStringLiteral("PlanePinID"));
    // The last drawn step starts at 0, so the plane's step of 90 differs before any drawing.
    EXPECT_TRUE(view.requiresRedraw()) << "step 90 against the initial 0";
    drawView(view);
    EXPECT_EQ(view.heading(), 90);
    EXPECT_FALSE(view.requiresRedraw());

    // 93 still rounds to step 90, so there is nothing to redraw. 96 rounds to 100, which differs.
    plane->setHeading(93);
    EXPECT_FALSE(view.requiresRedraw());
    plane->setHeading(96);
    EXPECT_TRUE(view.requiresRedraw());
    drawView(view);
    EXPECT_EQ(view.heading(), 100);
    EXPECT_FALSE(view.requiresRedraw());

    // Each change and its undo must each ask for a redraw. The drawing between them records the
    // new state, so the undo then differs from the last drawing again.
    const struct {
        const char *name;
        std::function<void()> change;
        std::function<void()> undo;
    } changes[] = {
        {"colour setting", [&] { settings.setPlaneColour(1); }, [&] { settings.setPlaneColour(0); }},
        {"scheduled data", [&] { plane->setDataType(1); }, [&] { plane->setDataType(0); }},
        {"aircraft type", [&] { plane->setPlaneType(QStringLiteral("A321")); },
         [&] { plane->setPlaneType(QStringLiteral("B738")); }},
        {"label switched on", [&] { settings.setShowFlightNo(1); }, [&] { settings.setShowFlightNo(0); }},
    };
    for (const auto &c : changes) {
        c.change();
        EXPECT_TRUE(view.requiresRedraw()) << c.name;
        drawView(view);
        EXPECT_FALSE(view.requiresRedraw()) << c.name;
        c.undo();
        EXPECT_TRUE(view.requiresRedraw()) << c.name << " undone";
        drawView(view);
    }

    // The label is switched on and drawn, so each label change below is compared against a drawn
    // label. The loop's first check confirms the drawing cleared the earlier request.
    settings.setShowFlightNo(1);
    drawView(view);
    // The order matters: the callsign change only shows because the display-type change just
    // before set display type 2, the callsign.
    const struct { const char *name; std::function<void()> change; } labelChanges[] = {
        {"registration", [&] { plane->setPlaneReg(QStringLiteral("EI-XYZ")); }},
        {"high visibility", [&] { settings.setShowFlightNo(2); }},
        {"display type", [&] { settings.setDisplayType(2); }},
        {"callsign shown", [&] { plane->setPlaneFlightNo(QStringLiteral("RYR99")); }},
    };
    for (const auto &c : labelChanges) {
        EXPECT_FALSE(view.requiresRedraw()) << c.name;
        c.change();
        EXPECT_TRUE(view.requiresRedraw()) << c.name;
        drawView(view);
    }
    // A change the marker does not show asks for nothing.
    plane->setSpeed(120);
    plane->setPlaneRoute(QStringLiteral("LHR-JFK"));
    EXPECT_FALSE(view.requiresRedraw());
}

TEST_F(MapViewsTest, NewAnnotationAndReuseAskForADrawing)
{
    auto first = makePlane(QStringLiteral("B738"), 90);
    auto second = makePlane(QStringLiteral("A321"), 180);
    // A new view needs display before its first drawing.
    kvPlaneAnnotationView view(first, QStringLiteral("PlanePinID"));
    EXPECT_TRUE(view.needsDisplay());
    drawView(view);
    EXPECT_FALSE(view.needsDisplay());
    // Swapping the annotation marks the view dirty. The next backingImage then draws exactly once,
    // raising drawCount by 1, and shows the A321 as the A320 icon at step 180.
    view.setAnnotation(second);
    EXPECT_TRUE(view.needsDisplay());
    const int before = view.drawCount();
    view.backingImage(2.0);
    EXPECT_EQ(view.drawCount(), before + 1);
    EXPECT_EQ(view.lastDrawing()->iconName, QStringLiteral("A320"));
    EXPECT_EQ(view.heading(), 180);
    // Reuse also marks the view dirty, so a view handed to a new object never shows the old
    // drawing.
    view.prepareForReuse();
    EXPECT_TRUE(view.needsDisplay());
}

// The platform-map screen hands out the map views: one class and one reuse identifier for each
// kind of map object, each with a callout offset 5 points down and a disclosure button; an
// aircraft view knows its map. A view that left with one object comes back, through its
// identifier, with the next object of its kind and shows that one. The user location gets no
// view of the screen's own.
TEST_F(MapViewsTest, TheScreenHandsOutOneViewClassPerKindAndReusesItByIdentifier)
{
    // The harness builds the platform-map screen at 390 x 844 points.
    mapscreen::AppleMapScreenHarness harness(QSize(390, 844));
    kvMapView &map = *harness.map();
    // Centres the map near the test aircraft with a one-degree span, so every object below lands
    // on screen.
    map.setRegion({{51.47, -0.45}, {1.0, 1.0}}, false);
    harness.settle();

    struct Kind {
        const char *name;
        std::shared_ptr<platform::MapAnnotation> first, next;
        QString identifier;
        QSizeF size;
        bool isPlane;
    };
    // Each kind has a first object and a next object of the same class. The next one later takes
    // the view the first one leaves. The seasonal rows use data type 99 and type "SLEI".
    const Kind kinds[] = {
        {"aircraft", makePlane(QStringLiteral("B738"), 45), makePlane(QStringLiteral("A388"), 200),
         QStringLiteral("PlanePinID"), QSizeF(50, 32), true},
        {"seasonal aircraft", KVSantaPlane::create(makeRow(QStringLiteral("SANTA1"), QStringLiteral("SLEI"), 30, 99)),
         KVSantaPlane::create(makeRow(QStringLiteral("SANTA2"), QStringLiteral("SLEI"), 300, 99)),
         QStringLiteral("SantaPlanePinID"), QSizeF(69, 69), true},
        {"airport", makeAirport(QStringLiteral("Heathrow"), 51.4775, -0.4614),
         makeAirport(QStringLiteral("Gatwick"), 51.15, -0.18), QStringLiteral("AirportPinID"), QSizeF(50, 32), false},
    };
    // Settling before adding lets the new aircraft get their coordinates and titles first.
    harness.settle();
    std::vector<std::shared_ptr<platform::MapAnnotation>> firsts, nexts;
    for (const Kind &kind : kinds) {
        firsts.push_back(kind.first);
        nexts.push_back(kind.next);
    }
    map.addAnnotations(firsts);

    std::vector<std::shared_ptr<platform::MapAnnotationView>> views;
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // viewForAnnotation returns the view the screen gave this object. The checks below compare
        // it against the kind's identifier, size and callout set-up.
        auto view = map.viewForAnnotation(kind.first);
        ASSERT_TRUE(view);
        views.push_back(view);
        EXPECT_EQ(view->reuseIdentifier(), kind.identifier);
        EXPECT_EQ(view->annotation(), kind.first);
        EXPECT_EQ(view->size(), kind.size);
        EXPECT_TRUE(view->canShowCallout());
        EXPECT_EQ(view->calloutOffset(), QPointF(0, 5));
        EXPECT_EQ(view->rightCalloutAccessory(), platform::MapAnnotationView::CalloutAccessory::DetailDisclosure);
        auto *planeView = dynamic_cast<kvPlaneAnnotationView *>(view.get());
        EXPECT_EQ(planeView != nullptr, kind.isPlane);
        if (planeView) {
            EXPECT_EQ(planeView->rootMapView(), &map);
        }
    }
    // The aircraft view is the plain aircraft class, not the seasonal subclass.
    EXPECT_TRUE(std::dynamic_pointer_cast<kvPlaneAnnotationView>(views[0]));
    EXPECT_FALSE(std::dynamic_pointer_cast<KVSantaPlaneAnnotationView>(views[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<KVSantaPlaneAnnotationView>(views[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<QUILAirportAnnotationView>(views[2]));
    // Asked directly for the user location, the screen returns no view.
    EXPECT_EQ(harness.screen->viewForAnnotation(map, map.userLocation()), nullptr);
    map.renderImage(2.0);
    // After a render, the aircraft at heading 45 is drawn at step 50, because halves round up.
    EXPECT_EQ(std::static_pointer_cast<kvPlaneAnnotationView>(views[0])->lastDrawing()->step, 50);

    // Removing the first objects returns their views for reuse. Adding the next objects must then
    // hand each kind's same view object back through its identifier.
    map.removeAnnotations(firsts);
    map.addAnnotations(nexts);
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].name);
        EXPECT_EQ(map.viewForAnnotation(kinds[i].next), views[i]) << "not reused";
        EXPECT_EQ(views[i]->annotation(), kinds[i].next);
        EXPECT_TRUE(views[i]->needsDisplay());
    }
    map.renderImage(2.0);
    // The reused aircraft view draws its new object: A388 gives the A380 icon, and heading 200 is
    // already a step.
    const auto &drawing = std::static_pointer_cast<kvPlaneAnnotationView>(views[0])->lastDrawing();
    EXPECT_EQ(drawing->iconName, QStringLiteral("A380"));
    EXPECT_EQ(drawing->step, 200);
    // Mapping the up vector (0, -1) through the seasonal image's transform gives x = sin 300°. So
    // the reused view turned to the new object's exact heading.
    EXPECT_NEAR(std::static_pointer_cast<KVSantaPlaneAnnotationView>(views[1])->imageView()->transform.map(QPointF(0, -1)).x(),
                std::sin(300 * M_PI / 180), 1e-9);
}

TEST_F(MapViewsTest, RootMapViewIsAWeakReference)
{
    // A fresh view has no map, and its file name and colour are null before any drawing.
    auto plane = makePlane(QStringLiteral("B738"), 45);
    kvPlaneAnnotationView view(plane, QStringLiteral("PlanePinID"));
    EXPECT_EQ(view.rootMapView(), nullptr);
    EXPECT_TRUE(view.fileName().isNull());
    EXPECT_TRUE(view.colour().isNull());
    {
        // The map lives only inside this block. cleanup runs before it is destroyed at the closing
        // brace.
        kvMapView map;
        view.setRootMapView(&map);
        EXPECT_EQ(view.rootMapView(), &map);
        map.cleanup();
    }
    EXPECT_EQ(view.rootMapView(), nullptr) << "the map view is gone; the view does not keep it";
}

TEST_F(MapViewsTest, AirportViewCentresItsImageOnWholePoints)
{
    auto airport = makeAirport(QStringLiteral("Heathrow"), 51.4775, -0.4614);
    // Airport views are 50 x 32 like aircraft views.
    QUILAirportAnnotationView view(airport, QStringLiteral("AirportPinID"));
    EXPECT_EQ(view.size(), QSizeF(50, 32));
    drawView(view);
    const QImage art = platform::BundleImages::imageNamed(QStringLiteral("airport.png"));
    ASSERT_FALSE(art.isNull());
    const QSizeF artSize = art.deviceIndependentSize();
    // The image is centred in the 50 x 32 view and its origin rounded down to whole points: x =
    // floor(25 - w/2), y = floor(16 - h/2).
    EXPECT_EQ(view.lastImageRect(), QRectF(QPointF(std::floor(25 - artSize.width() / 2), std::floor(16 - artSize.height() / 2)), artSize));
    // For the 22 x 22 point image, 25 - 11 = 14 and 16 - 11 = 5, so the origin is (14, 5).
    EXPECT_EQ(view.lastImageRect().topLeft(), QPointF(14, 5)); // the shipped 22 x 22 point image

    // Removing the annotation asks for a drawing, and that drawing leaves no image rect.
    view.setAnnotation(nullptr);
    EXPECT_TRUE(view.needsDisplay());
    drawView(view);
    EXPECT_TRUE(view.lastImageRect().isNull());
}

// The seasonal aircraft shows only its turned image, whatever the label settings say.
TEST_F(MapViewsTest, SantaViewShowsOnlyTheTurnedImage)
{
    // High-visibility labels by registration are switched on, which would label an aircraft view;
    // the seasonal view must still show no label.
    settings.setShowFlightNo(2);
    settings.setDisplayType(0);
    auto santa = KVSantaPlane::create(makeRow(QStringLiteral("SANTA1"), QStringLiteral("SLEI"), 90, 99));
    settle();
    // The seasonal view is 69 x 69, and its image view fills that frame.
    KVSantaPlaneAnnotationView view(santa, QStringLiteral("SantaPlanePinID"));
    EXPECT_EQ(view.size(), QSizeF(69, 69));
    ASSERT_NE(view.imageView(), nullptr);
    EXPECT_FALSE(view.imageView()->image.isNull());
    EXPECT_EQ(view.imageView()->frame, QRectF(0, 0, 69, 69));
    // Turned by 90 degrees at creation: up becomes right.
    const QPointF up = view.imageView()->transform.map(QPointF(0, -1));
    EXPECT_NEAR(up.x(), 1.0, 1e-9);
    EXPECT_NEAR(up.y(), 0.0, 1e-9);

    // The heading is not cut to a step: 37 degrees turns the image by 37 degrees at the next
    // drawing.
    santa->setHeading(37);
    EXPECT_TRUE(view.requiresRedraw());
    const QImage &image = view.backingImage(2.0);
    const QPointF turned = view.imageView()->transform.map(QPointF(0, -1));
    EXPECT_NEAR(turned.x(), std::sin(37 * M_PI / 180), 1e-9);
    EXPECT_NEAR(turned.y(), -std::cos(37 * M_PI / 180), 1e-9);
    // The seasonal view never fills lastDrawing or the step heading, so both stay at their initial
    // empty and 0 values.
    EXPECT_FALSE(view.lastDrawing()) << "no marker image and no label";
    EXPECT_EQ(view.heading(), 0);
    EXPECT_FALSE(image.isNull());
    // Saved only for inspection.
    image.save(QDir(artifactsDir()).filePath(QStringLiteral("map-view-santa.png")));
}

// Markers with labels on the screen's map, written for review: aircraft of several types and
// headings with labels in both looks, airports and the seasonal aircraft.
TEST_F(MapViewsTest, RendersLabelledMarkersOnTheMap)
{
    mapscreen::AppleMapScreenHarness harness(QSize(390, 844));
    kvMapView &map = *harness.map();
    // The region is wide enough for the 5 x 4 grid of aircraft below and both airports.
    map.setRegion({{51.2, -0.3}, {1.6, 1.2}}, false);
    harness.settle();

    const char *types[] = {"B738", "A321", "B744", "A388", "E190", "GLID", "C172", "DH8D", "ZZZZ", "B77W"};
    std::vector<std::shared_ptr<platform::MapAnnotation>> objects;
    std::vector<std::shared_ptr<QUILPlane>> planes;
    // This makes 20 aircraft cycling through 10 types, with hexes 4CA000..4CA019. The heading is
    // i*37 mod 360, so i = 10 gives 10. Every seventh aircraft (i = 0, 7, 14) has scheduled data
    // and draws in orange.
    for (int i = 0; i < 20; ++i) {
        FeedRow row = makeRow(QStringLiteral("4CA%1").arg(i, 3, 10, QLatin1Char('0')), QString::fromLatin1(types[i % 10]),
                              i * 37 % 360, i % 7 == 0 ? 1 : 0);
        // Grid placement: row i/4 steps latitude by 0.22 and column i%4 steps longitude by 0.3, so
        // no two aircraft overlap.
        row.lat = 50.7 + (i / 4) * 0.22;
        row.lon = -0.75 + (i % 4) * 0.3;
        // Registrations run "G-ABCD", "G-BBCD" and so on, which is long enough to be labelled.
        row.planeReg = QStringLiteral("G-%1").arg(QChar('A' + i)).append(QStringLiteral("BCD"));
        auto plane = QUILPlane::create(row);
        planes.push_back(plane);
        objects.push_back(plane);
    }
    auto santa = KVSantaPlane::create(makeRow(QStringLiteral("SANTA1"), QStringLiteral("SLEI"), 45, 99));
    harness.settle();
    objects.push_back(santa);
    objects.push_back(makeAirport(QStringLiteral("Heathrow"), 51.4775, -0.4614));
    objects.push_back(makeAirport(QStringLiteral("Gatwick"), 51.1481, -0.1903));

    // The first look is normal labels in red; the second is high-visibility labels in white.
    const struct { int show; int colour; const char *file; } looks[] = {
        {1, 0, "map-views-labels-normal.png"},
        {2, 3, "map-views-labels-high-visibility.png"},
    };
    for (const auto &look : looks) {
        settings.setShowFlightNo(look.show);
        settings.setPlaneColour(look.colour);
        // Removing and re-adding every object makes the screen fetch views again after the
        // settings change.
        map.removeAnnotations(objects);
        map.addAnnotations(objects);
        const QImage frame = map.renderImage(2.0);
        // At scale 2, the 390 x 844 point screen renders as 780 x 1688 pixels.
        EXPECT_EQ(frame.size(), QSize(780, 1688));
        for (const auto &plane : planes) {
            auto view = std::dynamic_pointer_cast<kvPlaneAnnotationView>(map.viewForAnnotation(plane));
            ASSERT_TRUE(view);
            ASSERT_TRUE(view->lastDrawing());
            EXPECT_TRUE(view->lastDrawing()->label) << look.file;
            EXPECT_EQ(view->lastDrawing()->label->highVisibility, look.show == 2);
            // The view sits centred on its aircraft.
            const QPointF at = map.convertCoordinateToPoint(plane->coordinate());
            EXPECT_NEAR(view->frame().center().x(), at.x(), 0.5);
            EXPECT_NEAR(view->frame().center().y(), at.y(), 0.5);
        }
        frame.save(QDir(artifactsDir()).filePath(QString::fromLatin1(look.file)));
    }
}

} // namespace
