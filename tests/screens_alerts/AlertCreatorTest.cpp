// The alert creator through the screen: what it sends for each kind and area, what it refuses,
// and how it behaves around the request.
#include "screens/alerts/AlertCreator.h"
#include "screens/alerts/AlertEditor.h"
#include "screens/alerts/AlertTableView.h"
#include "tests/screens_alerts/AlertScreensTestSupport.h"

#include "platform/map/MapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

using alerts::test::spinUntil;
using feedsim::Endpoint;
using feedsim::FaultSpec;
using feedsim::test::faultWith;

class AlertCreatorScreen : public alerts::test::AlertScreens
{
protected:
    // The list at the root and the creator pushed over it.
    void open(bool staticType = false)
    {
        list = new AlertTableView;
        list->setContext(context);
        show(list);
        creator = new AlertCreator;
        creator->setContext(context);
        creator->setStaticType(staticType);
        if (staticType) {
            creator->setReg(QStringLiteral("G-EUPT"));
            creator->setFlightnumber(QStringLiteral("BA123"));
            creator->setAdshex(QStringLiteral("400a0b"));
        }
        navigation->pushViewController(creator, false);
        ASSERT_TRUE(spinUntil([&] { return creator->view()->isVisible(); }));
    }

    void press() { QTest::mouseClick(creator->mainButton(), Qt::LeftButton); }

    // Presses the button and waits for the service's answer and the overlay to go (it blocks
    // presses while shown).
    void pressAndWait()
    {
        press();
        ASSERT_TRUE(spinUntil([&] { return !creator->isSending(); }));
    }
    void waitForOverlay() { ASSERT_TRUE(spinUntil([&] { return creator->HUD() == nullptr; })); }

    // The alert the service made last.
    AlertObject lastStored()
    {
        const QList<AlertObject> stored = storedAlerts();
        return stored.isEmpty() ? AlertObject() : stored.last();
    }

    AlertTableView *list = nullptr;
    AlertCreator *creator = nullptr;
};

TEST_F(AlertCreatorScreen, FreeTextSendsTheKindOfItsSegmentAndTheCheckedValue)
{
    const struct {
        int segment;
        const char *typed;
        int type;
        const char *value;
    } cases[] = {
        {3, "g-abcd", 0, "G-ABCD"}, {0, "7700", 3, "7700"}, {2, " baw ", 5, "BAW"}, {1, "b74", 4, "B74"},
        {-1, "7500", 3, "7500"}, // no kind chosen: the first
    };
    open();
    EXPECT_EQ(creator->title(), "Create alert");
    EXPECT_EQ(creator->segmentedControlPlane()->titleForSegmentAtIndex(3), "Reg");
    // The service refuses every create after storing it, so the creator stays for the next case.
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        creator->segmentedControlPlane()->setSelectedSegmentIndex(c.segment);
        creator->textField()->setText(QString::fromLatin1(c.typed));
        pressAndWait();
        ASSERT_EQ(storedAlerts().size(), ++made);
        const AlertObject stored = lastStored();
        EXPECT_EQ(stored.typeCode(), c.type);
        EXPECT_EQ(stored.alertvalue, c.value);
        EXPECT_EQ(stored.maxlat.toDouble(), 180.0);
        EXPECT_EQ(stored.minlat.toDouble(), -180.0);
        EXPECT_EQ(stored.maxlon.toDouble(), 180.0);
        EXPECT_EQ(stored.minlon.toDouble(), -180.0);
        EXPECT_GE(creator->segmentedControlPlane()->selectedSegmentIndex(), 0);
        EXPECT_EQ(creator->HUD()->labelText(), "Added alert...");
        // Back on the creator for the next case.
        ASSERT_TRUE(spinUntil([&] { return navigation->topViewController() == list; }));
        creator = new AlertCreator;
        creator->setContext(context);
        navigation->pushViewController(creator, false);
        ASSERT_TRUE(spinUntil([&] { return creator->view()->isVisible(); }));
    }
}

TEST_F(AlertCreatorScreen, TheExplanationFollowsTheKind)
{
    open();
    creator->segmentedControlPlane()->setSelectedSegmentIndex(2);
    creator->segmentedControlPlaneIndexChanged();
    EXPECT_TRUE(creator->textFieldDesc()->text().startsWith("Enter part or full airline code"));
    creator->segmentedControlPlane()->setSelectedSegmentIndex(3);
    creator->segmentedControlPlaneIndexChanged();
    EXPECT_EQ(creator->textFieldDesc()->text(), "Enter the full plane registration for alerts (e.g. G-VSUN)");
    creator->textField()->setText(QStringLiteral("G-ABCD"));
    screenshot(QStringLiteral("screens_alerts_creator_free_text.png"));
}

