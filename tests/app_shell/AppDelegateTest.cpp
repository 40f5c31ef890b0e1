#include "app/AppDelegate.h"
#include "app/KVContainerViewController.h"
#include "core/analytics/kvAnalyticsManager.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/messages/QuillmereUpdates.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVAppleMapViewController.h"
#include "map/KVGMapViewController.h"
#include "map/KVMapController.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Application.h"
#include "platform/services/BookmarkStore.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/NavigationController.h"
#include "screens/grid/QUILGridViewController.h"
#include "screens/oldsearch/searchTableView.h"
#include "screens/search/QUILSearchViewController.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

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

// One visible effect of a launch step, and whether it can be seen yet.
struct LaunchEffect {
    const char *name;
    std::function<bool()> seen;
};

// Watches a launch from inside: at every log line, every change of the look and every event the
// application delivers on the main thread, it notes which effects can be seen. An effect seen
// while one listed before it cannot be seen yet is a step run out of order.
class LaunchWatch : public QObject
{
public:
    explicit LaunchWatch(std::vector<LaunchEffect> effects) : m_effects(std::move(effects))
    {
        s_watch = this;
        m_previousHandler = qInstallMessageHandler(&LaunchWatch::onMessage);
        connect(&platform::Appearance::shared(), &platform::Appearance::changed, this, [this] { note(); });
        qApp->installEventFilter(this);
    }
    ~LaunchWatch() override
    {
        qApp->removeEventFilter(this);
        qInstallMessageHandler(m_previousHandler);
        s_watch = nullptr;
    }

    // Takes one more look (the end of the launch).
    void note()
    {
        if (QThread::currentThread() != qApp->thread())
            return;
        std::vector<bool> now;
        for (const LaunchEffect &effect : m_effects)
            now.push_back(effect.seen());
        if (m_looks.empty() || m_looks.back() != now)
            m_looks.push_back(std::move(now));
    }

    // "<later> before <earlier>" for every look where a later effect showed before an earlier one.
    QStringList outOfOrder() const
    {
        QStringList faults;
        for (const auto &look : m_looks) {
            for (std::size_t later = 1; later < look.size(); ++later) {
                for (std::size_t earlier = 0; earlier < later; ++earlier) {
                    if (look[later] && !look[earlier])
                        faults.append(QStringLiteral("%1 before %2").arg(QString::fromLatin1(m_effects[later].name),
                                                                         QString::fromLatin1(m_effects[earlier].name)));
                }
            }
        }
        faults.removeDuplicates();
        return faults;
    }

    // For each look, how many effects in a row from the first could be seen.
    std::set<std::size_t> leadingCounts() const
    {
        std::set<std::size_t> counts;
        for (const auto &look : m_looks)
            counts.insert(std::size_t(std::find(look.begin(), look.end(), false) - look.begin()));
        return counts;
    }

    const std::vector<bool> &lastLook() const { return m_looks.back(); }
    const std::vector<LaunchEffect> &effects() const { return m_effects; }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        note();
        return false;
    }

private:
    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (!s_watch)
            return;
        if (s_watch->m_previousHandler)
            s_watch->m_previousHandler(type, context, message);
        s_watch->note();
    }

    static inline LaunchWatch *s_watch = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    std::vector<LaunchEffect> m_effects;
    std::vector<std::vector<bool>> m_looks;
};

