#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>

#include <thread>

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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    return true;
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

} // namespace korvane::test
