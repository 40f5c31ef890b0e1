// The alert list through the screen: what it shows from the simulator's list, how it keeps its
// rows when the list fails, and delete with its outcomes.
#include "screens/alerts/AlertTableView.h"
#include "tests/screens_alerts/AlertScreensTestSupport.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "screens/alerts/AlertCreator.h"
#include "screens/alerts/AlertEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using alerts::test::spinUntil;
using feedsim::Endpoint;
using feedsim::FaultSpec;
using feedsim::test::faultWith;
using platform::IndexPath;

class AlertList : public alerts::test::AlertScreens
{
protected:
    // The list shown in a window with the device's alerts, once they have arrived.
    void open(int expectedRows)
    {
        list = new AlertTableView;
        list->setContext(context);
        show(list);
        ASSERT_TRUE(spinUntil([&] { return list->tableArray().size() == expectedRows; }));
        // Also the overlay that marks a new list has gone: it takes every press while shown.
        ASSERT_TRUE(spinUntil([&] { return list->view()->findChildren<platform::ProgressHUD *>().isEmpty(); }));
    }

    QStringList values()
    {
        QStringList out;
        for (const AlertObject &a : list->tableArray())
            out << a.alertvalue;
        return out;
    }

    // Deletes the row the way the desktop does: select it and press Delete.
    void deleteRow(int row)
    {
        platform::TableView *table = list->tableViewGlobal();
        table->selectRowAtIndexPath({0, row}, false, platform::TableViewScrollPosition::None);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Delete);
    }

    AlertTableView *list = nullptr;
};

TEST_F(AlertList, ShowsTheDevicesAlertsWithTheirKindAndArea)
{
    addAlert("3", "7700");
    addAlert("3", "7600", "51.6", "0.2", "51.3", "-0.5");
    addAlert("0", "G-ABCD", "180.000000", "0.2", "51.3", "-0.5"); // one anywhere bound is enough
    open(3);
    EXPECT_EQ(list->title(), "Alerts");
    const struct {
        const char *value;
        const char *detail;
    } rows[] = {
        {"7700", "Squawk alert"},
        {"7600", "Squawk alert - location specific"},
        {"G-ABCD", "Aircraft registration alert"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        platform::TableViewCell *cell = list->tableViewGlobal()->cellForRowAtIndexPath({0, i});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), rows[i].value);
        EXPECT_EQ(cell->detailTextLabel()->text(), rows[i].detail);
        EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);
    }
    screenshot(QStringLiteral("screens_alerts_list.png"));
}

// An alert whose values the list cannot read still has its row, with the list's default texts,
// and a swipe deletes it from the service: it would otherwise go on sending pushes out of reach.
TEST_F(AlertList, AnAlertWithUnreadableValuesIsShownAndCanBeDeleted)
{
    addAlert("3", "7700");
    addAlert("4", "B74", "51.6", "0.2", "51.3", "-0.5");
    const QList<AlertObject> stored = storedAlerts();
    ASSERT_EQ(stored.size(), 2);
    // The service lists the second alert by its id only, between entries that have none.
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.badRows = true; }));
    open(2);
    const struct {
        const char *value;
        const char *detail;
    } rows[] = {{"7700", "Squawk alert"}, {"N/A", ""}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        platform::TableViewCell *cell = list->tableViewGlobal()->cellForRowAtIndexPath({0, i});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), rows[i].value);
        EXPECT_EQ(cell->detailTextLabel()->text(), rows[i].detail);
    }
    EXPECT_EQ(list->tableArray().at(1).alertid, stored.at(1).alertid);
    screenshot(QStringLiteral("screens_alerts_list_unreadable.png"));

    korvane::test::clearCapturedLog();
    deleteRow(1);
    EXPECT_EQ(values(), QStringList({"7700"}));
    ASSERT_TRUE(spinUntil([&] { return list->HUD() == nullptr; })); // the service said YES
    // The list fetched again (one alert, so two entries without an id around it) no longer has it.
    ASSERT_TRUE(spinUntil(
        [] { return korvane::test::logContains(QStringLiteral("Skipped 2 alert list entries without an alert id")); }));
    EXPECT_EQ(values(), QStringList({"7700"}));
    server->clearFaults();
    const QList<AlertObject> kept = storedAlerts();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0).alertid, stored.at(0).alertid);
}

