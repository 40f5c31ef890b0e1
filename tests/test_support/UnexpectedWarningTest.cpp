// The check that fails a test on a warning it did not declare.
#include "tests/support/ExpectWarning.h"
#include "tests/support/UnexpectedWarningListener.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

#include <functional>
#include <thread>

namespace {

using korvane::test::ExpectWarning;
using korvane::test::UnexpectedWarningListener;

// A category other than the default and "korvane", so the failure text can be checked to name it.
Q_LOGGING_CATEGORY(otherCategory, "korvane.test.other")

// The failures that the end of a test would add after `logSome` has run, one text per failure.
QStringList failuresAfter(const std::function<void()> &logSome)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The fake reporter takes the results of this thread instead of failing the running test,
        // so the failure that reportUnexpected adds can be read.
        logSome();
        // Reports the undeclared warnings collected while logSome ran, as the end of a test would.
        UnexpectedWarningListener::reportUnexpected(__FILE__, __LINE__);
    }
    QStringList out;
    for (int i = 0; i < results.size(); ++i)
        out << QString::fromStdString(results.GetTestPartResult(i).message());
    return out;
}

// One case of an undeclared warning; named is the text its failure must contain.
struct UndeclaredCase {
    const char *name;
    std::function<void()> logSome;
    const char *named; // what the failure says
};

TEST(UnexpectedWarnings, AnUndeclaredWarningFailsTheTestNamingIt)
{
    // The worker thread case is still caught, since the warning is reported on this thread by
    // reportUnexpected; the last case adds a prefix to an allowed text, which must then fail, so
    // the allow list does not match by containment.
    const UndeclaredCase cases[] = {
        {"qWarning", [] { qWarning("Stray warning %d", 42); }, "[warning] Stray warning 42"},
        {"qCritical", [] { qCritical("Broken state"); }, "[critical] Broken state"},
        {"log warning", [] { platform::logWarning(QStringLiteral("Failed: %@"), QStringLiteral("timeout")); },
         "[warning korvane] Failed: timeout"},
        {"category", [] { qCWarning(otherCategory) << "odd"; }, "[warning korvane.test.other] odd"},
        {"repeated", [] { for (int i = 0; i < 3; ++i) qWarning("Again"); }, "[warning] Again (3 times)"},
        {"other thread", [] { std::thread([] { qWarning("From a worker"); }).join(); }, "[warning] From a worker"},
        {"near the allowed noise", [] { qWarning("Note: This plugin does not support propagateSizeHints()"); },
         "This plugin does not support propagateSizeHints()"},
    };
    for (const UndeclaredCase &c : cases) {
        const QStringList failures = failuresAfter(c.logSome);
        ASSERT_EQ(failures.size(), 1) << c.name;
        EXPECT_TRUE(failures.first().contains(QLatin1String(c.named))) << c.name << ": " << failures.first().toStdString();
        // Every failure names ExpectWarning, the way to declare the warning.
        EXPECT_TRUE(failures.first().contains(QLatin1String("korvane::test::ExpectWarning"))) << c.name;
    }
}

TEST(UnexpectedWarnings, OneFailureListsEveryUndeclaredWarning)
{
    const QStringList failures = failuresAfter([] {
        qWarning("First");
        qWarning("Second");
        // The repeated "First" is listed once with a count, in the order first seen, with each
        // further entry on its own indented line.
        qWarning("First");
    });
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QLatin1String("[warning] First (2 times)\n  [warning] Second")))
        << failures.first().toStdString();
}

TEST(UnexpectedWarnings, InfoAndDebugLinesNeverFail)
{
    EXPECT_TRUE(failuresAfter([] {
                    qInfo("Just saying");
                    qDebug("Details");
                    // An info-level platform::log call does not count, even with text like a
                    // failure's.
                    platform::log(QStringLiteral("Failed: %@"), QStringLiteral("only info"));
                }).isEmpty());
}

