#include "app/AppDelegate.h"

#include "app/KVContainerViewController.h"
#include "app/KVScreenFactories.h"
#include "core/analytics/kvAnalyticsManager.h"
#include "core/clock/kvTimeManager.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVAppleMapViewController.h"
#include "map/KVMapBaseViewController.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/BookmarkStore.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/KVScreenRouter.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
namespace {
QPointer<AppDelegate> g_delegate;
} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    g_delegate = this;
}

AppDelegate::~AppDelegate()
{
    platform::AppLifecycle::sharedInstance().detach();
}

AppDelegate *AppDelegate::sharedDelegate()
{
    return g_delegate.data();
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions)
{
    // 1. The second map engine's service key; a refusal is only logged.
    step(QStringLiteral("mapServiceKey"));
    if (!platform::MapServices::provideAPIKey(platform::ServiceKeys::mapsKey()))
        platform::log(QStringLiteral("Google Maps authentication failed"));

    // 2. Usage analytics.
    step(QStringLiteral("analytics"));
    kvAnalyticsManager::sharedInstance().startAnalytics();

    // 3. Crash reporter: reports go out automatically, under the live identifier.
    step(QStringLiteral("crashReporter"));
    auto &reporter = platform::CrashReporter::sharedInstance();
    reporter.configure(platform::ServiceKeys::crashReporterBetaIdentifier(),
                       platform::ServiceKeys::crashReporterLiveIdentifier());
    reporter.setDelegate({[this] { return userEmailForCrashManager(); }, [] { return true; }});
    reporter.setCrashReportStatus(2);
    reporter.start();

    // 4. The look of bars, bar buttons, tab bars and switches.
    step(QStringLiteral("customStyling"));
    setupCustomStyling();

    // 5-6. Settings and filter values.
    step(QStringLiteral("settings"));
    kvSettingsManager::sharedInstance();
    step(QStringLiteral("filter"));
    kvFilterManager::sharedInstance().loadSettings();
    kvPlaneMarkerManager::sharedInstance();

    // 7. Network activity indicator.
    step(QStringLiteral("networkActivity"));
    platform::NetworkActivity::sharedInstance().setEnabled(true);

    // 8. Bookmark store.
    step(QStringLiteral("bookmarkStore"));
    managedObjectContext();

    // 9. The window, with the bounds of the main screen; the root container and the map screen
    // go into it.
    step(QStringLiteral("window"));
    m_window = std::make_unique<platform::Window>(platform::Screen::mainBounds().size().toSize());
    m_window->setWindowTitle(QStringLiteral("Korvane"));

    // The screens that the map screen opens and that this build has.
    registerScreenFactories(KVScreenRouter::sharedInstance());

    // 10. The root container.
    step(QStringLiteral("rootContainer"));
    m_viewController = std::make_unique<KVContainerViewController>();
    m_window->setRootViewController(m_viewController.get());

    // 11. The map screen of the chosen engine, with the bookmark store. The second engine's
    // screen is not part of this build yet: every engine setting opens the platform map.
    step(QStringLiteral("mapScreen"));
    const int engine = kvSettingsManager::sharedInstance().MapImplementationType();
    if (engine != 0)
        platform::log(QStringLiteral("Map engine %1 is not available: showing the platform map").arg(engine));
    auto *mapScreen = new KVAppleMapViewController;
    mapScreen->setManagedObjectContext(managedObjectContext());
    m_viewController->setVisibleMapController(mapScreen);

    // 13. A launching push payload names an aircraft for the next feed reply, and on the
    // platform map a chart entry shows its message.
    const QVariantMap payload = launchOptions.value(QStringLiteral("remoteNotification")).toMap();
    const QVariant custom = payload.value(QStringLiteral("custom"));
    if (custom.typeId() == QMetaType::QVariantMap) {
        const QVariantMap customMap = custom.toMap();
        const QVariant adsHex = customMap.value(QStringLiteral("adshex"));
        if (adsHex.typeId() == QMetaType::QString && !adsHex.toString().isEmpty()) {
            step(QStringLiteral("launchPush"));
            kvLiveDataManager::sharedInstance().processAPNSWithAdsHex(adsHex.toString());
        }
        auto *appleMap = qobject_cast<KVAppleMapViewController *>(m_viewController->mapController());
        if (appleMap && customMap.contains(QStringLiteral("chart"))) {
            step(QStringLiteral("launchChartAlert"));
            appleMap->chartAlert(customMap.value(QStringLiteral("message")).toString());
        }
    }

    // Life cycle: follow the window from here on.
    auto &lifecycle = platform::AppLifecycle::sharedInstance();
    connect(&lifecycle, &platform::AppLifecycle::willResignActive, this, &AppDelegate::applicationWillResignActive);
    connect(&lifecycle, &platform::AppLifecycle::didEnterBackground, this, &AppDelegate::applicationDidEnterBackground);
    connect(&lifecycle, &platform::AppLifecycle::willEnterForeground, this,
            &AppDelegate::applicationWillEnterForeground);
    connect(&lifecycle, &platform::AppLifecycle::didBecomeActive, this, &AppDelegate::applicationDidBecomeActive);
    connect(&lifecycle, &platform::AppLifecycle::willTerminate, this, &AppDelegate::applicationWillTerminate);
    lifecycle.attach(m_window.get());

    // 14. Show the window.
    step(QStringLiteral("showWindow"));
    m_window->makeKeyAndVisible();

    // 15. The rate prompt hears of the launch.
    step(QStringLiteral("ratePrompt"));
    platform::RatePrompt::sharedInstance().appLaunched(true);
    return true;
}