TEST_F(AlertCreatorScreen, StaticTypeSendsTheAircraftsOwnIdentifiers)
{
    open(true);
    EXPECT_TRUE(creator->textField()->isHidden());
    ASSERT_EQ(creator->segmentedControlPlane()->numberOfSegments(), 3);
    EXPECT_EQ(creator->segmentedControlPlane()->titleForSegmentAtIndex(0), "G-EUPT");
    screenshot(QStringLiteral("screens_alerts_creator_static.png"));
    const struct {
        int segment;
        int type;
        const char *value;
    } cases[] = {{0, 0, "G-EUPT"}, {1, 1, "BA123"}, {2, 2, "400A0B"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        creator->segmentedControlPlane()->setSelectedSegmentIndex(c.segment);
        // The service refuses (after storing), so the creator stays for the next case.
        server->setFault(Endpoint::NewAlert, faultWith([](FaultSpec &s) { s.badRows = true; }));
        pressAndWait();
        const AlertObject stored = lastStored();
        EXPECT_EQ(stored.typeCode(), c.type);
        EXPECT_EQ(stored.alertvalue, c.value);
        EXPECT_EQ(creator->HUD()->labelText(), "Failed to add, please try again");
        waitForOverlay();
    }
}

// For an aircraft there is no text field: its explanation moves up into the field's place and
// keeps its bottom, so that its three lines show whole.
TEST_F(AlertCreatorScreen, ForAnAircraftTheExplanationTakesTheHiddenFieldsPlace)
{
    open(true);
    platform::Label *aircraftText = creator->textFieldDesc();
    const QRect aircraftFrame = aircraftText->geometry();
    EXPECT_TRUE(aircraftText->text().startsWith("Select one of the options above"));
    EXPECT_FALSE(aircraftText->isTruncated()) << aircraftFrame.height();

    // The free-text creator over it, for the place the explanation has under the text field.
    auto *freeText = new AlertCreator;
    freeText->setContext(context);
    navigation->pushViewController(freeText, false);
    ASSERT_TRUE(spinUntil([&] { return freeText->view()->isVisible(); }));
    const QRect freeFrame = freeText->textFieldDesc()->geometry();
    EXPECT_EQ(aircraftFrame.top(), freeFrame.top() - 20);
    EXPECT_EQ(aircraftFrame.bottom(), freeFrame.bottom());
    EXPECT_EQ(aircraftFrame.left(), freeFrame.left());
    EXPECT_EQ(aircraftFrame.width(), freeFrame.width());
    // Below the kind segments in both, over the field in the aircraft's.
    EXPECT_GT(aircraftFrame.top(), creator->segmentedControlPlane()->geometry().bottom());
    EXPECT_LT(aircraftFrame.top(), freeText->textField()->geometry().bottom());
}

TEST_F(AlertCreatorScreen, LocationSendsTheMapsAreaAndAnywhereDimsTheMap)
{
    open();
    EXPECT_EQ(platform::alpha(creator->mapView()), 0.5);
    creator->segmentedControl()->setSelectedSegmentIndex(1);
    creator->segmentedControlIndexChanged();
    EXPECT_EQ(platform::alpha(creator->mapView()), 1.0);
    EXPECT_FALSE(creator->mapView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    creator->mapView()->setRegion({{51.5, -0.1}, {1.0, 2.0}}, false);
    const platform::CoordinateRegion shown = creator->mapView()->region();
    creator->textField()->setText(QStringLiteral("7700"));
    pressAndWait();
    const AlertObject stored = lastStored();
    // Sent with six decimals.
    EXPECT_NEAR(stored.maxlat.toDouble(), shown.center.latitude + shown.span.latitudeDelta / 2, 1e-6);
    EXPECT_NEAR(stored.minlat.toDouble(), shown.center.latitude - shown.span.latitudeDelta / 2, 1e-6);
    EXPECT_NEAR(stored.maxlon.toDouble(), shown.center.longitude + shown.span.longitudeDelta / 2, 1e-6);
    EXPECT_NEAR(stored.minlon.toDouble(), shown.center.longitude - shown.span.longitudeDelta / 2, 1e-6);
    EXPECT_NEAR(stored.maxlat.toDouble(), 52.0, 0.5);
    EXPECT_NEAR(stored.minlat.toDouble(), 51.0, 0.5);
}

TEST_F(AlertCreatorScreen, ValuesThatCannotBeSentShowTheErrorAndSendNothing)
{
    const struct {
        int segment;
        const char *typed;
        const char *message;
    } cases[] = {
        {3, "   ", "Cannot create an alert with no content, please fill in the text field with some data."},
        {0, "7788", "A squawk is one to four digits from 0 to 7."},
        {0, "77001", "A squawk is one to four digits from 0 to 7."},
    };
    open();
    server->clearRecentRequests();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        creator->segmentedControlPlane()->setSelectedSegmentIndex(c.segment);
        creator->textField()->setText(QString::fromLatin1(c.typed));
        press();
        QPointer<platform::AlertView> alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Error");
        EXPECT_EQ(alert->message(), c.message);
        alert->dismissWithClickedButtonIndex(0, false);
        ASSERT_TRUE(spinUntil([&] { return alert.isNull(); }));
    }
    EXPECT_EQ(requestsTo(feedsim::test::kNewAlert), 0);
    EXPECT_TRUE(creator->mainButton()->isEnabled());
}

TEST_F(AlertCreatorScreen, ThePressIsDisabledWhileTheRequestRunsAndAFailureLetsTheUserTryAgain)
{
    open();
    creator->textField()->setText(QStringLiteral("7700"));
    for (const auto &c : alerts::test::requestFailures(false)) {
        SCOPED_TRACE(c.name);
        server->clearRecentRequests();
        FaultSpec fault = faultWith(c.fault);
        fault.delayMs = 300;
        server->setFault(Endpoint::NewAlert, fault);
        press();
        EXPECT_FALSE(creator->mainButton()->isEnabled());
        ASSERT_TRUE(creator->HUD());
        EXPECT_EQ(creator->HUD()->labelText(), "Adding alert...");
        creator->createAlert(); // a second press by any way sends nothing
        ASSERT_TRUE(spinUntil([&] { return !creator->isSending(); }));
        EXPECT_EQ(requestsTo(feedsim::test::kNewAlert), 1);
        EXPECT_EQ(creator->HUD()->labelText(), "Failed to add, please try again");
        EXPECT_TRUE(creator->mainButton()->isEnabled());
        waitForOverlay();
        EXPECT_EQ(navigation->topViewController(), creator);
        EXPECT_EQ(creator->textField()->text(), "7700");
    }
}

TEST_F(AlertCreatorScreen, AfterYesItPopsBackToTheListWhichFetchesAgain)
{
    open();
    creator->textField()->setText(QStringLiteral("7700"));
    pressAndWait();
    EXPECT_EQ(creator->HUD()->labelText(), "Added alert...");
    EXPECT_FALSE(creator->mainButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return navigation->topViewController() == list; }));
    ASSERT_TRUE(spinUntil([&] { return list->tableArray().size() == 1; }));
}