TEST(UnexpectedWarnings, QtNoiseOnTheAllowListIsNotCounted)
{
    EXPECT_TRUE(failuresAfter([] { qWarning("This plugin does not support propagateSizeHints()"); }).isEmpty());
    EXPECT_TRUE(UnexpectedWarningListener::isAllowedNoise(QStringLiteral("default"),
                                                          QStringLiteral("This plugin does not support propagateSizeHints()")));
    // The allow list is checked per category, and this text is on it in none.
    EXPECT_FALSE(UnexpectedWarningListener::isAllowedNoise(QStringLiteral("korvane"), QStringLiteral("Failed: timeout")));
    // An entry for one category covers that category only.
    const QString chromium = QStringLiteral("crbug/1173575, non-JS module files deprecated.");
    EXPECT_TRUE(UnexpectedWarningListener::isAllowedNoise(QStringLiteral("js"), chromium));
    EXPECT_FALSE(UnexpectedWarningListener::isAllowedNoise(QStringLiteral("korvane"), chromium));
    EXPECT_FALSE(UnexpectedWarningListener::isAllowedNoise(QStringLiteral("js"), QStringLiteral("Uncaught TypeError")));
}

TEST(UnexpectedWarnings, AScopedDeclarationAllowsItsWarningUntilItEnds)
{
    {
        // A declaration holds until the scope ends; a text declaration matches any message that
        // contains it.
        ExpectWarning refused(QStringLiteral("Refused service address"));
        ExpectWarning other(QRegularExpression(QStringLiteral("^Never")));
        EXPECT_TRUE(failuresAfter([] {
                        qWarning("Refused service address ftp://x/ for web");
                        platform::logWarning(QStringLiteral("Refused service address %@"), QStringLiteral("y"));
                    }).isEmpty());
        // The qWarning and the logWarning message both match, so the count is 2.
        EXPECT_EQ(refused.matched(), 2);
        EXPECT_EQ(other.matched(), 0);
        // A text is matched as it stands, not as a pattern.
        const QStringList failures = failuresAfter([] { qWarning("Refused service addresses"); });
        EXPECT_TRUE(failures.isEmpty());
        // The underscore breaks the text, so this warning is not declared and fails.
        const QStringList notText = failuresAfter([] { qWarning("Refused service_address"); });
        EXPECT_EQ(notText.size(), 1);
    }
    // Once the declarations are gone, the same text fails again.
    const QStringList after = failuresAfter([] { qWarning("Refused service address again"); });
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after.first().contains(QLatin1String("Refused service address again")));
}

TEST(UnexpectedWarnings, ADeclarationForTheTestLastsToItsEndAndTakesPatterns)
{
    // expectWarning declares a warning until the test ends; a regular expression is anchored as
    // written, so "$" rules out trailing text.
    korvane::test::expectWarning(QRegularExpression(QStringLiteral("^Live feed .* failed$")));
    // A plain string is matched literally, so the parentheses are not a group.
    korvane::test::expectWarning(QStringLiteral("(literal)"));
    EXPECT_TRUE(failuresAfter([] {
                    qWarning("Live feed bounds request failed");
                    qWarning("a (literal) text");
                }).isEmpty());
    // The pattern's ".*" takes "request", so this message matches too.
    EXPECT_TRUE(failuresAfter([] { qWarning("Live feed request failed"); }).isEmpty()) << "still in force";
    EXPECT_EQ(failuresAfter([] { qWarning("Live feed request failed soon"); }).size(), 1);
}

TEST(UnexpectedWarnings, AnInvalidPatternIsReportedAtOnce)
{
    // An invalid pattern gives a nonfatal failure at once, when it is declared.
    EXPECT_NONFATAL_FAILURE(korvane::test::expectWarning(QRegularExpression(QStringLiteral("(unclosed"))),
                            "invalid pattern");
}

} // namespace
