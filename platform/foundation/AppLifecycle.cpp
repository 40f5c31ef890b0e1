/*
 * Keeps one process-wide life-cycle state machine (Inactive, Active, Background) in step with a
 * single watched window and with the application's quit. The event filter turns show, hide and
 * window-state events into calls to followWindow. followWindow reads the window's "visible" and
 * "minimized" properties and routes to becomeActive or enterBackground. Those pass through the
 * middle state so each signal comes in order, and setState emits stateChanged only on a real
 * change. Once terminate sets m_terminated, no transition runs.
 */
#include "platform/foundation/AppLifecycle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

namespace platform {

AppLifecycle &AppLifecycle::sharedInstance()
{
    static AppLifecycle *instance = new AppLifecycle(); // lives until the process ends
    return *instance;
}

AppLifecycle::AppLifecycle()
{
    // Without an application object there is nothing to connect to yet; attach tries the
    // connection again later.
    if (QCoreApplication::instance()) {
        m_quitConnection =
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &AppLifecycle::terminate);
    }
}

void AppLifecycle::attach(QObject *window)
{
    // Dropping the earlier window's filter first means only one window is ever followed.
    detach();
    // A default QMetaObject::Connection tests false, so the quit connection is made only once.
    if (!m_quitConnection && QCoreApplication::instance()) {
        m_quitConnection =
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &AppLifecycle::terminate);
    }
    if (!window)
        return;
    m_window = window;
    window->installEventFilter(this);
    // A window that is not shown yet says nothing; its first showing makes the application active.
    if (window->property("visible").toBool())
        followWindow();
}

void AppLifecycle::detach()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window.clear();
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    // Events for other objects pass through. The base eventFilter returns false, so no event is
    // ever consumed.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            followWindow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Brings the state in line with what the window shows now: a visible, not minimised window
// is active; a hidden or minimised one is in the background.
void AppLifecycle::followWindow()
{
    if (!m_window)
        return;
    // Example: visible true and minimized true give seen false, so a window that is shown but
    // minimised counts as in the background.
    const bool seen = m_window->property("visible").toBool() && !m_window->property("minimized").toBool();
    if (seen)
        becomeActive();
    else
        enterBackground();
}

void AppLifecycle::setState(State state)
{
    // Returning early keeps every stateChanged tied to a real change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void AppLifecycle::becomeActive()
{
    if (m_terminated)
        return;
    // From Background, enterForeground moves to Inactive and emits willEnterForeground, and the
    // next check then completes the step to Active. Starting from Inactive skips
    // willEnterForeground.
    if (m_state == State::Background)
        enterForeground();
    if (m_state == State::Inactive) {
        setState(State::Active);
        emit didBecomeActive();
    }
}

void AppLifecycle::resignActive()
{
    // Only an Active application can resign; from Inactive or Background this does nothing.
    if (m_terminated || m_state != State::Active)
        return;
    // Emitted before the state changes, so handlers still see Active from applicationState.
    emit willResignActive();
    setState(State::Inactive);
}

void AppLifecycle::enterBackground()
{
    if (m_terminated)
        return;
    // Active passes through Inactive first, so willResignActive always comes before
    // didEnterBackground.
    if (m_state == State::Active)
        resignActive();
    if (m_state == State::Inactive) {
        setState(State::Background);
        emit didEnterBackground();
    }
}

void AppLifecycle::enterForeground()
{
    if (m_terminated || m_state != State::Background)
        return;
    emit willEnterForeground();
    setState(State::Inactive);
}

void AppLifecycle::terminate()
{
    // A later call, such as the real quit after simulateTerminate, emits nothing.
    if (m_terminated)
        return;
    m_terminated = true;
    emit willTerminate();
}

} // namespace platform