void AppDelegate::setupCustomStyling()
{
    using platform::BarMetrics;
    using platform::Image;
    using platform::TextAttributes;
    if (platform::DeviceInfo::systemVersionNumber() < 5.0)
        return;
    auto &look = platform::Appearance::shared();
    const QColor titleGrey(95, 97, 102);
    const QColor white(Qt::white);
    const QPointF offset(0, 1);
    const auto named = [](const char *name) { return Image::named(QString::fromLatin1(name)); };

    // 1. Navigation bar backgrounds.
    look.setNavigationBarBackgroundImage(named("nav-bar-bg.png"), BarMetrics::Default);
    look.setNavigationBarBackgroundImage(named("nav-bar-bg-h.png"), BarMetrics::LandscapePhone);

    // 2. Navigation bar title.
    look.setNavigationBarTitleTextAttributes(TextAttributes{std::nullopt, titleGrey, white, offset});

    // 3. Bar button backgrounds.
    look.setBarButtonBackgroundImage(named("navbar-button-normal.png").stretchable(4, 0),
                                     platform::ControlStateNormal, BarMetrics::Default);
    look.setBarButtonBackgroundImage(named("navbar-button-highlighted.png").stretchable(10, 0),
                                     platform::ControlStateHighlighted, BarMetrics::Default);
    look.setBarButtonBackgroundImage(named("navbar-button-normal-h.png").stretchable(4, 0),
                                     platform::ControlStateNormal, BarMetrics::LandscapePhone);
    look.setBarButtonBackgroundImage(named("navbar-button-highlighted-h.png").stretchable(10, 0),
                                     platform::ControlStateHighlighted, BarMetrics::LandscapePhone);

    // 4. Back button backgrounds.
    look.setBackButtonBackgroundImage(named("navbar-back-button-normal.png").stretchable(15, 0),
                                      platform::ControlStateNormal, BarMetrics::Default);
    look.setBackButtonBackgroundImage(named("navbar-back-button-highlighted.png").stretchable(13, 0),
                                      platform::ControlStateHighlighted, BarMetrics::Default);
    look.setBackButtonBackgroundImage(named("navbar-back-button-normal-h.png").stretchable(15, 0),
                                      platform::ControlStateNormal, BarMetrics::LandscapePhone);
    look.setBackButtonBackgroundImage(named("navbar-back-button-highlighted-h.png").stretchable(13, 0),
                                      platform::ControlStateHighlighted, BarMetrics::LandscapePhone);

    // 5. Bar button titles.
    look.setBarButtonTitleTextAttributes(TextAttributes{std::nullopt, titleGrey, white, offset},
                                         platform::ControlStateNormal);
    look.setBarButtonTitleTextAttributes(TextAttributes{std::nullopt, QColor(128, 128, 128), white, offset},
                                         platform::ControlStateDisabled);
    look.setBarButtonTitleTextAttributes(TextAttributes{std::nullopt, white, QColor(131, 134, 141), offset},
                                         platform::ControlStateHighlighted);

    // 6. Tab bar images.
    look.setTabBarBackgroundImage(named("tabbar-bg.png"));
    look.setTabBarSelectionIndicatorImage(named("tabbar-selected-bg.png"));

    // 7. Tab bar item titles.
    look.setTabBarItemTitleTextAttributes(
        TextAttributes{platform::Fonts::boldSystemFont(10), QColor(215, 215, 217), QColor(37, 41, 49), offset},
        platform::ControlStateNormal);
    look.setTabBarItemTitleTextAttributes(
        TextAttributes{platform::Fonts::boldSystemFont(10), white, QColor(27, 31, 36), offset},
        platform::ControlStateSelected);

    // 8. Switches.
    look.setSwitchOnTintColor(QColor(82, 152, 215));
    if (platform::Appearance::switchesAcceptTintColor())
        look.setSwitchTintColor(QColor(229, 230, 236));

    // 9. Shadow images, where bars have them: a bar made only to ask.
    bool hasShadowImage = false;
    {
        platform::NavigationBar probe;
        probe.setGeometry(0, 0, 0, 0);
        hasShadowImage = probe.respondsToShadowImage();
    }
    if (hasShadowImage) {
        look.setTabBarShadowImage(named("tabbar-shadow.png"));
        look.setNavigationBarShadowImage(Image());
    }
}

