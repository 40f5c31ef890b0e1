// The alert editor through the screen: how it opens on an alert's area and what it sends.
#include "screens/alerts/AlertEditor.h"
#include "tests/screens_alerts/AlertScreensTestSupport.h"

#include "platform/map/MapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"

#include <gtest/gtest.h>

namespace {

using alerts::test::spinUntil;
using feedsim::Endpoint;
using feedsim::FaultSpec;
using feedsim::test::faultWith;

class AlertEditorScreen : public alerts::test::AlertScreens
{
protected:
    void open(const AlertObject &alert)
    {
        editor = new AlertEditor;
        editor->setContext(context);
        editor->setThisAlert(alert);
        show(editor);
    }
    void press() { QTest::mouseClick(editor->mainButton(), Qt::LeftButton); }
    void pressAndWait()
    {
        press();
        ASSERT_TRUE(spinUntil([&] { return !editor->isSending(); }, 4000));
    }

    // The service's alert of `type`/`value` as the list gives it, with the bounds replaced.
    AlertObject storedWith(const char *maxlat, const char *maxlon, const char *minlat, const char *minlon)
    {
        const QList<AlertObject> stored = storedAlerts();
        EXPECT_FALSE(stored.isEmpty());
        AlertObject a = stored.isEmpty() ? AlertObject() : stored.first();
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
    ASSERT_TRUE(spinUntil([&] { return !editor->isSending(); }, 4000));
    EXPECT_EQ(editor->HUD()->labelText(), "Changed alert...");
    const AlertObject stored = storedAlerts().first();
    EXPECT_EQ(stored.alertid, alert.alertid);
    EXPECT_EQ(stored.typeCode(), 3);
    EXPECT_EQ(stored.alertvalue, "7601");
    EXPECT_FALSE(stored.isAnywhere());
    EXPECT_NEAR(stored.maxlat.toDouble(), 52.0, 0.3);
    EXPECT_NEAR(stored.minlat.toDouble(), 51.0, 0.3);
}

TEST_F(AlertEditorScreen, AnAnywhereAlertOpensDimmedAndSavesTheAnywhereBounds)
{
    addAlert("5", "BAW", "52.0", "0.9", "51.0", "-1.1");
    const AlertObject cases[] = {
        storedWith("180.000000", "180.000000", "-180.000000", "-180.000000"),
        storedWith("52", "0.9", "-180", "-1.1"),     // one anywhere bound is enough
        storedWith("north", "0.9", "51.0", "-1.1"), // a bound that is not a number
    };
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
    ASSERT_TRUE(spinUntil([&] { return !editor->isSending(); }, 4000));
    EXPECT_EQ(editor->HUD()->labelText(), "Failed to add, please try again");
    EXPECT_TRUE(editor->mainButton()->isEnabled());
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
    window->setRootViewController(nullptr);
    navigation.reset();
    ASSERT_TRUE(spinUntil([&] { return storedAlerts().first().alertvalue == "G-ABCE"; }, 4000));
    spinUntil([] { return false; }, 300);
}

} // namespace
