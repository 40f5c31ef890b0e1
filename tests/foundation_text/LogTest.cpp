#include "platform/foundation/Log.h"

#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, WritesFormattedLinesUnderTheKorvaneCategory)
{
    korvane::test::clearCapturedLog();
    EXPECT_STREQ(platform::korvaneLog().categoryName(), "korvane");
    EXPECT_TRUE(platform::korvaneLog().isInfoEnabled());

    platform::log(QStringLiteral("Failed: %@"), QStringLiteral("The request timed out."));
    platform::log(QStringLiteral("Unresolved error %@, %@"), QStringLiteral("E1"), QStringLiteral("{code = 5}"));
    korvane::test::ExpectWarning warning(QStringLiteral("fail! offline (3)"));
    platform::logWarning(QStringLiteral("fail! %@ (%i)"), QStringLiteral("offline"), 3);
    platform::log(QStringLiteral("Google Maps authentication failed"));
    EXPECT_EQ(warning.matched(), 1) << "logWarning writes at warning level";

    const QStringList lines = korvane::test::capturedLog();
    EXPECT_TRUE(lines.contains(QStringLiteral("Failed: The request timed out.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Unresolved error E1, {code = 5}")));
    EXPECT_TRUE(lines.contains(QStringLiteral("fail! offline (3)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Google Maps authentication failed")));
}

TEST(Log, OutsideTextIsNeverReadAsAFormat)
{
    korvane::test::clearCapturedLog();
    const QString hostile = QStringLiteral("%@%@%s%n%1$@ %%");
    platform::log(QStringLiteral("Failed: %@"), hostile);
    EXPECT_TRUE(korvane::test::capturedLog().contains(QStringLiteral("Failed: ") + hostile));
}

TEST(Log, CategoryCanBeSilenced)
{
    korvane::test::clearCapturedLog();
    QLoggingCategory::setFilterRules(QStringLiteral("korvane.info=false"));
    korvane::test::ExpectWarning loud(QStringLiteral("loud line"));
    platform::log(QStringLiteral("quiet line"));
    platform::logWarning(QStringLiteral("loud line"));
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(korvane::test::logContains(QStringLiteral("quiet line")));
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("loud line")));
}

} // namespace
