#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "platform/ui/Window.h"

class KVContainerViewController;

namespace platform {
class BookmarkStore;
}

// The application delegate: starts the application in its fixed order, follows the life cycle
// with the live feed and the server clock, and owns the bookmark store and the window.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running application (the one most recently created), or null.
    static AppDelegate *sharedDelegate();

    // The launch order. `launchOptions` may hold "remoteNotification" (a push payload map).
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

    // The crash reporter's question: the e-mail address of the stored account, if any.
    QString userEmailForCrashManager() const;

    // The launch steps in the order they ran (diagnostics and tests).
    QStringList launchSteps() const { return m_launchSteps; }

private:
    void step(const QString &name) { m_launchSteps.append(name); }

    std::unique_ptr<platform::BookmarkStore> m_store;
    std::unique_ptr<platform::Window> m_window;
    // Declared after the window: it goes first, taking the map screen with it, while the
    // window still exists.
    std::unique_ptr<KVContainerViewController> m_viewController;
    QStringList m_launchSteps;
};
