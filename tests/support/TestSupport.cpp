/*
 * Implements the shared test helpers: a mutex-guarded list of captured log lines, fixture and
 * artifact paths from build-time macros, and event-loop waits with a time limit. It also provides
 * two scope guards: one lowers the calling thread's Linux file-permission override capabilities,
 * and one swaps the TZ variable.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>

#include <thread>

#include <ctime>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace korvane::test {

namespace {
QMutex g_logMutex;
QStringList g_log;
} // namespace

void recordLogLine(const QString &line)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(line);
}

QString dataPath(const QString &fileName)
{
    return QDir(QStringLiteral(KORVANE_TEST_DATA_DIR)).filePath(fileName);
}

QString artifactsDir()
{
    const QString dir = QStringLiteral(KORVANE_ARTIFACTS_DIR);
    // The folder is created on every call so a test can write into it at once; mkpath succeeds
    // when the folder already exists.
    QDir().mkpath(dir);
    return dir;
}

QStringList capturedLog()
{
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

void clearCapturedLog()
{
    QMutexLocker lock(&g_logMutex);
    g_log.clear();
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Each pass handles events for up to 5 ms and then yields to other threads. The timeout is
        // checked only between passes, so a wait can run slightly past timeoutMs.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    return true;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

bool logContains(const QString &text)
{
    QMutexLocker lock(&g_logMutex);
    for (const QString &line : g_log) {
        if (line.contains(text))
            return true;
    }
    return false;
}

#ifdef __linux__
namespace {
// Capabilities are per thread: capget/capset on pid 0 read and change the calling thread only.
bool threadCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
} // namespace

FilePermissionsEnforced::FilePermissionsEnforced()
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // Nothing changes, and the destructor then does nothing, when the capabilities cannot be read
    // or neither override capability is in effect.
    if (!threadCapabilities(data, false) || (data[0].effective & kOverrides) == 0)
        return;
    // Only the first 32-bit word of the effective set is touched, because both override bits lie
    // in it. The destructor puts the saved word back whole.
    m_savedEffective = data[0].effective;
    data[0].effective &= ~kOverrides;
    m_lowered = threadCapabilities(data, true);
}

FilePermissionsEnforced::~FilePermissionsEnforced()
{
    if (!m_lowered)
        return;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (threadCapabilities(data, false)) {
        data[0].effective = m_savedEffective;
        threadCapabilities(data, true);
    }
}
#else
FilePermissionsEnforced::FilePermissionsEnforced() = default;
FilePermissionsEnforced::~FilePermissionsEnforced() = default;
#endif

ScopedTimeZone::ScopedTimeZone(const char *zone) : m_previous(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    // tzset makes the C library reread TZ; without it, local-time conversions keep the old zone.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // A null saved value means TZ was not set before, so it is removed rather than set to an empty
    // value.
    if (m_previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_previous);
    tzset();
}

} // namespace korvane::test
