#include "app/AppDelegate.h"
#include "app/KVContainerViewController.h"
#include "core/analytics/kvAnalyticsManager.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVAppleMapViewController.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/services/BookmarkStore.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/AlertView.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

namespace {

// The feed polls while its 120 s timer is valid.
bool feedRunning()
{
    const platform::TimerPtr timer = kvLiveDataManager::sharedInstance().pollTimer();
    return timer && timer->isValid();
}

// A simulator on loopback so that the feed and the clock requests of the life cycle go
// somewhere real.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    korvane::test::ScopedFeedSim server;
};

TEST_F(AppDelegateTest, LaunchRunsEveryStepOnceInOrder)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    EXPECT_EQ(delegate.launchSteps(),
              (QStringList{"mapServiceKey", "analytics", "crashReporter", "customStyling", "settings", "filter",
                           "networkActivity", "bookmarkStore", "window", "rootContainer", "mapScreen",
                           "showWindow", "ratePrompt"}));
    EXPECT_EQ(AppDelegate::sharedDelegate(), &delegate);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Google Maps authentication failed")));
    EXPECT_TRUE(kvAnalyticsManager::sharedInstance().isStarted());
    EXPECT_FALSE(kvAnalyticsManager::sharedInstance().isSending());
    EXPECT_TRUE(platform::CrashReporter::sharedInstance().isStarted());
    EXPECT_EQ(platform::CrashReporter::sharedInstance().crashReportStatus(), 2);
    EXPECT_TRUE(platform::NetworkActivity::sharedInstance().isEnabled());
    EXPECT_EQ(platform::RatePrompt::sharedInstance().launches(), 1);
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_TRUE(delegate.window()->isVisible());
    EXPECT_TRUE(delegate.managedObjectContext()->isPersistent());

    // The root container holds the platform map screen, with the bookmark store, in the window.
    ASSERT_NE(delegate.viewController(), nullptr);
    EXPECT_EQ(delegate.window()->rootViewController(), delegate.viewController());
    auto *screen = qobject_cast<KVAppleMapViewController *>(delegate.viewController()->mapController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->managedObjectContext(), delegate.managedObjectContext());
    EXPECT_TRUE(screen->view()->isVisible());
}

// The second engine's screen is not in this build: any engine setting shows the platform map.
TEST_F(AppDelegateTest, EveryEngineSettingShowsThePlatformMap)
{
    kvSettingsManager::sharedInstance().setMapImplementationType(1);
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    EXPECT_NE(qobject_cast<KVAppleMapViewController *>(delegate.viewController()->mapController()), nullptr);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Map engine 1 is not available")));
}

TEST_F(AppDelegateTest, LaunchPushWithAChartShowsItsMessageOnThePlatformMap)
{
    AppDelegate delegate;
    const QVariantMap payload{{QStringLiteral("custom"),
                               QVariantMap{{QStringLiteral("chart"), 1},
                                           {QStringLiteral("message"), QStringLiteral("<b>New charts</b>")}}}};
    delegate.didFinishLaunchingWithOptions({{QStringLiteral("remoteNotification"), payload}});
    EXPECT_TRUE(delegate.launchSteps().contains(QStringLiteral("launchChartAlert")));
    const auto alerts = platform::AlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front()->tag(), KVMapBaseViewController::kChartMessageAlertTag);
    EXPECT_EQ(alerts.front()->message(), QStringLiteral("<b>New charts</b>"));
}

TEST_F(AppDelegateTest, LaunchPushMarksTheAircraftForTheNextReply)
{
    AppDelegate delegate;
    const QVariantMap payload{
        {QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), QStringLiteral("400A0B")}}}};
    delegate.didFinishLaunchingWithOptions({{QStringLiteral("remoteNotification"), payload}});
    EXPECT_TRUE(delegate.launchSteps().contains(QStringLiteral("launchPush")));
    EXPECT_TRUE(kvLiveDataManager::sharedInstance().processAPNS());
}

TEST_F(AppDelegateTest, LaunchIgnoresAPushWithoutAUsableHexCode)
{
    AppDelegate delegate;
    const QVariantMap payload{{QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), 1234}}}};
    delegate.didFinishLaunchingWithOptions({{QStringLiteral("remoteNotification"), payload}});
    EXPECT_FALSE(delegate.launchSteps().contains(QStringLiteral("launchPush")));
    EXPECT_FALSE(kvLiveDataManager::sharedInstance().processAPNS());
}

TEST_F(AppDelegateTest, BackgroundSavesOnlyChangedBookmarks)
{
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    platform::BookmarkStore *store = delegate.managedObjectContext();

    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(store->hasChanges());

    platform::BookmarkEvent bookmark;
    bookmark.name = QStringLiteral("Home");
    store->insertEvent(bookmark);
    ASSERT_TRUE(store->hasChanges());
    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(store->hasChanges());
    platform::BookmarkStore reopened(store->filePath());
    EXPECT_EQ(reopened.count(), 1);
}

TEST_F(AppDelegateTest, MinimisingTheWindowStopsTheFeedAndRestoringStartsIt)
{
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    auto &lifecycle = platform::AppLifecycle::sharedInstance();
    QTRY_VERIFY(lifecycle.applicationState() == platform::AppLifecycle::State::Active);
    EXPECT_TRUE(feedRunning());

    delegate.window()->showMinimized();
    QTRY_VERIFY(lifecycle.applicationState() == platform::AppLifecycle::State::Background);
    EXPECT_FALSE(feedRunning());

    delegate.window()->showNormal();
    QTRY_VERIFY(lifecycle.applicationState() == platform::AppLifecycle::State::Active);
    EXPECT_TRUE(feedRunning());
}

TEST_F(AppDelegateTest, BecomingActiveStartsNothingOnADeviceThatCannotMultitask)
{
    platform::DeviceInfo::setMultitaskingSupported(false);
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    delegate.applicationDidBecomeActive();
    EXPECT_FALSE(feedRunning());
    delegate.applicationWillEnterForeground();
    EXPECT_TRUE(feedRunning());
    delegate.applicationWillResignActive();
    EXPECT_FALSE(feedRunning());
}

} // namespace