TEST_F(AlertCreatorScreen, AfterYesOnlyTheCreatorItselfIsEverPopped)
{
    open();
    creator->textField()->setText(QStringLiteral("7700"));
    pressAndWait();
    // Another screen above the creator: the delayed pop must not take it.
    auto *above = new AlertTableView;
    above->setContext(context);
    navigation->pushViewController(above, false);
    spinUntil([] { return false; }, 1500);
    EXPECT_EQ(navigation->topViewController(), above);
    EXPECT_EQ(navigation->viewControllers().size(), 3);
}

TEST_F(AlertCreatorScreen, ALeftCreatorIsNeverTouchedAfterYes)
{
    open();
    creator->textField()->setText(QStringLiteral("7700"));
    server->setFault(Endpoint::NewAlert, faultWith([](FaultSpec &s) { s.delayMs = 300; }));
    press();
    QPointer<AlertCreator> left = creator;
    navigation->popViewController(false); // the user went back at once
    spinUntil([&] { return left.isNull(); }, 500);
    ASSERT_TRUE(spinUntil([&] { return storedAlerts().size() == 1; })); // the request went on
    spinUntil([] { return false; }, 1500);
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
}

TEST_F(AlertCreatorScreen, AnAlertOnAnAircraftOfTheWorldBringsItsPush)
{
    // An aircraft with a registration, as the detail screen would hand it over.
    const auto snap = server->snapshot();
    const auto row = std::find_if(snap->rows.begin(), snap->rows.end(), [](const feedsim::Row &r) {
        return r.leg->airframe->reg != "z.NO-REG";
    });
    ASSERT_NE(row, snap->rows.end());
    list = new AlertTableView;
    list->setContext(context);
    show(list);
    creator = new AlertCreator;
    creator->setContext(context);
    creator->setStaticType(true);
    creator->setReg(QString::fromStdString(row->leg->airframe->reg));
    creator->setAdshex(QString::fromStdString(row->leg->airframe->hexText));
    navigation->pushViewController(creator, false);
    creator->segmentedControlPlane()->setSelectedSegmentIndex(0);
    pressAndWait();
    EXPECT_EQ(creator->HUD()->labelText(), "Added alert...");

    ASSERT_GE(server->matchAlertsNow(), 1u);
    const QJsonArray payloads = poll(feedsim::test::kOwner);
    ASSERT_FALSE(payloads.isEmpty());
    const QJsonObject custom = payloads.first().toObject().value(QStringLiteral("custom")).toObject();
    EXPECT_EQ(custom.value(QStringLiteral("adshex")).toString().toUpper(),
              QString::fromStdString(row->leg->airframe->hexText));
}