TEST_F(AlertList, AtTheRootItHasCloseAndAddAndBelowItTheBackButton)
{
    open(0);
    ASSERT_TRUE(list->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(list->navigationItem()->leftBarButtonItem()->title(), "Close");
    ASSERT_TRUE(list->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(list->navigationItem()->rightBarButtonItem()->title(), "Add");

    auto *pushed = new AlertTableView;
    pushed->setContext(context);
    navigation->pushViewController(pushed, false);
    EXPECT_FALSE(pushed->navigationItem()->leftBarButtonItem());
    ASSERT_TRUE(pushed->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(pushed->navigationItem()->rightBarButtonItem()->title(), "Add");
}

TEST_F(AlertList, AddOpensTheFreeTextCreatorAndARowTheEditorOfItsAlert)
{
    addAlert("5", "BAW");
    open(1);
    list->navigationItem()->rightBarButtonItem()->trigger();
    auto *creator = qobject_cast<AlertCreator *>(navigation->topViewController());
    ASSERT_TRUE(creator);
    EXPECT_FALSE(creator->staticType());
    navigation->popViewController(false);

    list->didSelectRowAtIndexPath(list->tableViewGlobal(), {0, 0});
    auto *editor = qobject_cast<AlertEditor *>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->thisAlert().alertvalue, "BAW");
    EXPECT_FALSE(list->tableViewGlobal()->indexPathForSelectedRow());
}

TEST_F(AlertList, ATappedRowOpensTheEditorOfThatRowsAlert)
{
    addAlert("5", "BAW");
    addAlert("3", "7600", "51.6", "0.2", "51.3", "-0.5");
    addAlert("0", "G-ABCD");
    open(3);
    for (int row : {1, 2, 0}) {
        SCOPED_TRACE(row);
        platform::TableView *table = list->tableViewGlobal();
        const QRectF rect = table->rectForRowAtIndexPath({0, row});
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(int(rect.center().x()), int(rect.center().y() - table->contentOffset().y())));
        auto *editor = qobject_cast<AlertEditor *>(navigation->topViewController());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->thisAlert().alertid, list->tableArray().at(row).alertid);
        EXPECT_EQ(editor->thisAlert().alertvalue, list->tableArray().at(row).alertvalue);
        navigation->popViewController(false);
        ASSERT_TRUE(spinUntil([&] { return navigation->topViewController() == list; }));
        ASSERT_TRUE(spinUntil([&] { return list->view()->findChildren<platform::ProgressHUD *>().isEmpty(); }));
    }
}

TEST_F(AlertList, WithoutATokenTheListIsEmptyAndNothingIsAsked)
{
    addAlert("3", "7700");
    push.setStoredDeviceToken(QString());
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.status = 500; }));
    open(0);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Alert list not requested: no device token")));
    EXPECT_FALSE(korvane::test::logContains(QStringLiteral("Alert list request failed")));
}