// The launch brings about the effect of each step, once, in the order of the steps: the map
// service key (a malformed one here, refused and logged), analytics, the crash reporter, the look of the bars, the
// filter values, the network activity indicator, the bookmark store, the window, the root
// container in it, the platform map in the container, the window shown, the rate prompt told.
TEST_F(AppDelegateTest, LaunchBringsAboutEachStepsEffectInOrder)
{
    platform::UserDefaults::standard().setString(QStringLiteral("12000"), QStringLiteral("kvMinHeight"));
    platform::ServiceKeys::setMapsKey(QStringLiteral("not a key"));
    AppDelegate delegate;
    const QString storePath =
        QDir(delegate.applicationDocumentsDirectory()).filePath(QStringLiteral("locationDB.sqlite"));
    ASSERT_FALSE(QFile::exists(storePath));
    const auto mapScreen = [&delegate]() -> KVAppleMapViewController * {
        return delegate.viewController() ? qobject_cast<KVAppleMapViewController *>(delegate.viewController()->mapController())
                                         : nullptr;
    };
    LaunchWatch watch({
        {"map service key refusal logged",
         [] { return korvane::test::logContains(QStringLiteral("Google Maps authentication failed")); }},
        {"analytics started", [] { return kvAnalyticsManager::sharedInstance().isStarted(); }},
        {"crash reporter started, sending by itself",
         [] {
             const auto &reporter = platform::CrashReporter::sharedInstance();
             return reporter.isStarted() && reporter.crashReportStatus() == 2;
         }},
        {"bars styled",
         [] {
             return !platform::Appearance::shared().navigationBarBackgroundImage(platform::BarMetrics::Default).isNull();
         }},
        {"filter values loaded", [] { return kvFilterManager::sharedInstance().kvMinHeight() == QStringLiteral("12000"); }},
        {"network activity indicator on", [] { return platform::NetworkActivity::sharedInstance().isEnabled(); }},
        {"bookmark store open", [&] { return QFile::exists(storePath); }},
        {"window made", [&] { return delegate.window() != nullptr; }},
        {"root container in the window",
         [&] {
             return delegate.window() && delegate.viewController()
                 && delegate.window()->rootViewController() == delegate.viewController();
         }},
        {"platform map in the container, with the bookmark store",
         [&] {
             KVAppleMapViewController *screen = mapScreen();
             return screen && screen->isViewLoaded() && screen->managedObjectContext()
                 && screen->managedObjectContext()->filePath() == storePath
                 && screen->view()->isAncestorOf(screen->mapView())
                 && delegate.viewController()->view()->isAncestorOf(screen->view())
                 && kvAnalyticsManager::sharedInstance().recordedEvents().contains(qMakePair(QStringLiteral("Apple Map"), 1));
         }},
        {"window shown", [&] { return delegate.window() && delegate.window()->isVisible(); }},
        {"rate prompt told", [] { return platform::RatePrompt::sharedInstance().launches() >= 1; }},
        {"version checked, a new install seeded",
         [] { return platform::UserDefaults::standard().boolForKey(AppDelegate::k340SettingsKey); }},
    });

    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    watch.note();
    // Step 12 leaves nothing to watch between the map screen and the window: checked at the end.
    EXPECT_EQ(platform::Application::sharedInstance().enabledRemoteNotificationTypes(),
              platform::Application::RemoteNotificationTypeAlert | platform::Application::RemoteNotificationTypeSound);

    const QStringList faults = watch.outOfOrder();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
    for (std::size_t i = 0; i < watch.effects().size(); ++i)
        EXPECT_TRUE(watch.lastLook()[i]) << watch.effects()[i].name;
    // The watch saw the launch between the steps whose order it checks: after the key, after
    // analytics, after the crash reporter, while the bars were styled, as the window was being
    // made, after the window, after the container, after the map and at the window's showing.
    // (Nothing shows between the filter values, the activity indicator and the bookmark store:
    // their order among themselves is not seen, only that all come before the window.)
    const std::set<std::size_t> counts = watch.leadingCounts();
    for (std::size_t count : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 10u, 11u})
        EXPECT_TRUE(counts.count(count)) << "no look after " << watch.effects()[count - 1].name;

    // Each step once.
    EXPECT_EQ(platform::RatePrompt::sharedInstance().launches(), 1);
    EXPECT_EQ(kvAnalyticsManager::sharedInstance().recordedEvents().count(qMakePair(QStringLiteral("Apple Map"), 1)), 1);
    EXPECT_EQ(AppDelegate::sharedDelegate(), &delegate);
    EXPECT_FALSE(kvAnalyticsManager::sharedInstance().isSending());
    EXPECT_TRUE(delegate.managedObjectContext()->isPersistent());
    EXPECT_EQ(mapScreen()->managedObjectContext(), delegate.managedObjectContext());
    EXPECT_TRUE(mapScreen()->view()->isVisible());
}

