#include "app/AppDelegate.h"

#include "core/kvAnalyticsManager.h"
#include "core/kvFilterManager.h"
#include "core/kvLiveDataManager.h"
#include "core/kvPlaneMarkerManager.h"
#include "core/kvSettingsManager.h"
#include "core/kvTimeManager.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/BookmarkStore.h"
#include "platform/services/CrashReporter.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace {
QPointer<AppDelegate> g_delegate;
constexpr int kDefaultWindowWidth = 390;
constexpr int kDefaultWindowHeight = 844;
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

    // 9-11. The window; the root container and the map screen go into it.
    step(QStringLiteral("window"));
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Korvane"));
    m_window->resize(kDefaultWindowWidth, kDefaultWindowHeight);

    // 13. A launching push payload names an aircraft for the next feed reply.
    const QVariantMap payload = launchOptions.value(QStringLiteral("remoteNotification")).toMap();
    const QVariant custom = payload.value(QStringLiteral("custom"));
    if (custom.typeId() == QMetaType::QVariantMap) {
        const QVariant adsHex = custom.toMap().value(QStringLiteral("adshex"));
        if (adsHex.typeId() == QMetaType::QString && !adsHex.toString().isEmpty()) {
            step(QStringLiteral("launchPush"));
            kvLiveDataManager::sharedInstance().processAPNSWithAdsHex(adsHex.toString());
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
    m_window->show();

    // 15. The rate prompt hears of the launch.
    step(QStringLiteral("ratePrompt"));
    platform::RatePrompt::sharedInstance().appLaunched(true);
    return true;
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
            platform::log(QStringLiteral("Bookmarks are kept in memory only for this run"));
        }
    }
    return m_store.get();
}

QString AppDelegate::userEmailForCrashManager() const
{
    const QString email = platform::UserDefaults::standard().stringForKey(QStringLiteral("kvIDEmail"));
    return email.isEmpty() ? QString() : email;
}