void AppDelegate::applicationWillResignActive()
{
    kvLiveDataManager::sharedInstance().stopTimer();
}

void AppDelegate::applicationDidEnterBackground()
{
    kvLiveDataManager::sharedInstance().stopTimer();
    if (m_store && m_store->hasChanges()) {
        QString error;
        if (!m_store->save(&error))
            platform::log(QStringLiteral("Bookmarks not saved: %@"), error);
    }
}

void AppDelegate::applicationWillEnterForeground()
{
    platform::RatePrompt::sharedInstance().appEnteredForeground(true);
    kvLiveDataManager::sharedInstance().startTimer();
    kvTimeManager::sharedInstance().getAndSetOffset();
}

void AppDelegate::applicationDidBecomeActive()
{
    if (!kvSettingsManager::sharedInstance().isMultitaskingCapable())
        return;
    kvLiveDataManager::sharedInstance().startTimer();
    kvTimeManager::sharedInstance().getAndSetOffset();
}

void AppDelegate::applicationWillTerminate()
{
    kvLiveDataManager::sharedInstance().stopTimer();
}

QString AppDelegate::applicationDocumentsDirectory() const
{
    return platform::dataDirectory();
}

platform::BookmarkStore *AppDelegate::managedObjectContext()
{
    if (!m_store) {
        m_store = std::make_unique<platform::BookmarkStore>(
            QDir(applicationDocumentsDirectory()).filePath(QStringLiteral("locationDB.sqlite")));
        if (!m_store->isPersistent()) {
            platform::log(QStringLiteral("Unresolved error %@, %@"), m_store->openError(), m_store->filePath());
            platform::logWarning(QStringLiteral("Bookmarks are kept in memory only for this run"));
        } else if (!m_store->isWritable()) {
            platform::logWarning(QStringLiteral("Bookmark store %@ cannot be written (%@): new bookmarks are kept "
                                                "in memory only for this run"),
                                 m_store->filePath(), m_store->openError());
        }
    }
    return m_store.get();
}

QString AppDelegate::userEmailForCrashManager() const
{
    const QString email = platform::UserDefaults::standard().stringForKey(QStringLiteral("kvIDEmail"));
    return email.isEmpty() ? QString() : email;
}
