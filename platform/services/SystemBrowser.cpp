#include "platform/services/SystemBrowser.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#include <unistd.h>
#define KORVANE_XDG_OPEN 1
#endif

namespace platform {

namespace {

QMutex &browserHandlerMutex()
{
    static QMutex mutex;
    return mutex;
}

SystemBrowser::Handler &browserHandler()
{
    static SystemBrowser::Handler handler;
    return handler;
}

SystemBrowser::Handler currentHandler()
{
    QMutexLocker lock(&browserHandlerMutex());
    return browserHandler();
}

#ifdef KORVANE_XDG_OPEN

const QString kOpener = QStringLiteral("xdg-open");

// One address handed to xdg-open. Owned by the application object, so that it outlives the
// screen that asked; deletes itself when xdg-open ends. When the application quits first, the
// xdg-open still waiting on a browser is ended, the browser it started is not (it runs in the
// opener's own session, with its output going nowhere).
class DesktopOpener : public QObject
{
public:
    DesktopOpener(const QUrl &url, QObject *context, SystemBrowser::Completion done)
        : QObject(QCoreApplication::instance()),
          m_url(url),
          m_context(context),
          m_watchesContext(context != nullptr),
          m_done(std::move(done))
    {
        m_process.setProgram(kOpener);
        m_process.setArguments({url.toString(QUrl::FullyEncoded)});
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // Its own session: the browser it starts is not ended by a hang-up or an interrupt
        // meant for this application.
        m_process.setChildProcessModifier([] { ::setsid(); });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            log(QStringLiteral("Could not start %@ (%@); asking the desktop services instead"), kOpener,
                m_process.errorString());
            m_grace.stop();
            report(QDesktopServices::openUrl(m_url));
            deleteLater();
        });
        connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            m_grace.stop();
            const bool opened = status == QProcess::NormalExit && exitCode == 0;
            if (!opened && !m_reported) {
                if (status == QProcess::NormalExit)
                    log(QStringLiteral("%@ could not open %@ (exit status %@)"), kOpener, m_url.toString(), exitCode);
                else
                    log(QStringLiteral("%@ ended abnormally while opening %@"), kOpener, m_url.toString());
            }
            report(opened);
            deleteLater();
        });
        m_grace.setSingleShot(true);
        m_grace.setInterval(SystemBrowser::kStillRunningMeansOpenedMs);
        connect(&m_grace, &QTimer::timeout, this, [this] { report(true); });
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { stop(); });
    }

    ~DesktopOpener() override { stop(); }

    void start()
    {
        m_grace.start();
        m_process.start();
    }

private:
    void report(bool opened)
    {
        if (m_reported)
            return;
        m_reported = true;
        SystemBrowser::Completion done = std::move(m_done);
        m_done = nullptr;
        if (done && (!m_watchesContext || m_context))
            done(opened);
    }

    // Quietly ends an xdg-open that is still waiting, with nobody told about it any more.
    void stop()
    {
        m_reported = true;
        m_done = nullptr;
        m_grace.stop();
        m_process.disconnect(this);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QUrl m_url;
    QPointer<QObject> m_context;
    bool m_watchesContext = false;
    SystemBrowser::Completion m_done;
    bool m_reported = false;
    QTimer m_grace;
    QProcess m_process;
};

#endif

// Hands an address already checked to xdg-open; false where xdg-open is not there to use.
bool startDesktopOpener(const QUrl &url, QObject *context, SystemBrowser::Completion &done)
{
#ifdef KORVANE_XDG_OPEN
    if (QCoreApplication::instance() && !QStandardPaths::findExecutable(kOpener).isEmpty()) {
        (new DesktopOpener(url, context, std::move(done)))->start();
        return true;
    }
#else
    Q_UNUSED(url);
    Q_UNUSED(context);
    Q_UNUSED(done);
#endif
    return false;
}

} // namespace

void SystemBrowser::setHandler(Handler handler)
{
    QMutexLocker lock(&browserHandlerMutex());
    browserHandler() = std::move(handler);
}

bool SystemBrowser::open(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    if (const Handler handler = currentHandler())
        return handler(url);
    SystemBrowser::Completion none;
    if (startDesktopOpener(url, nullptr, none))
        return true;
    return QDesktopServices::openUrl(url);
}

void SystemBrowser::open(const QUrl &url, QObject *context, Completion done)
{
    if (!isWebAddress(url)) {
        if (done)
            done(false);
        return;
    }
    if (const Handler handler = currentHandler()) {
        const bool opened = handler(url);
        if (done)
            done(opened);
        return;
    }
    if (!startDesktopOpener(url, context, done)) {
        const bool opened = QDesktopServices::openUrl(url);
        if (done)
            done(opened);
    }
}

bool SystemBrowser::isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace platform