// An area whose edge lies on or past the antimeridian is an area, not "anywhere": it is sent
// as the map shows it, listed and edited as location specific, and matched only inside.
struct AreaCase {
    const char *name;
    platform::CoordinateRegion region;
};

class AlertAreaEndToEnd : public AlertCreatorScreen, public ::testing::WithParamInterface<AreaCase>
{
protected:
    feedsim::ServerOptions options() const override
    {
        feedsim::ServerOptions o = AlertCreatorScreen::options();
        o.aircraft = 3000;
        return o;
    }

    // Whether the point lies in the area of the four bounds, an east edge beyond 180 or a west
    // edge below -180 wrapping round to the other side.
    static bool inside(const AlertObject &a, double lat, double lon)
    {
        if (lat > a.maxlat.toDouble() || lat < a.minlat.toDouble())
            return false;
        const double west = a.minlon.toDouble();
        const double east = a.maxlon.toDouble();
        if (east - west >= 360.0)
            return true;
        for (double shifted : {lon - 360.0, lon, lon + 360.0}) {
            if (shifted >= west && shifted <= east)
                return true;
        }
        return false;
    }
};

TEST_P(AlertAreaEndToEnd, IsCreatedListedEditedAndMatchedAsAnArea)
{
    const AreaCase &c = GetParam();
    open();
    // Created: "Type" with the first letter of a type, over the map's area.
    creator->segmentedControlPlane()->setSelectedSegmentIndex(1);
    creator->segmentedControl()->setSelectedSegmentIndex(1);
    creator->segmentedControlIndexChanged();
    creator->mapView()->setRegion(c.region, false);
    const platform::CoordinateRegion shown = creator->mapView()->region();
    const auto snap = server->snapshot();
    ASSERT_FALSE(snap->rows.empty());
    const std::string value = snap->rows.front().leg->airframe->type.substr(0, 1);
    creator->textField()->setText(QString::fromStdString(value));
    pressAndWait();
    EXPECT_EQ(creator->HUD()->labelText(), "Added alert...");
    const AlertObject stored = lastStored();
    EXPECT_EQ(stored.typeCode(), 4);
    EXPECT_FALSE(stored.isAnywhere());
    EXPECT_LE(stored.maxlat.toDouble(), 90.0);
    EXPECT_GE(stored.minlat.toDouble(), -90.0);
    // The longitudes as the map shows them, centred on its centre, not cut at the meridian.
    const double centerLon = std::remainder(shown.center.longitude, 360.0);
    const double lonSpan = std::min(shown.span.longitudeDelta, 360.0);
    EXPECT_NEAR(stored.maxlon.toDouble(), centerLon + lonSpan / 2, 1e-5);
    EXPECT_NEAR(stored.minlon.toDouble(), centerLon - lonSpan / 2, 1e-5);

    // Listed: back on the list, which fetches again, as a location-specific alert.
    ASSERT_TRUE(spinUntil([&] { return navigation->topViewController() == list; }));
    ASSERT_TRUE(spinUntil([&] { return list->tableArray().size() == 1; }));
    platform::TableViewCell *cell = list->tableViewGlobal()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->detailTextLabel()->text(), "Aircraft Type alert - location specific");

    // Matched: exactly the aircraft of that type inside the area, not those of the whole world.
    size_t expected = 0;
    size_t worldwide = 0;
    for (const feedsim::Row &r : snap->rows) {
        if (r.leg->airframe->type.rfind(value, 0) != 0)
            continue;
        ++worldwide;
        expected += inside(stored, r.state.lat, r.state.lon) ? 1 : 0;
    }
    EXPECT_LT(expected, worldwide);
    ASSERT_TRUE(registerDevice(feedsim::test::kOwner) == "1");
    EXPECT_EQ(server->matchAlertsNow(), expected);

    // Edited: the editor opens on the area and saves it back as an area of the same place.
    auto *editor = new AlertEditor;
    editor->setContext(context);
    editor->setThisAlert(stored);
    navigation->pushViewController(editor, false);
    ASSERT_TRUE(spinUntil([&] { return editor->view()->isVisible(); }));
    EXPECT_EQ(editor->segmentedControl()->selectedSegmentIndex(), 1);
    const platform::CoordinateRegion edited = editor->mapView()->region();
    EXPECT_NEAR(std::remainder(edited.center.longitude - centerLon, 360.0), 0.0, 0.5);
    EXPECT_NEAR(edited.center.latitude, (stored.maxlat.toDouble() + stored.minlat.toDouble()) / 2, 0.5);
    QTest::mouseClick(editor->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !editor->isSending(); }));
    EXPECT_EQ(editor->HUD()->labelText(), "Changed alert...");
    const AlertObject saved = lastStored();
    EXPECT_EQ(saved.alertid, stored.alertid);
    EXPECT_FALSE(saved.isAnywhere());
    // The same place (the map may round the span up to its own zoom steps).
    const auto middle = [](const AlertObject &a) { return (a.maxlon.toDouble() + a.minlon.toDouble()) / 2; };
    EXPECT_NEAR(middle(saved), middle(stored), 0.5);
    EXPECT_GE(saved.maxlon.toDouble() - saved.minlon.toDouble(),
              0.99 * (stored.maxlon.toDouble() - stored.minlon.toDouble()));
}

