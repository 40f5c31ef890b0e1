// Entry point shared by every test executable.
#include "platform/graphics/GuiScreen.h"
#include "tests/support/UnexpectedWarningListener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace korvane::test {
void recordLogLine(const QString &line);
}

namespace {

QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    korvane::test::recordLogLine(message);
    korvane::test::UnexpectedWarningListener::record(type, context, message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A warning that the running test did not declare fails it (see ExpectWarning.h).
    ::testing::UnitTest::GetInstance()->listeners().Append(new korvane::test::UnexpectedWarningListener);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Every test process gets its own data directory so that user defaults, stores and caches
    // start empty.
    QTemporaryDir dataDir;
    if (qEnvironmentVariableIsEmpty("KORVANE_KEEP_DATA_DIR"))
        qputenv("KORVANE_DATA_DIR", dataDir.path().toUtf8());
    QTemporaryDir cacheDir;
    qputenv("KORVANE_CACHE_DIR", cacheDir.path().toUtf8());

    // Qt WebEngine (web views): no GPU offscreen, and no Chromium sandbox, which cannot start
    // as root in a container. Read when the first page is made.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvaneTest"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    g_previousHandler = qInstallMessageHandler(captureMessage);
    platform::installGuiScreenRatio();

    return RUN_ALL_TESTS();
}
