#pragma once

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

// Runs the calling thread's event loop until `done` answers true or `timeoutMs` have passed;
// answers whether `done` came true. For work that finishes on other threads or on the event
// loop; nothing waits for a fixed time.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000);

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

} // namespace korvane::test