const AreaCase kAreaCases[] = {
    {"acrossTheAntimeridian", {{-17.0, 179.0}, {20.0, 20.0}}},
    {"wholeWorld", {{0.0, 0.0}, {120.0, 360.0}}},
};

INSTANTIATE_TEST_SUITE_P(Areas, AlertAreaEndToEnd, ::testing::ValuesIn(kAreaCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The dimmed map over a screen that was red: what reaches the window on screen (its backing store,
// not a fresh render of the widgets) must be the map drawn at half opacity over the form, with
// nothing of the screen below showing through it.
TEST_F(AlertCreatorScreen, TheDimmedMapDrawsOverWhatWasOnScreenBefore)
{
    list = new AlertTableView;
    list->setContext(context);
    show(list);
    auto *cover = new QWidget(list->view());
    QPalette red = cover->palette();
    red.setColor(QPalette::Window, Qt::red);
    cover->setPalette(red);
    cover->setAutoFillBackground(true);
    cover->setGeometry(list->view()->rect());
    cover->show();
    const auto onScreen = [&] { return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage(); };
    ASSERT_TRUE(spinUntil(
        [&] { return onScreen().pixelColor(window->width() / 2, window->height() / 2) == QColor(Qt::red); }));

    creator = new AlertCreator;
    creator->setContext(context);
    navigation->pushViewController(creator, false);
    ASSERT_TRUE(spinUntil([&] { return creator->view()->isVisible(); }));
    ASSERT_EQ(platform::alpha(creator->mapView()), 0.5);
    const QRect map(creator->mapView()->mapTo(window.get(), QPoint(0, 0)), creator->mapView()->size());
    // Reddish: red well above both green and blue. Neither the map's land, water and borders nor
    // the form's grey background is.
    const auto reddish = [&](const QImage &shot) {
        int count = 0;
        for (int y = map.top(); y <= map.bottom(); ++y)
            for (int x = map.left(); x <= map.right(); ++x) {
                const QColor c =
                    shot.pixelColor(x * shot.width() / window->width(), y * shot.height() / window->height());
                count += c.red() - std::max(c.green(), c.blue()) > 60 ? 1 : 0;
            }
        return count;
    };
    QImage shot;
    spinUntil([&] { return reddish(shot = onScreen()) == 0; }, 3000);
    EXPECT_EQ(reddish(shot), 0) << "of " << map.width() * map.height() << " map pixels";
    EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath("screens_alerts_creator_dimmed_map.png")));
}

} // namespace
