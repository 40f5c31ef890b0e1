/*
 * Tests DesktopNotifier against a fake notification service on a private D-Bus. The capabilities
 * the service advertises decide whether the body is escaped and whether an action is offered. A
 * handler passed to notify runs once, when the default action of its own notification is invoked,
 * and is dropped when that notification closes. With no service, or no bus at all, the
 * notification is written to the log instead, and loggedCount rises in place of shownCount. The
 * delivered signal marks each notify as finished either way.
 */
#include "platform/services/DesktopNotifier.h"

#include "tests/support/FakeNotificationService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using korvane::test::FakeNotificationService;
using korvane::test::PrivateBus;
using korvane::test::spinUntil;
using platform::DesktopNotifier;

namespace {

// Each test gets its own bus, and the captured log is cleared so logContains sees only this test's
// lines.
class DesktopNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon could not be started";
        korvane::test::clearCapturedLog();
    }

    PrivateBus bus;
};

TEST_F(DesktopNotifierTest, ShowsTheTextAndRunsTheHandlerWhenOpened)
{
    // Advertises actions but not body-markup, so the body should be passed through unescaped.
    FakeNotificationService service(bus.connect(QStringLiteral("service")),
                                    {QStringLiteral("actions"), QStringLiteral("body")});
    ASSERT_TRUE(service.isRegistered());
    DesktopNotifier notifier(bus.connect(QStringLiteral("client")));
    QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);

    int opened = 0;
    notifier.notify(QStringLiteral("Korvane"), QStringLiteral("Alert for 7700: <b>G-ABCD</b> & co"), [&] { ++opened; });
    notifier.notify(QStringLiteral("Korvane"), QStringLiteral("second"));
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));
    ASSERT_EQ(service.shown().size(), 2u);
    const auto &first = service.shown().at(0);
    EXPECT_EQ(first.summary, QStringLiteral("Korvane"));
    // A service without body markup shows the text as it is.
    EXPECT_EQ(first.body, QStringLiteral("Alert for 7700: <b>G-ABCD</b> & co"));
    // Actions come as key/label pairs: the key "default" is what invokeDefaultAction triggers, and
    // "View" is its label.
    EXPECT_EQ(first.actions, (QStringList{QStringLiteral("default"), QStringLiteral("View")}));
    // A notification without a handler offers no action.
    EXPECT_TRUE(service.shown().at(1).actions.isEmpty());
    EXPECT_EQ(notifier.shownCount(), 2);
    EXPECT_EQ(notifier.loggedCount(), 0);

    service.invokeDefaultAction(first.id);
    ASSERT_TRUE(spinUntil([&] { return opened == 1; }));
    // Once only, and the second notification's id runs nothing.
    service.invokeDefaultAction(first.id);
    service.invokeDefaultAction(service.shown().at(1).id);
    // Runs the loop for the full limit so that a wrongly repeated or misrouted handler call would
    // have time to arrive.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(opened, 1);
}

TEST_F(DesktopNotifierTest, MarkupIsEscapedWhereTheServiceReadsIt)
{
    FakeNotificationService service(bus.connect(QStringLiteral("service")),
                                    {QStringLiteral("body"), QStringLiteral("body-markup")});
    DesktopNotifier notifier(bus.connect(QStringLiteral("client")));
    QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
    notifier.notify(QStringLiteral("Korvane"), QStringLiteral("<a href=\"x\">G-ABCD</a> & co"), [] {});
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));
    // With body-markup advertised, each of <, >, " and & becomes an entity, for example <a
    // href="x"> turns into &lt;a href=&quot;x&quot;&gt;.
    EXPECT_EQ(service.shown().at(0).body, QStringLiteral("&lt;a href=&quot;x&quot;&gt;G-ABCD&lt;/a&gt; &amp; co"));
    // Without the actions capability there is nothing to open.
    EXPECT_TRUE(service.shown().at(0).actions.isEmpty());
}

TEST_F(DesktopNotifierTest, AClosedNotificationForgetsItsHandler)
{
    // Only actions is advertised, so the handler is attached and can be dropped by the close.
    FakeNotificationService service(bus.connect(QStringLiteral("service")), {QStringLiteral("actions")});
    DesktopNotifier notifier(bus.connect(QStringLiteral("client")));
    QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
    int opened = 0;
    notifier.notify(QStringLiteral("Korvane"), QStringLiteral("text"), [&] { ++opened; });
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));
    const uint id = service.shown().at(0).id;
    service.close(id);
    // Lets the close reach the notifier before the action is invoked; otherwise the handler could
    // still be present and run.
    spinUntil([] { return false; }, 100);
    service.invokeDefaultAction(id);
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(opened, 0);
}

TEST_F(DesktopNotifierTest, WithoutAServiceOrABusTheNotificationIsLogged)
{
    {
        // A bus without a notification service.
        DesktopNotifier notifier(bus.connect(QStringLiteral("client")));
        QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
        // Both notifies still emit delivered, which is why the test spins for 2 even though
        // nothing is shown.
        notifier.notify(QStringLiteral("Korvane"), QStringLiteral("first"));
        notifier.notify(QStringLiteral("Korvane"), QStringLiteral("second"));
        ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));
        EXPECT_EQ(notifier.loggedCount(), 2);
        EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Notification (no notification service): Korvane: first")));
        EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Korvane: second")));
    }
    {
        // No session bus at all.
        DesktopNotifier notifier(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("nowhere")));
        // The connection is already unusable, so the text is logged before notify returns, and the
        // count is checked without spinning.
        notifier.notify(QStringLiteral("Korvane"), QStringLiteral("third"));
        EXPECT_EQ(notifier.loggedCount(), 1);
        EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Notification (no session bus): Korvane: third")));
        // Removes the named connection so that it does not outlive this scope.
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
}

} // namespace