TEST_F(AlertList, AFailedListKeepsTheRowsShown)
{
    addAlert("3", "7700");
    addAlert("4", "B74");
    open(2);
    const struct {
        const char *name;
        std::function<void(FaultSpec &)> fault;
    } cases[] = {
        {"error status", [](FaultSpec &s) { s.status = 503; }},
        {"not JSON", [](FaultSpec &s) { s.nonJson = true; }},
        {"connection closed", [](FaultSpec &s) { s.close = true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        korvane::test::clearCapturedLog();
        server->setFault(Endpoint::AlertList, faultWith(c.fault));
        list->refreshData();
        ASSERT_TRUE(spinUntil([] { return korvane::test::logContains(QStringLiteral("Alert list request failed")); }));
        EXPECT_EQ(values(), QStringList({"7700", "B74"}));
        ASSERT_TRUE(spinUntil([&] { return list->failureLabel() != nullptr; }));
        EXPECT_EQ(list->failureLabel()->text(), "Could not load your alerts. Try again later.");
        EXPECT_TRUE(list->failureLabel()->isVisible());
    }
    // The next list that arrives takes the notice away.
    server->clearFaults();
    list->refreshData();
    ASSERT_TRUE(spinUntil([&] { return list->failureLabel() == nullptr; }));
    EXPECT_EQ(values(), QStringList({"7700", "B74"}));
}

TEST_F(AlertList, AListThatFailsOnTheFirstVisitIsNotShownAsAnEmptyList)
{
    addAlert("3", "7700");
    const struct {
        const char *name;
        std::function<void(FaultSpec &)> fault;
    } cases[] = {
        {"error status", [](FaultSpec &s) { s.status = 500; }},
        {"truncated", [](FaultSpec &s) { s.truncate = true; }},
        {"connection closed", [](FaultSpec &s) { s.close = true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFault(Endpoint::AlertList, faultWith(c.fault));
        list = new AlertTableView;
        list->setContext(context);
        show(list);
        ASSERT_TRUE(spinUntil([&] { return list->failureLabel() != nullptr; }));
        EXPECT_TRUE(list->tableArray().isEmpty());
        EXPECT_TRUE(list->failureLabel()->isVisible());
        EXPECT_EQ(list->failureLabel()->text(), "Could not load your alerts. Try again later.");
        EXPECT_GT(list->failureLabel()->width(), list->tableViewGlobal()->width() / 2);
        if (std::string(c.name) == "error status")
            screenshot(QStringLiteral("screens_alerts_list_failed.png"));
        window->setRootViewController(nullptr);
        navigation.reset();
    }
}

TEST_F(AlertList, AnEmptyReplyEmptiesTheTable)
{
    addAlert("3", "7700");
    open(1);
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.empty = true; }));
    list->refreshData();
    ASSERT_TRUE(spinUntil([&] { return list->tableArray().isEmpty(); }));
    EXPECT_EQ(list->tableViewGlobal()->numberOfRowsInSection(0), 0);
}

TEST_F(AlertList, ADeleteRemovesTheAlertOfTheRowItTookEvenWhenTheListMoves)
{
    addAlert("3", "7700");
    addAlert("4", "B74");
    addAlert("5", "BAW");
    open(3);
    // The service takes its time, so the list can move while the delete is out.
    server->setFault(Endpoint::RemoveAlert, faultWith([](FaultSpec &s) { s.delayMs = 600; }));
    const QString swiped = list->tableArray().at(1).alertid;
    deleteRow(1);
    EXPECT_EQ(values(), QStringList({"7700", "BAW"}));
    ASSERT_TRUE(list->HUD());
    EXPECT_EQ(list->HUD()->labelText(), "Deleting alert...");

    // A list that arrives meanwhile, in another order, leaves the alert being deleted out.
    QList<AlertObject> moved = storedAlerts();
    ASSERT_EQ(moved.size(), 3);
    std::reverse(moved.begin(), moved.end());
    list->parseJSON(moved);
    EXPECT_EQ(values(), QStringList({"BAW", "7700"}));

    // YES: the overlay goes, the service no longer has that alert, and the list is fetched again.
    ASSERT_TRUE(spinUntil([&] { return list->HUD() == nullptr; }));
    const QList<AlertObject> kept = storedAlerts();
    ASSERT_EQ(kept.size(), 2);
    for (const AlertObject &a : kept)
        EXPECT_NE(a.alertid, swiped);
    ASSERT_TRUE(spinUntil([&] { return values() == QStringList({"7700", "BAW"}); }));
}

TEST_F(AlertList, AFailedDeleteBringsTheRowBackAtOnceAndEndsItsOverlay)
{
    addAlert("3", "7700");
    open(1);
    // The list would not come back either: the row must return without it.
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.status = 500; }));
    for (const auto &c : alerts::test::requestFailures(true)) {
        SCOPED_TRACE(c.name);
        server->setFault(Endpoint::RemoveAlert, faultWith(c.fault));
        deleteRow(0);
        EXPECT_TRUE(list->tableArray().isEmpty());
        EXPECT_EQ(list->tableViewGlobal()->numberOfRowsInSection(0), 0);
        ASSERT_TRUE(spinUntil([&] { return list->HUD() && list->HUD()->labelText() == "Failed"; }));
        EXPECT_EQ(values(), QStringList({"7700"}));
        EXPECT_EQ(list->tableViewGlobal()->numberOfRowsInSection(0), 1);
        EXPECT_EQ(list->HUD()->mode(), platform::ProgressHUDMode::CustomView);
        ASSERT_TRUE(spinUntil([&] { return list->HUD() == nullptr; }));
        ASSERT_TRUE(spinUntil([&] { return list->view()->findChildren<platform::ProgressHUD *>().isEmpty(); }));
    }
}

