#pragma once

#include <QString>
#include <QStringList>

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

} // namespace korvane::test
