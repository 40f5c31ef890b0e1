#include "app/AppDelegate.h"

#include "app/KVContainerViewController.h"
#include "app/MapScreenForEngine.h"
#include "app/KVScreenFactories.h"
#include "core/account/kvKeychainWrapper.h"
#include "core/analytics/kvAnalyticsManager.h"
#include "core/clock/kvTimeManager.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/messages/QuillmereUpdates.h"
#include "core/push/APNSManager.h"
#include "core/push/KVPushPayload.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVAppleMapViewController.h"
#include "map/KVMapBaseViewController.h"
#include "map/KVMapController.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Application.h"
#include "platform/services/BookmarkStore.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/SessionBus.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/KVScreenRouter.h"
#include "ui/KVSystemKeychain.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStringDecoder>

#include <cctype>

#include <optional>

namespace {

QPointer<AppDelegate> g_delegate;

// The text with its percent escapes decoded as UTF-8; nullopt when an escape is not "%" and two
// hexadecimal digits, or the bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) != '%') {
            bytes.append(in.at(i));
            continue;
        }
        if (i + 2 >= in.size() || !isxdigit(uchar(in.at(i + 1))) || !isxdigit(uchar(in.at(i + 2))))
            return std::nullopt;
        bytes.append(char(QByteArray::fromHex(in.mid(i + 1, 2)).at(0)));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

// A hidden launch key's value: a whole number from 0 to AppDelegate::kMaxHiddenValue.
std::optional<int> hiddenValue(const QMap<QString, QString> &query, const QString &key)
{
    const auto it = query.constFind(key);
    if (it == query.constEnd())
        return std::nullopt;
    const QString &text = *it;
    bool digits = !text.isEmpty() && text.size() <= 2;
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits || text.toInt() > AppDelegate::kMaxHiddenValue) {
        platform::log(QStringLiteral("Launch link: the value of \"%@\" is not a small whole number; skipped"), key);
        return std::nullopt;
    }
    return text.toInt();
}