// The map service needs no key: without one the start says nothing about it. A key that is set
// is handed to the service, and only a refused one leaves the log line (an ordinary line, not a
// warning: an undeclared warning fails the test).
TEST_F(AppDelegateTest, OnlyARefusedMapKeyIsLogged)
{
    const struct {
        const char *name;
        QString key;
        bool logged;
    } cases[] = {
        {"no key", QString(), false},
        {"a key of the service's form", QString(platform::MapServices::kAPIKeyLength, QLatin1Char('k')), false},
        {"a key that is too short", QStringLiteral("AIza-short"), true},
        {"a key with a space", QString(platform::MapServices::kAPIKeyLength - 1, QLatin1Char('k')) + QLatin1Char(' '),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::ServiceKeys::setMapsKey(c.key);
        korvane::test::clearCapturedLog();
        AppDelegate delegate;
        ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
        EXPECT_EQ(korvane::test::logContains(QStringLiteral("Google Maps authentication failed")), c.logged);
    }
}

// The setting MapImplementationType picks the launch's map screen: 0 the platform map, any
// other value the second engine's screen, which records its own analytics event.
TEST_F(AppDelegateTest, TheEngineSettingPicksTheLaunchMapScreen)
{
    struct Case {
        int engine;
        bool secondEngine;
    };
    for (const Case tc : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(tc.engine);
        kvSettingsManager::sharedInstance().setMapImplementationType(tc.engine);
        AppDelegate delegate;
        ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
        KVMapBaseViewController *screen = delegate.viewController()->mapController();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(qobject_cast<KVGMapViewController *>(screen) != nullptr, tc.secondEngine);
        EXPECT_EQ(qobject_cast<KVAppleMapViewController *>(screen) != nullptr, !tc.secondEngine);
        EXPECT_EQ(screen->managedObjectContext(), delegate.managedObjectContext());
        EXPECT_TRUE(screen->view()->isVisible());
        EXPECT_EQ(screen->mapController()->isGoogleMap(), tc.secondEngine);
    }
}

// Each link of the chain to the map engine may be missing: the answer is then Unknown.
TEST_F(AppDelegateTest, TheVisibleEngineIsAskedAlongANullSafeChain)
{
    {
        AppDelegate notLaunched;
        EXPECT_EQ(AppDelegate::visibleMapEngine(), KVMapEngine::Unknown); // no root container
    }
    EXPECT_EQ(AppDelegate::visibleMapEngine(), KVMapEngine::Unknown); // no delegate
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    EXPECT_EQ(AppDelegate::visibleMapEngine(), KVMapEngine::AppleMap);
    delegate.viewController()->teardownVisibleMapController();
    EXPECT_EQ(AppDelegate::visibleMapEngine(), KVMapEngine::Unknown);
}

TEST_F(AppDelegateTest, LaunchPushWithAChartShowsItsMessageOnThePlatformMap)
{
    AppDelegate delegate;
    const QVariantMap payload{{QStringLiteral("custom"),
                               QVariantMap{{QStringLiteral("chart"), 1},
                                           {QStringLiteral("message"), QStringLiteral("<b>New charts</b>")}}}};
    delegate.didFinishLaunchingWithOptions({{QStringLiteral("remoteNotification"), payload}});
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
    EXPECT_TRUE(kvLiveDataManager::sharedInstance().processAPNS());
}

TEST_F(AppDelegateTest, LaunchIgnoresAPushWithoutAUsableHexCode)
{
    AppDelegate delegate;
    const QVariantMap payload{{QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), 1234}}}};
    delegate.didFinishLaunchingWithOptions({{QStringLiteral("remoteNotification"), payload}});
    EXPECT_FALSE(kvLiveDataManager::sharedInstance().processAPNS());
}

