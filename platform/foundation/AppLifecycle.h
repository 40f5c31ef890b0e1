#pragma once

#include <QObject>
#include <QPointer>

namespace platform {

// The application's life-cycle states and transitions as the phone platform reports them,
// mapped onto a desktop window:
//
//   window minimised or hidden      -> willResignActive (when active), didEnterBackground
//   window shown / restored         -> willEnterForeground (when in background), didBecomeActive
//   the application quits           -> willTerminate (once); QCoreApplication::quit() closes
//                                      the windows first, so a visible window goes through
//                                      resign active and background before it
//
// Keyboard focus moving to another application changes nothing: on a desktop the window stays
// in view while the user works elsewhere (often on another monitor), and the application's
// resign-active handler stops the live feed, which would freeze a map that is still being
// watched. Only a window that can no longer be seen counts as leaving the foreground.
//
// The application starts Inactive; the first time the attached window is visible and not
// minimised it becomes Active (didBecomeActive, without willEnterForeground, as after a
// launch). Every signal is emitted on the main thread, in the order above, and only for a real
// change of state: a transition to the state the application is already in emits nothing.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    enum class State { Active, Inactive, Background };
    Q_ENUM(State)

    static AppLifecycle &sharedInstance();

    State applicationState() const { return m_state; }
    bool isTerminating() const { return m_terminated; }

    // Follows this window's visibility and minimised state (replacing a window attached
    // before) and the application's quit. The window is not owned. Any object with the
    // properties "visible" and "minimized" will do (a QWidget has both).
    void attach(QObject *window);
    void detach();
    QObject *attachedWindow() const { return m_window; }

    // Drive the transitions directly (tests, and a shell that knows better than the window).
    void becomeActive();     // Background: foreground + active; Inactive: active
    void resignActive();     // Active -> Inactive
    void enterBackground();  // Active: resign + background; Inactive: background
    void enterForeground();  // Background -> Inactive (willEnterForeground only)
    void terminate();        // willTerminate, once per process

    // Test names for the same transitions.
    void simulateBackground() { enterBackground(); }
    void simulateForeground() { becomeActive(); }
    void simulateTerminate() { terminate(); }

signals:
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();
    void stateChanged(platform::AppLifecycle::State state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppLifecycle();
    void setState(State state);
    void followWindow();

    State m_state = State::Inactive;
    bool m_terminated = false;
    QPointer<QObject> m_window;
    QMetaObject::Connection m_quitConnection;
};

} // namespace platform