bool isFlightText(const QString &text)
{
    if (text.isEmpty() || text.size() > AppDelegate::kMaxFlightLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' '
                             || u == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// Writes a setting as a writer must: the store's value and its user-defaults key.
void writeSetting(kvSettingsManager::Setting setting, int value)
{
    kvSettingsManager::sharedInstance().storeValue(setting, value);
}

platform::BookmarkEvent bookmark(const char *name, double lat, double lon, double latspan, double lonspan)
{
    platform::BookmarkEvent event;
    event.name = QString::fromUtf8(name);
    event.lat = lat;
    event.lon = lon;
    event.latspan = latspan;
    event.lonspan = lonspan;
    return event;
}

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

KVMapEngine AppDelegate::visibleMapEngine()
{
    const AppDelegate *delegate = sharedDelegate();
    const KVContainerViewController *root = delegate ? delegate->viewController() : nullptr;
    const KVMapBaseViewController *mapScreen = root ? root->mapController() : nullptr;
    const KVMapController *adapter = mapScreen ? mapScreen->mapController() : nullptr;
    if (!adapter)
        return KVMapEngine::Unknown;
    if (adapter->isAppleMap())
        return KVMapEngine::AppleMap;
    return adapter->isGoogleMap() ? KVMapEngine::GoogleMap : KVMapEngine::Unknown;
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions)
{
    // The platform's push and link calls come here from now on.
    platform::Application::sharedInstance().setDelegate(this);
    // The map screen made at step 11 needs the shipped airport list: it is read and parsed on a
    // worker thread meanwhile instead of on the main thread then.
    KVMapBaseViewController::prefetchAirportList();
    // Showing the window connects Qt's accessibility bridge to the session bus, which may first
    // have to be started: that happens on a worker thread meanwhile (main() has started it
    // already; a launch from elsewhere starts it here).
    platform::SessionBus::connectInBackground();

    // 1. The second map engine's service key, when one is set (the maps need none); a key the
    // service refuses is only logged.
    if (const QString mapsKey = platform::ServiceKeys::mapsKey();
        !mapsKey.isEmpty() && !platform::MapServices::provideAPIKey(mapsKey))
        platform::log(QStringLiteral("Google Maps authentication failed"));

    // 2. Usage analytics.
    kvAnalyticsManager::sharedInstance().startAnalytics();

    // 3. Crash reporter: reports go out automatically, under the live identifier.
    auto &reporter = platform::CrashReporter::sharedInstance();
    reporter.configure(platform::ServiceKeys::crashReporterBetaIdentifier(),
                       platform::ServiceKeys::crashReporterLiveIdentifier());
    reporter.setDelegate({[this] { return userEmailForCrashManager(); }, [] { return true; }});
    reporter.setCrashReportStatus(2);
    reporter.start();

    // 4. The look of bars, bar buttons, tab bars and switches.
    setupCustomStyling();

    // 5-6. Settings and filter values.
    kvSettingsManager::sharedInstance();
    kvFilterManager::sharedInstance().loadSettings();
    kvPlaneMarkerManager::sharedInstance();

    // 7. Network activity indicator.
    platform::NetworkActivity::sharedInstance().setEnabled(true);

    // 8. Bookmark store.
    managedObjectContext();

    // The account store keeps its passwords in the desktop's keychain.
    kvKeychainWrapper::setBackend(std::make_shared<KVSystemKeychain>());

    // 9. The window, with the bounds of the main screen; the root container and the map screen
    // go into it.
    m_window = std::make_unique<platform::Window>(platform::Screen::mainBounds().size().toSize());
    m_window->setWindowTitle(QStringLiteral("Korvane"));

    // The screens that the map screen opens and that this build has.
    registerScreenFactories(KVScreenRouter::sharedInstance());

    // 10. The root container.
    m_viewController = std::make_unique<KVContainerViewController>();
    m_window->setRootViewController(m_viewController.get());

    // 11. The map screen of the chosen engine, with the bookmark store.
    KVMapBaseViewController *mapScreen =
        makeMapScreenForEngine(kvSettingsManager::sharedInstance().MapImplementationType());
    mapScreen->setManagedObjectContext(managedObjectContext());
    m_viewController->setVisibleMapController(mapScreen);

    // 12. Push notifications: alerts and sounds. The token comes back by
    // didRegisterForRemoteNotificationsWithDeviceToken().
    platform::Application::sharedInstance().registerForRemoteNotificationTypes(
        platform::Application::RemoteNotificationTypeAlert | platform::Application::RemoteNotificationTypeSound);

    // 13. A launching push payload names an aircraft for the next feed reply, and on the
    // platform map a chart entry shows its message. Nothing else of it is used here.
    const QVariant launchPayload = launchOptions.value(QStringLiteral("remoteNotification"));
    if (launchPayload.typeId() == QMetaType::QVariantMap) {
        const KVPushPayload payload(launchPayload.toMap());
        if (!payload.adsHex().isEmpty())
            kvLiveDataManager::sharedInstance().processAPNSWithAdsHex(payload.adsHex());
        showChartMessage(payload);
    }

    // Life cycle: the delegate hears of its changes (the window is followed from the end of the
    // launch).
    auto &lifecycle = platform::AppLifecycle::sharedInstance();
    connect(&lifecycle, &platform::AppLifecycle::willResignActive, this, &AppDelegate::applicationWillResignActive);
    connect(&lifecycle, &platform::AppLifecycle::didEnterBackground, this, &AppDelegate::applicationDidEnterBackground);
    connect(&lifecycle, &platform::AppLifecycle::willEnterForeground, this,
            &AppDelegate::applicationWillEnterForeground);
    connect(&lifecycle, &platform::AppLifecycle::didBecomeActive, this, &AppDelegate::applicationDidBecomeActive);
    connect(&lifecycle, &platform::AppLifecycle::willTerminate, this, &AppDelegate::applicationWillTerminate);

    // 14. Show the window.
    m_window->makeKeyAndVisible();

    // 15. The rate prompt hears of the launch.
    platform::RatePrompt::sharedInstance().appLaunched(true);

    // 16. The maker's message page.
    QuillmereUpdates::appLaunched();

    // 17. Seeding for a fresh install or a new build, after the settings store has loaded.
    versionCheck();

    // Only now does the life cycle follow the window: the shown window makes the application
    // active, and the feed that this starts asks with the seeded settings (airport codes, the
    // scheduled flights) from its first request on.
    lifecycle.attach(m_window.get());
    return true;
}

bool AppDelegate::showChartMessage(const KVPushPayload &payload)
{
    if (!payload.isChartMessage() || !payload.chartMessage() || !m_viewController)
        return false;
    auto *appleMap = qobject_cast<KVAppleMapViewController *>(m_viewController->mapController());
    if (!appleMap)
        return false;
    appleMap->chartAlert(*payload.chartMessage());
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
    QuillmereUpdates::appLaunched();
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

// --- launch links ----------------------------------------------------------------------------------

bool AppDelegate::handleOpenURL(const QUrl &url)
{
    if (url.isEmpty())
        return false;
    if (url.scheme() == kURLScheme)
        parseURLForLaunch(url);
    return true;
}

bool AppDelegate::openURL(const QUrl &url, const QString &, const QVariant &)
{
    return handleOpenURL(url);
}

QMap<QString, QString> AppDelegate::parseQueryString(const QString &query)
{
    QMap<QString, QString> pairs;
    if (query.isEmpty())
        return pairs;
    const QStringList parts = query.split(QLatin1Char('&'));
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            if (!part.isEmpty())
                platform::log(QStringLiteral("Launch link: a query part without a key and value is skipped"));
            continue;
        }
        const std::optional<QString> key = percentDecoded(part.left(equals));
        const std::optional<QString> value = percentDecoded(part.mid(equals + 1));
        if (!key || !value) {
            platform::log(QStringLiteral("Launch link: a query part with a broken escape is skipped"));
            continue;
        }
        pairs.insert(*key, *value);
    }
    return pairs;
}

void AppDelegate::parseURLForLaunch(const QUrl &url)
{
    const QMap<QString, QString> query = parseQueryString(url.query(QUrl::FullyEncoded));
    kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    platform::UserDefaults &defaults = platform::UserDefaults::standard();

    const auto flight = query.constFind(QStringLiteral("flight"));
    if (flight != query.constEnd()) {
        if (isFlightText(*flight))
            kvLiveDataManager::sharedInstance().processLaunchWithFlightNo(*flight);
        else
            platform::log(QStringLiteral("Launch link: the flight is not a flight number; skipped"));
    }
    const std::optional<int> screen = hiddenValue(query, QStringLiteral("screen"));
    if (screen)
        settings.setPlaneDetails(*screen);
    if (const std::optional<int> tarnTest = hiddenValue(query, QStringLiteral("tarntest"))) {
        settings.setTARNTest(*tarnTest);
        defaults.setInteger(*tarnTest, kvSettingsManager::key(kvSettingsManager::Setting::TARNTest));
        defaults.synchronize();
    }
    if (const std::optional<int> v2Design = hiddenValue(query, QStringLiteral("v2design"))) {
        defaults.setInteger(*v2Design, QStringLiteral("useV2PlaneDetailDesign"));
        defaults.synchronize();
        settings.setPlaneDetails(screen.value_or(0));
    }
    if (const std::optional<int> oldSearch = hiddenValue(query, QStringLiteral("oldsearch")))
        settings.setSearchScreen(*oldSearch);
}

// --- push ----------------------------------------------------------------------------------------------

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken)
{
    APNSManager::sharedInstance().registerDeviceWithServer(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString &error)
{
    // Without a token the alert service cannot be reached: say so once, with the reason.
    platform::logWarning(QStringLiteral("Push alerts are not available in this run: %@"), error);
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap &payload)
{
    APNSManager &push = APNSManager::sharedInstance();
    kvLiveDataManager &feed = kvLiveDataManager::sharedInstance();
    if (platform::AppLifecycle::sharedInstance().applicationState() == platform::AppLifecycle::State::Active)
        push.setNeedsLoading(true);
    const KVPushPayload parsed(payload);
    if (!parsed.adsHex().isEmpty()) {
        feed.processAPNSWithAdsHex(parsed.adsHex());
        push.setLastCustom(parsed.aps());
    }
    showChartMessage(parsed);
    // The named aircraft's reply comes at once.
    feed.startTimer();
}

// --- version seeding ---------------------------------------------------------------------------------

QList<platform::BookmarkEvent> AppDelegate::freshInstallBookmarks()
{
    return {bookmark("Amsterdam, Netherlands", 52.25, 4.75, 0.7, 0.88),
            bookmark("London, UK", 51.47, -0.43, 0.71, 0.88),
            bookmark("Los Angeles, USA", 34.01, -118.52, 7.59, 7.03),
            bookmark("Melbourne, Australia", -38.109, 144.822, 7.18, 7.03)};
}

QList<platform::BookmarkEvent> AppDelegate::bookmarks340()
{
    return {bookmark("New York City, USA", 40.398, -73.671, 4.5845, 3.515625),
            bookmark("São Paulo, Brazil", -22.999, -46.4625, 22.054, 14.0625),
            bookmark("Hong Kong", 22.1722, 114.087, 5.57, 3.51625),
            bookmark("Dubai, UAE", 25.295, 54.598, 10.873, 7.03125)};
}

void AppDelegate::versionCheck()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    const QString build = platform::DeviceInfo::bundleVersion();
    const QString shortVersion = platform::DeviceInfo::bundleShortVersion();
    if (!defaults.hasKey(kPrevStartupVersionsKey)) {
        firstStartAfterFreshInstall();
        defaults.setObject(QVariantList{build}, kPrevStartupVersionsKey);
    } else {
        // Only text entries count; a value that is not an array counts as an empty list.
        QVariantList versions = defaults.arrayForKey(kPrevStartupVersionsKey);
        const bool seen = std::any_of(versions.cbegin(), versions.cend(), [&build](const QVariant &v) {
            return v.typeId() == QMetaType::QString && v.toString() == build;
        });
        if (!seen) {
            firstStartAfterUpgradeDowngrade(shortVersion);
            versions.append(build);
            defaults.setObject(versions, kPrevStartupVersionsKey);
        }
    }
    defaults.synchronize();
}

