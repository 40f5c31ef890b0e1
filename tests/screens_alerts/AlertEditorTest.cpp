// The alert editor through the screen: how it opens on an alert's area and what it sends.
#include "screens/alerts/AlertEditor.h"
#include "tests/screens_alerts/AlertScreensTestSupport.h"

#include "platform/map/MapCanvas.h"
#include "platform/map/MapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"

#include <gtest/gtest.h>

#include <QWheelEvent>

#include <cmath>

namespace {

using alerts::test::spinUntil;
using feedsim::Endpoint;
using feedsim::FaultSpec;
using feedsim::test::faultWith;

// Fixture for the editor tests: each test first stores an alert on the simulated service through
// the support base, then builds an editor on it with open and drives its main button.
class AlertEditorScreen : public alerts::test::AlertScreens
{
protected:
    void open(const AlertObject &alert)
    {
        // The editor is shown as the root rather than pushed over a list, so tests that open a
        // second editor first drop navigation and the window, as the loops below do.
        editor = new AlertEditor;
        editor->setContext(context);
        editor->setThisAlert(alert);
        show(editor);
    }
    void press() { QTest::mouseClick(editor->mainButton(), Qt::LeftButton); }
    // Returns once isSending turns false, that is after the service has answered; an ASSERT inside
    // a void helper only leaves the helper, so the calling test carries on after a timeout.
    void pressAndWait()
    {
        press();
        ASSERT_TRUE(spinUntil([&] { return !editor->isSending(); }));
    }

    // The service's alert of `type`/`value` as the list gives it, with the bounds replaced.
    AlertObject storedWith(const char *maxlat, const char *maxlon, const char *minlat, const char *minlon)
    {
        const QList<AlertObject> stored = storedAlerts();
        // On an empty list the failure is recorded but a default AlertObject is still returned, so
        // the caller runs on.
        EXPECT_FALSE(stored.isEmpty());
        AlertObject a = stored.isEmpty() ? AlertObject() : stored.first();
        // Bounds are set as the exact text passed, which lets callers hand in unrounded, partial
        // or non-numeric bounds such as "north".
        a.maxlat = QString::fromLatin1(maxlat);
        a.maxlon = QString::fromLatin1(maxlon);
        a.minlat = QString::fromLatin1(minlat);
        a.minlon = QString::fromLatin1(minlon);
        return a;
    }

