#pragma once

#include <QObject>
#include <QString>

namespace platform {

// The application's idle timer: while it is disabled, the screen does not sleep. On the desktop
// this asks the session's screen saver (org.freedesktop.ScreenSaver over D-Bus) to hold off
// and lets it go again; where there is no session bus or no screen saver service, the choice
// is only remembered and a log line says so once.
class IdleTimer : public QObject
{
    Q_OBJECT
public:
    static IdleTimer &sharedInstance();

    explicit IdleTimer(QObject *parent = nullptr);
    ~IdleTimer() override;

    bool isDisabled() const { return m_disabled; }
    // true: the screen never sleeps. Setting the state it already has does nothing.
    void setDisabled(bool disabled);

    // The screen saver's inhibition cookie while one is held (0 when none).
    quint32 inhibitCookie() const { return m_cookie; }

signals:
    void disabledChanged(bool disabled);

private:
    void inhibit();
    void release();

    bool m_disabled = false;
    quint32 m_cookie = 0;
    bool m_pending = false;      // an Inhibit call is out
    bool m_reportedMissing = false;
};

} // namespace platform