// Each list that arrives is marked by a short flash of the overlay over the screen, which goes
// by itself.
TEST_F(AlertList, EachNewListFlashesTheOverlay)
{
    addAlert("3", "7700");
    open(1);
    addAlert("4", "B74");
    list->refreshData();
    QPointer<platform::ProgressHUD> flash;
    ASSERT_TRUE(spinUntil([&] {
        const auto shown = list->view()->findChildren<platform::ProgressHUD *>();
        if (!shown.isEmpty())
            flash = shown.first();
        return !flash.isNull();
    }));
    EXPECT_EQ(flash->geometry(), list->view()->rect());
    EXPECT_TRUE(flash->labelText().isEmpty());
    EXPECT_EQ(values(), QStringList({"7700", "B74"})); // it marks the new list
    ASSERT_TRUE(spinUntil([&] { return flash.isNull(); }));
    EXPECT_EQ(list->HUD(), nullptr);
}

// A refused delete shows "Failed" for a second (on the screens' clock), also after the list
// fetched again has arrived, and then the overlay goes.
TEST_F(AlertList, ARefusedDeleteShowsFailedForASecond)
{
    auto clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock(clock);
    addAlert("3", "7700");
    open(1);
    // The service removes the alert but answers with an empty text, which the screen takes for
    // a refusal.
    server->setFault(Endpoint::RemoveAlert, faultWith([](FaultSpec &s) { s.empty = true; }));
    server->clearRecentRequests();
    deleteRow(0);
    ASSERT_TRUE(spinUntil([&] { return list->HUD() && list->HUD()->labelText() == "Failed"; }));
    QPointer<platform::ProgressHUD> failed = list->HUD();
    EXPECT_EQ(failed->mode(), platform::ProgressHUDMode::CustomView);
    // The list fetched again has arrived once it no longer has the alert: until then the row put
    // back at the refusal shows.
    ASSERT_TRUE(spinUntil([&] { return values().isEmpty(); }));
    EXPECT_EQ(requestsTo(feedsim::test::kListAlerts), 1);
    auto gone = [&] { return failed.isNull() || !failed->isShowing(); };

    clock->advance(0.999);
    // Bound: longer than the overlay's fade would take if it had begun to go.
    EXPECT_FALSE(spinUntil(gone, 1000)) << "the overlay went before its second was up";
    EXPECT_TRUE(failed && failed->isVisible());
    clock->advance(0.001);
    ASSERT_TRUE(spinUntil(gone));
    ASSERT_TRUE(spinUntil([&] { return list->HUD() == nullptr; }));
}

TEST_F(AlertList, AClosedListIsNotToldTheOutcome)
{
    addAlert("3", "7700");
    open(1);
    server->setFault(Endpoint::RemoveAlert, faultWith([](FaultSpec &s) { s.delayMs = 300; }));
    server->clearRecentRequests();
    deleteRow(0);
    window->setRootViewController(nullptr);
    navigation.reset(); // the list goes with its stack
    ASSERT_TRUE(spinUntil([&] { return requestsTo(feedsim::test::kRemoveAlert) == 1; }));
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(storedAlerts().isEmpty()); // the request went on; only its outcome was dropped
}

TEST_F(AlertList, TheTokenIsNeverLogged)
{
    addAlert("3", "7700");
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.badRows = true; }));
    open(1);
    server->setFault(Endpoint::AlertList, faultWith([](FaultSpec &s) { s.status = 500; }));
    server->setFault(Endpoint::RemoveAlert, faultWith([](FaultSpec &s) { s.status = 500; }));
    list->refreshData();
    ASSERT_TRUE(spinUntil([] { return korvane::test::logContains(QStringLiteral("Alert list request failed")); }));
    deleteRow(0);
    ASSERT_TRUE(spinUntil([&] { return list->HUD() && list->HUD()->labelText() == "Failed"; }));
    for (const QString &line : korvane::test::capturedLog())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

} // namespace