TEST_F(AppDelegateTest, BackgroundSavesOnlyChangedBookmarks)
{
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    platform::BookmarkStore *store = delegate.managedObjectContext();
    const int seeded = store->count();

    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(store->hasChanges());

    platform::BookmarkEvent bookmark;
    bookmark.name = QStringLiteral("Home");
    store->insertEvent(bookmark);
    ASSERT_TRUE(store->hasChanges());
    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(store->hasChanges());
    platform::BookmarkStore reopened(store->filePath());
    EXPECT_EQ(reopened.count(), seeded + 1);
}

// A store that cannot be written is told once at start-up, not first found out when a bookmark
// is lost.
TEST_F(AppDelegateTest, LaunchWarnsOnceAboutAStoreThatCannotBeWritten)
{
    korvane::test::expectWarning(QStringLiteral("cannot be written"));
    const QString path = QDir(platform::dataDirectory()).filePath(QStringLiteral("locationDB.sqlite"));
    {
        platform::BookmarkStore earlier(path);
        earlier.insertEvent(platform::BookmarkEvent{});
        ASSERT_TRUE(earlier.save());
    }
    const auto restore = QFile::permissions(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // Not a first start: nothing is seeded into the store.
    auto &defaults = platform::UserDefaults::standard();
    defaults.setObject(QVariantList{platform::DeviceInfo::bundleVersion()}, AppDelegate::kPrevStartupVersionsKey);
    defaults.setBool(true, AppDelegate::k340BookmarksKey);
    defaults.setBool(true, AppDelegate::k340SettingsKey);
    korvane::test::clearCapturedLog();
    {
        korvane::test::FilePermissionsEnforced permissions;
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        platform::BookmarkStore *store = delegate.managedObjectContext();
        EXPECT_FALSE(store->isWritable());
        EXPECT_EQ(store->count(), 1); // what it holds is still shown
        delegate.managedObjectContext();
        delegate.applicationDidEnterBackground();
    }
    QFile::setPermissions(path, restore);
    const QStringList warnings = korvane::test::capturedLog().filter(QStringLiteral("cannot be written"));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Bookmark store ") + path)) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("new bookmarks are kept in memory only for this run")));
}

// No push token (its file cannot be kept): said in the log with the reason, not silently.
TEST_F(AppDelegateTest, APushTokenThatCannotBeMadeIsLoggedWithItsReason)
{
    korvane::test::expectWarning(QStringLiteral("Push alerts are not available"));
    korvane::test::clearCapturedLog();
    AppDelegate delegate;
    delegate.didFailToRegisterForRemoteNotificationsWithError(
        QStringLiteral("The push device token cannot be kept in /nowhere: Permission denied"));
    const QStringList lines = korvane::test::capturedLog().filter(QStringLiteral("Push alerts are not available"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Permission denied"))) << lines[0].toStdString();
}

TEST_F(AppDelegateTest, MinimisingTheWindowStopsTheFeedAndRestoringStartsIt)
{
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    auto &lifecycle = platform::AppLifecycle::sharedInstance();
    KORVANE_TRY_VERIFY(lifecycle.applicationState() == platform::AppLifecycle::State::Active);
    EXPECT_TRUE(feedRunning());

    delegate.window()->showMinimized();
    KORVANE_TRY_VERIFY(lifecycle.applicationState() == platform::AppLifecycle::State::Background);
    EXPECT_FALSE(feedRunning());

    delegate.window()->showNormal();
    KORVANE_TRY_VERIFY(lifecycle.applicationState() == platform::AppLifecycle::State::Active);
    EXPECT_TRUE(feedRunning());
}

TEST_F(AppDelegateTest, LaunchAndEachReturnToTheForegroundCheckTheMakersMessage)
{
    // A stored number above the page's: each check stores the page's number and shows nothing.
    ASSERT_TRUE(korvane::test::spinUntil([] { return !QuillmereUpdates::isChecking(); }));
    auto &defaults = platform::UserDefaults::standard();
    defaults.setInteger(9, QuillmereUpdates::kLastMessageKey);
    server->setMessageNumber(4);
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    EXPECT_TRUE(korvane::test::spinUntil(
        [&] { return defaults.integerForKey(QuillmereUpdates::kLastMessageKey) == 4; }));

    ASSERT_TRUE(korvane::test::spinUntil([] { return !QuillmereUpdates::isChecking(); }));
    server->setMessageNumber(2);
    delegate.applicationWillEnterForeground();
    EXPECT_TRUE(korvane::test::spinUntil(
        [&] { return defaults.integerForKey(QuillmereUpdates::kLastMessageKey) == 2; }));
}

// A fresh install: the first feed request of the launch already asks with the seeded settings
// (IATA airport codes, scheduled flights), so the first routes shown are in the same form as all
// later ones.
TEST_F(AppDelegateTest, TheFirstFeedRequestOfAFreshInstallUsesTheSeededSettings)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey(AppDelegate::kPrevStartupVersionsKey);
    kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    // The values of a settings store that has never been written.
    settings.setICAOType(0);
    settings.setFAAData(0);
    platform::DeviceInfo::setMultitaskingSupported(true);
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();

    const std::string prefix = "/APPAPI/planeUpdateFAA.php?";
    std::string first;
    ASSERT_TRUE(korvane::test::spinUntil([&] {
        for (const auto &record : server->recentRequests()) {
            if (record.target.rfind(prefix, 0) == 0) {
                first = record.target;
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(first, prefix + "routetype=IATA&FAA=1&ts=0");
}

TEST_F(AppDelegateTest, BecomingActiveStartsNothingOnADeviceThatCannotMultitask)
{
    platform::DeviceInfo::setMultitaskingSupported(false);
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    // The map screen started the feed as it appeared; it is stopped here to see what becoming
    // active does on its own.
    EXPECT_TRUE(feedRunning());
    kvLiveDataManager::sharedInstance().stopTimer();
    delegate.applicationDidBecomeActive();
    EXPECT_FALSE(feedRunning());
    delegate.applicationWillEnterForeground();
    EXPECT_TRUE(feedRunning());
    delegate.applicationWillResignActive();
    EXPECT_FALSE(feedRunning());
}

} // namespace

namespace {

// The screen on top of the map screen's modal navigation stack, once it has loaded.
template <typename Screen>
Screen *shownAbove(KVMapBaseViewController *map)
{
    Screen *shown = nullptr;
    korvane::test::spinUntil([&] {
        auto *navigation = qobject_cast<platform::NavigationController *>(map->presentedViewController());
        shown = navigation ? qobject_cast<Screen *>(navigation->topViewController()) : nullptr;
        return shown && shown->isViewLoaded();
    });
    return shown;
}

} // namespace

// In the running application the launch key "oldsearch" chooses the older search for the
// search button, and the search screen's grid button opens the plane list.
TEST_F(AppDelegateTest, SearchButtonOpensTheOlderSearchByTheLaunchKeyAndTheGridFromSearch)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    auto *map = qobject_cast<KVMapBaseViewController *>(delegate.viewController()->mapController());
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(korvane::test::spinUntil([] { return kvLiveDataManager::sharedInstance().hasLoadedData(); }, 20000));

    ASSERT_TRUE(delegate.handleOpenURL(QUrl(QStringLiteral("kvkorvane://x?oldsearch=1"))));
    map->searchPress();
    auto *older = shownAbove<searchTableView>(map);
    ASSERT_NE(older, nullptr);
    EXPECT_TRUE(korvane::test::spinUntil([&] { return !older->listContent().empty(); }));
    older->closePress();
    ASSERT_TRUE(korvane::test::spinUntil([&] { return map->presentedViewController() == nullptr; }));

    ASSERT_TRUE(delegate.handleOpenURL(QUrl(QStringLiteral("kvkorvane://x?oldsearch=0"))));
    map->searchPress();
    auto *search = shownAbove<QUILSearchViewController>(map);
    ASSERT_NE(search, nullptr);
    search->gridPress();
    auto *grid = shownAbove<QUILGridViewController>(map);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->boundsArray(), search->boundsArray());
    grid->toggleLocalArea();
    EXPECT_FALSE(grid->gridContent().empty());
}