void AppDelegate::firstStartAfterFreshInstall()
{
    using Setting = kvSettingsManager::Setting;
    const int multitasking = kvSettingsManager::sharedInstance().isMultitaskingCapable() ? 1 : 0;
    writeSetting(Setting::MoveShips, multitasking);
    writeSetting(Setting::FAAData, multitasking);
    writeSetting(Setting::MapImplementationType, 0);
    writeSetting(Setting::ICAOType, 1);
    platform::UserDefaults::standard().synchronize();
    addBookmarks(freshInstallBookmarks());
    add340Bookmarks();
    add340Settings();
}

void AppDelegate::firstStartAfterUpgradeDowngrade(const QString &)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    // Every version change sets the scheduled flights by the device's multitasking, whatever the
    // user chose.
    const int multitasking = kvSettingsManager::sharedInstance().isMultitaskingCapable() ? 1 : 0;
    writeSetting(kvSettingsManager::Setting::FAAData, multitasking);
    if (!defaults.boolForKey(k340BookmarksKey))
        add340Bookmarks();
    if (!defaults.boolForKey(k340SettingsKey))
        add340Settings();
    defaults.synchronize();
}

bool AppDelegate::addBookmarks(const QList<platform::BookmarkEvent> &bookmarks)
{
    platform::BookmarkStore *store = managedObjectContext();
    bool allSaved = true;
    for (const platform::BookmarkEvent &seed : bookmarks) {
        const QList<platform::BookmarkEvent> stored = store->fetchEvents();
        const bool present = std::any_of(stored.cbegin(), stored.cend(),
                                         [&seed](const platform::BookmarkEvent &e) { return e.name == seed.name; });
        if (present)
            continue;
        store->insertEvent(seed);
        QString error;
        if (!store->save(&error)) {
            platform::log(QStringLiteral("%@"), error);
            allSaved = false;
        }
    }
    return allSaved;
}

void AppDelegate::add340Bookmarks()
{
    if (!addBookmarks(bookmarks340()))
        return; // tried again at the next version change
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setBool(true, k340BookmarksKey);
    defaults.synchronize();
}

void AppDelegate::add340Settings()
{
    using Setting = kvSettingsManager::Setting;
    writeSetting(Setting::DisplayType, 1);  // labels show the flight number
    writeSetting(Setting::ShowFlightNo, 2); // black on yellow labels
    writeSetting(Setting::oldIcons, 1);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (!defaults.synchronize())
        return; // tried again at the next version change
    defaults.setBool(true, k340SettingsKey);
    defaults.synchronize();
}
