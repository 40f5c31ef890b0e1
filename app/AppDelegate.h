#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

#include "platform/services/ApplicationDelegate.h"
#include "platform/ui/Window.h"
#include "ui/KVMapEngine.h"

class KVContainerViewController;
class KVPushPayload;

namespace platform {
class BookmarkStore;
struct BookmarkEvent;
}

// The application delegate: starts the application in its fixed order, follows the life cycle
// with the live feed and the server clock, and owns the bookmark store and the window. It opens
// the application's "kvkorvane" links, hands the push token to the push-device client, reacts
// to push payloads received while running, and seeds settings and bookmarks once per version.
class AppDelegate : public QObject, public platform::ApplicationDelegate
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running application (the one most recently created), or null.
    static AppDelegate *sharedDelegate();

    static inline const QString kURLScheme = QStringLiteral("kvkorvane");
    // User-defaults keys of the version seeding.
    static inline const QString kPrevStartupVersionsKey = QStringLiteral("prevStartupVersions");
    static inline const QString k340BookmarksKey = QStringLiteral("340Bookmarks");
    static inline const QString k340SettingsKey = QStringLiteral("340Settings");
    // Launch links: the longest flight text taken, and the largest value of the hidden keys.
    static constexpr qsizetype kMaxFlightLength = 10;
    static constexpr int kMaxHiddenValue = 99;

    // The launch order. `launchOptions` may hold "remoteNotification" (a push payload map).
    // Becomes platform::Application's delegate.
    bool didFinishLaunchingWithOptions(const QVariantMap &launchOptions = {});

    // The application-wide look of navigation bars, bar buttons, tab bars and switches (through
    // platform::Appearance); nothing at all on systems below 5.0.
    void setupCustomStyling();

    // Life-cycle hooks, connected to platform::AppLifecycle by the launch.
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // The bookmark store ("locationDB.sqlite" in the documents folder), opened on first use.
    // When the file cannot be opened, or can be read but not written, the store keeps new
    // bookmarks in memory, and the log warns once.
    platform::BookmarkStore *managedObjectContext();
    QString applicationDocumentsDirectory() const;

    // The window, made at launch with the main screen's bounds (platform::Screen).
    platform::Window *window() const { return m_window.get(); }

    // The root container (launch step 10); through it the visible map screen (mapController).
    KVContainerViewController *viewController() const { return m_viewController.get(); }

    // The engine of the visible map screen: the running delegate's root container, its map
    // screen and that screen's engine adapter; Unknown when any of them is missing.
    static KVMapEngine visibleMapEngine();

    // The crash reporter's question: the e-mail address of the stored account, if any.
    QString userEmailForCrashManager() const;

    // --- launch links ------------------------------------------------------------------------
    // Answers NO for an empty address and YES for every other; a "kvkorvane" address is read by
    // parseURLForLaunch(), any other scheme is ignored.
    bool handleOpenURL(const QUrl &url) override;
    bool openURL(const QUrl &url, const QString &sourceApplication = QString(), const QVariant &annotation = {});
    // Applies the query keys, in this order: "flight" (the feed waits for that flight),
    // "screen", "tarntest", "v2design", "oldsearch". Keys not named are ignored. The flight is
    // taken only as 1 to kMaxFlightLength letters, digits, spaces and hyphens; the hidden keys
    // only as whole numbers from 0 to kMaxHiddenValue; a value that does not fit is skipped
    // (logged).
    void parseURLForLaunch(const QUrl &url);
    // The query's pairs: split on "&", each part on its first "=" (so a value may hold "="),
    // key and value percent-decoded as UTF-8. A part without "=", with an empty key or with an
    // escape that does not decode is skipped; a later key replaces an earlier one.
    static QMap<QString, QString> parseQueryString(const QString &query);

    // --- push ----------------------------------------------------------------------------------
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken) override;
    // Nothing: the registration is tried again at the next launch.
    void didFailToRegisterForRemoteNotificationsWithError(const QString &error) override;
    // In front: the push-device client's needsLoading is set (the map screen shows the alert);
    // a payload naming an aircraft marks it for the feed and keeps its "aps" as lastCustom; a
    // chart message is shown on the platform map; then the feed's timers start.
    void didReceiveRemoteNotification(const QVariantMap &payload) override;

    // --- version seeding -----------------------------------------------------------------------
    // The last launch step: seeds a fresh install or a build not started before, and records the
    // build in "prevStartupVersions".
    void versionCheck();
    void firstStartAfterFreshInstall();
    void firstStartAfterUpgradeDowngrade(const QString &shortVersion);
    // Adds each of the four 3.4.0 bookmarks not already stored by that name, saving after each;
    // "340Bookmarks" is set only when all of them are stored and saved.
    void add340Bookmarks();
    // The 3.4.0 label and icon settings; "340Settings" is set once they are written to disk.
    void add340Settings();

    // The bookmarks of a fresh install and of 3.4.0, in order.
    static QList<platform::BookmarkEvent> freshInstallBookmarks();
    static QList<platform::BookmarkEvent> bookmarks340();

private:
    // On the platform map, a chart message of the payload is shown; answers whether it was.
    bool showChartMessage(const KVPushPayload &payload);
    // Stores every bookmark not stored yet by its name, saving after each; false when a save
    // failed.
    bool addBookmarks(const QList<platform::BookmarkEvent> &bookmarks);

    std::unique_ptr<platform::BookmarkStore> m_store;
    std::unique_ptr<platform::Window> m_window;
    // Declared after the window: it goes first, taking the map screen with it, while the
    // window still exists.
    std::unique_ptr<KVContainerViewController> m_viewController;
};
