#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <ostream>

// Readable values in GoogleTest failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << "QVariant(" << value.typeName() << ", " << value.toString().toStdString() << ')';
}

namespace korvane::test {

// Folder of the checked-in fixtures (tests/data).
QString dataPath(const QString &fileName);

// Folder under the build tree where tests leave images and other artifacts for review.
QString artifactsDir();

// Log lines captured since the last call to clearCapturedLog(); the test main installs a
// message handler that records every Qt log line of the process.
QStringList capturedLog();
void clearCapturedLog();
bool logContains(const QString &text);

// How long a wait for something that is expected to happen lasts before the test fails. A passing
// test never waits that long; the margin is for sanitizer builds on a loaded machine, where work
// on other threads can take many times as long as it does alone.
inline constexpr int kDefaultWaitMs = 20000;

// Runs the calling thread's event loop until `done` answers true or `timeoutMs` have passed;
// answers whether `done` came true. For work that finishes on other threads or on the event
// loop; nothing waits for a fixed time.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = kDefaultWaitMs);

// As spinUntil, and also carries out the deletions asked for with deleteLater() (as the event loop
// does when control returns to it), as Qt Test's waits do.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// Wait, running the event loop, until a condition holds, and fail the test (leaving it) when it
// does not within the time given (kDefaultWaitMs unless said). Qt Test's QTRY_ macros do not
// belong in these tests: they report to Qt Test's own results, which nobody reads here, and leave
// the test passed.
#define KORVANE_TRY_VERIFY_WITH_TIMEOUT(condition, timeoutMs)                                                \
    ASSERT_TRUE(::korvane::test::waitUntil([&] { return static_cast<bool>(condition); }, (timeoutMs)))     \
        << "still false after " << (timeoutMs) << " ms: " #condition
#define KORVANE_TRY_VERIFY(condition) KORVANE_TRY_VERIFY_WITH_TIMEOUT(condition, ::korvane::test::kDefaultWaitMs)
#define KORVANE_TRY_COMPARE_WITH_TIMEOUT(actual, expected, timeoutMs)                                        \
    do {                                                                                                      \
        ::korvane::test::waitUntil([&] { return (actual) == (expected); }, (timeoutMs));                     \
        ASSERT_EQ(actual, expected) << "after waiting up to " << (timeoutMs) << " ms";                        \
    } while (false)
#define KORVANE_TRY_COMPARE(actual, expected) KORVANE_TRY_COMPARE_WITH_TIMEOUT(actual, expected, ::korvane::test::kDefaultWaitMs)

// While it exists, file permission bits bind the calling thread even when the tests run as root:
// the thread's capabilities that override them are lowered, and raised again at the end. A test
// that needs a file it cannot write makes the file read-only and holds one of these.
class FilePermissionsEnforced
{
public:
    FilePermissionsEnforced();
    ~FilePermissionsEnforced();
    FilePermissionsEnforced(const FilePermissionsEnforced &) = delete;
    FilePermissionsEnforced &operator=(const FilePermissionsEnforced &) = delete;

private:
    bool m_lowered = false;
    unsigned m_savedEffective = 0;
};

// The process's local time zone for the length of a scope: TZ set to the zone (a POSIX zone such
// as "KVT-1", or a name of the system's zone database such as "Europe/London") and put back after.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray m_previous;
};

} // namespace korvane::test