    AlertEditor *editor = nullptr;
};

TEST_F(AlertEditorScreen, ALocationAlertOpensOnItsAreaAndSavesItWithItsIdentifier)
{
    addAlert("3", "7600", "52.0", "0.9", "51.0", "-1.1");
    const AlertObject alert = storedAlerts().first();
    open(alert);
    EXPECT_EQ(editor->title(), "Edit alert");
    EXPECT_EQ(editor->textField()->text(), "7600");
    EXPECT_EQ(editor->segmentedControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(platform::alpha(editor->mapView()), 1.0);
    const platform::CoordinateRegion region = editor->mapView()->region();
    EXPECT_NEAR(region.center.latitude, 51.5, 0.2);
    EXPECT_NEAR(region.center.longitude, -0.1, 0.2);
    screenshot(QStringLiteral("screens_alerts_editor.png"));

    editor->textField()->setText(QStringLiteral(" 7601 "));
    press();
    EXPECT_EQ(editor->HUD()->labelText(), "Changing alert...");
    ASSERT_TRUE(spinUntil([&] { return !editor->isSending(); }));
    EXPECT_EQ(editor->HUD()->labelText(), "Changed alert...");
    const AlertObject stored = storedAlerts().first();
    EXPECT_EQ(stored.alertid, alert.alertid);
    EXPECT_EQ(stored.typeCode(), 3);
    EXPECT_EQ(stored.alertvalue, "7601");
    EXPECT_FALSE(stored.isAnywhere());
    // Loose tolerances, since the editor sends the region its map shows, which may differ from the
    // typed bounds after fitting.
    EXPECT_NEAR(stored.maxlat.toDouble(), 52.0, 0.3);
    EXPECT_NEAR(stored.minlat.toDouble(), 51.0, 0.3);
}

// The edges of a region as north, south, east, west.
struct Edges {
    double north, south, east, west;
};
// For example, centre latitude 51.5 with latitudeDelta 1.0 gives north 52.0 and south 51.0.
Edges edgesOf(const platform::CoordinateRegion &r)
{
    return {r.center.latitude + r.span.latitudeDelta / 2, r.center.latitude - r.span.latitudeDelta / 2,
            r.center.longitude + r.span.longitudeDelta / 2, r.center.longitude - r.span.longitudeDelta / 2};
}

// The editor's map shows the stored area as tightly as its shape allows around the area's
// centre, at phone size, at tablet size and after the window is resized, as long as the user has
// not moved the map.
TEST_F(AlertEditorScreen, TheMapShowsTheStoredAreaAtEverySize)
{
    const struct {
        const char *name;
        // Ordered north, east, south, west to match storedWith's maxlat, maxlon, minlat, minlon
        // parameters.
        const char *north, *east, *south, *west;
    } areas[] = {
        {"wide (Scandinavia)", "71.0", "31.0", "55.0", "4.0"},
        {"tall (Chile)", "-17.5", "-66.0", "-55.9", "-75.7"},
        {"small (London)", "51.7", "0.3", "51.3", "-0.5"},
        {"wider than the map (Sahel)", "20.0", "60.0", "10.0", "-20.0"},
    };
    addAlert("3", "7700", "71.0", "31.0", "55.0", "4.0");
    for (const auto &area : areas) {
        SCOPED_TRACE(area.name);
        const AlertObject alert = storedWith(area.north, area.east, area.south, area.west);
        open(alert);
        // The phone size comes back after the larger ones, so a fit that only grows and never
        // shrinks would fail the last pass.
        const QSize sizes[] = {platform::Window::kPhoneSize, platform::Window::kTabletSize, {900, 600},
                               platform::Window::kPhoneSize};
        for (const QSize size : sizes) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
            window->resize(size);
            // Layout is done once the map's width reaches the window width less 20; reading the
            // region before that would test the previous size.
            ASSERT_TRUE(spinUntil([&] { return editor->mapView()->width() == size.width() - 20; }));
            QCoreApplication::processEvents();
            platform::MapView *map = editor->mapView();
            const Edges shown = edgesOf(map->region());
            const double north = alert.maxlat.toDouble(), south = alert.minlat.toDouble();
            const double east = alert.maxlon.toDouble(), west = alert.minlon.toDouble();
            // One percent of the area's height or width is allowed for rounding of the region at
            // each edge.
            const double slack = 0.01 * (north - south);
            EXPECT_GE(shown.north, north - slack);
            EXPECT_LE(shown.south, south + slack);
            EXPECT_GE(shown.east, east - 0.01 * (east - west));
            EXPECT_LE(shown.west, west + 0.01 * (east - west));
            // No more than that: the map keeps the area's centre in its middle, so it shows the area
            // as tightly as a map of its present size can around that centre.
            const platform::CoordinateRegion tight =
                map->regionThatFits({{(north + south) / 2, (east + west) / 2}, {north - south, east - west}});
            EXPECT_NEAR(map->region().span.latitudeDelta, tight.span.latitudeDelta, 0.01 * tight.span.latitudeDelta);
            EXPECT_NEAR(map->region().span.longitudeDelta, tight.span.longitudeDelta,
                        0.01 * tight.span.longitudeDelta);
        }
        // Tears down this editor's window before the next area opens a new editor.
        window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
    }
}

// Once the user has moved the map, a resize keeps the user's place: the form sends what the user
// chose, not the stored area again.
TEST_F(AlertEditorScreen, AMapTheUserZoomedKeepsItsZoomOnResize)
{
    addAlert("3", "7700", "71.0", "31.0", "55.0", "4.0");
    open(storedAlerts().first());
    platform::MapView *map = editor->mapView();
    platform::MapCanvas *canvas = map->canvas();
    // Lets the initial fit finish so that before holds the settled zoom, not a value from midway
    // through the animation.
    canvas->finishAnimation();
    const double before = map->zoomScale();
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    // An angle delta of 240 is two wheel notches upward, which must zoom in by more than a factor
    // of 1.5.
    QWheelEvent wheel(middle, canvas->mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    canvas->finishAnimation();
    const double zoomed = map->zoomScale();
    ASSERT_GT(zoomed, before * 1.5);
    window->resize(platform::Window::kTabletSize);
    ASSERT_TRUE(spinUntil([&] { return map->width() == platform::Window::kTabletSize.width() - 20; }));
    QCoreApplication::processEvents();
    // Exactly the same zoom after the resize, so the editor does not refit the stored area once
    // the user has moved the map.
    EXPECT_DOUBLE_EQ(map->zoomScale(), zoomed);
}

TEST_F(AlertEditorScreen, AnAnywhereAlertOpensDimmedAndSavesTheAnywhereBounds)
{
    addAlert("5", "BAW", "52.0", "0.9", "51.0", "-1.1");
    const AlertObject cases[] = {
        storedWith("180.000000", "180.000000", "-180.000000", "-180.000000"),
        storedWith("52", "0.9", "-180", "-1.1"),     // one anywhere bound is enough
        storedWith("north", "0.9", "51.0", "-1.1"), // a bound that is not a number
    };
    // Each case stands for an anywhere alert: all four bounds at their anywhere values, just one
    // of them, or a bound that does not parse as a number.
    for (const AlertObject &alert : cases) {
        SCOPED_TRACE(alert.maxlat.toStdString() + " " + alert.minlat.toStdString());
        // The service's alert back to an area, so saving must change it.
        ASSERT_EQ(send(feedsim::test::kEditAlert, {{"alertid", alert.alertid.toStdString()},
                                                  {"maxlat", "52.0"}, {"maxlon", "0.9"}, {"minlat", "51.0"},
                                                  {"minlon", "-1.1"}, {"alertdata", "BAW"},
                                                  {"token", feedsim::test::kOwner}}),
                  "1");
        ASSERT_FALSE(storedAlerts().first().isAnywhere());
        open(alert);
        // Segment 0 is the anywhere choice: the map is dimmed to half opacity and lets mouse
        // events pass through.
        EXPECT_EQ(editor->segmentedControl()->selectedSegmentIndex(), 0);
        EXPECT_EQ(platform::alpha(editor->mapView()), 0.5);
        EXPECT_TRUE(editor->mapView()->testAttribute(Qt::WA_TransparentForMouseEvents));
        pressAndWait();
        EXPECT_EQ(editor->HUD()->labelText(), "Changed alert...");
        EXPECT_TRUE(storedAlerts().first().isAnywhere());
        EXPECT_EQ(storedAlerts().first().maxlat.toDouble(), 180.0);
        window->setRootViewController(nullptr);
        navigation.reset();
    }
}

// The first half is refused locally with an Error alert and no request; the second half is a
// delayed 500 answer, during which the button stays disabled.
TEST_F(AlertEditorScreen, AnEmptyValueIsRefusedAndARefusalKeepsTheScreen)
{
    addAlert("0", "G-ABCD");
    open(storedAlerts().first());
    server->clearRecentRequests();
    editor->textField()->setText(QString());
    press();
    QPointer<platform::AlertView> alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    alert->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(spinUntil([&] { return alert.isNull(); }));
    EXPECT_EQ(requestsTo(feedsim::test::kEditAlert), 0);

    server->setFault(Endpoint::EditAlert, faultWith([](FaultSpec &s) {
        s.status = 500;
        s.delayMs = 200;
    }));
    editor->textField()->setText(QStringLiteral("g-abce"));
    press();
    EXPECT_FALSE(editor->mainButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !editor->isSending(); }));
    EXPECT_EQ(editor->HUD()->labelText(), "Failed to add, please try again");
    EXPECT_TRUE(editor->mainButton()->isEnabled());
    // Typed in lower case, the field holds capitals, and a failure leaves the text and the editor
    // in place for another try.
    EXPECT_EQ(editor->textField()->text(), "G-ABCE"); // the field types capitals
    EXPECT_EQ(navigation->topViewController(), editor);
}

TEST_F(AlertEditorScreen, AClosedEditorIsNotToldTheOutcome)
{
    addAlert("0", "G-ABCD");
    open(storedAlerts().first());
    server->setFault(Endpoint::EditAlert, faultWith([](FaultSpec &s) { s.delayMs = 300; }));
    editor->textField()->setText(QStringLiteral("G-ABCE"));
    press();
    // Closing the editor's window while the delayed request is still running; the service still
    // applies the change.
    window->setRootViewController(nullptr);
    navigation.reset();
    ASSERT_TRUE(spinUntil([&] { return storedAlerts().first().alertvalue == "G-ABCE"; }));
    // Waits for the delayed answer to land after the editor is gone; the test passes when nothing
    // fails during that wait.
    spinUntil([] { return false; }, 300);
}

} // namespace
