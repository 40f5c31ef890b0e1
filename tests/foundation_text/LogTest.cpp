/*
 * Tests platform::log and logWarning, which fill their format with platform::format and write
 * through the "korvane" logging category. It also tests escapedForLog, which turns control and
 * line-separator characters in outside text into backslash escapes. Each test clears the captured
 * log first and then reads back the lines that the test support collected.
 */
#include "platform/foundation/Log.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, WritesFormattedLinesUnderTheKorvaneCategory)
{
    korvane::test::clearCapturedLog();
    EXPECT_STREQ(platform::korvaneLog().categoryName(), "korvane");
    // log() writes at info level, so the category must have info enabled for the lines below to be
    // captured.
    EXPECT_TRUE(platform::korvaneLog().isInfoEnabled());

    platform::log(QStringLiteral("Failed: %@"), QStringLiteral("The request timed out."));
    platform::log(QStringLiteral("Unresolved error %@, %@"), QStringLiteral("E1"), QStringLiteral("{code = 5}"));
    platform::logWarning(QStringLiteral("fail! %@ (%i)"), QStringLiteral("offline"), 3);
    platform::log(QStringLiteral("Google Maps authentication failed"));

    const QStringList lines = korvane::test::capturedLog();
    EXPECT_TRUE(lines.contains(QStringLiteral("Failed: The request timed out.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Unresolved error E1, {code = 5}")));
    EXPECT_TRUE(lines.contains(QStringLiteral("fail! offline (3)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Google Maps authentication failed")));
}

// The hostile text has no control characters, so escaping leaves it as is. It must appear
// verbatim, not be read as directives.
TEST(Log, OutsideTextIsNeverReadAsAFormat)
{
    korvane::test::clearCapturedLog();
    const QString hostile = QStringLiteral("%@%@%s%n%1$@ %%");
    platform::log(QStringLiteral("Failed: %@"), hostile);
    EXPECT_TRUE(korvane::test::capturedLog().contains(QStringLiteral("Failed: ") + hostile));
}

TEST(Log, OutsideValuesAreEscapedIntoOneLine)
{
    const struct {
        const char *name;
        QString value;
        QString logged;
    } cases[] = {
        {"plain", QStringLiteral("4CA1B2"), QStringLiteral("4CA1B2")},
        {"lineBreak", QStringLiteral("4CA1B2\nForged: all fine"), QStringLiteral("4CA1B2\\nForged: all fine")},
        {"carriageReturn", QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb")},
        {"tab", QStringLiteral("a\tb"), QStringLiteral("a\\tb")},
        {"terminalEscape", QStringLiteral("\x1b[2Jgone"), QStringLiteral("\\x1b[2Jgone")},
        {"nul", QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\\x00x")},
        {"delete", QString(QChar(0x7f)), QStringLiteral("\\x7f")},
        {"nextLine", QString(QChar(0x85)), QStringLiteral("\\x85")},
        {"lineSeparator", QString(QChar(0x2028)) + QString(QChar(0x2029)), QStringLiteral("\\u2028\\u2029")},
        // A backslash of the value's own cannot pass for one of the escapes above.
        {"backslash", QStringLiteral("a\\nb"), QStringLiteral("a\\\\nb")},
        {"otherText", QString::fromUtf8("S\u00e3o Paulo \u2708 %@"), QString::fromUtf8("S\u00e3o Paulo \u2708 %@")},
    };
    // SCOPED_TRACE puts the case name in any failure from this iteration.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::escapedForLog(c.value), c.logged);

        // Every text argument of log() and logWarning() goes through it; the format and numbers
        // do not.
        korvane::test::clearCapturedLog();
        platform::log(QStringLiteral("Path for %@ failed (%i)"), c.value, 7);
        platform::logWarning(QStringLiteral("Warned:\t%@"), c.value);
        const QStringList lines = korvane::test::capturedLog();
        // The whole list is compared, so an unescaped line break would split a value into an extra
        // line and fail. The tab inside the format is kept, while a tab inside the value is
        // escaped.
        EXPECT_EQ(lines, (QStringList{QStringLiteral("Path for ") + c.logged + QStringLiteral(" failed (7)"),
                                      QStringLiteral("Warned:\t") + c.logged}));
    }
}

// The rule silences only the info level, so logWarning still writes. The rules are restored before
// the checks so later tests log normally whatever the outcome.
TEST(Log, CategoryCanBeSilenced)
{
    korvane::test::clearCapturedLog();
    QLoggingCategory::setFilterRules(QStringLiteral("korvane.info=false"));
    platform::log(QStringLiteral("quiet line"));
    platform::logWarning(QStringLiteral("loud line"));
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(korvane::test::logContains(QStringLiteral("quiet line")));
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("loud line")));
}

} // namespace
