/*
 * Tests that NumberFormat's integer and decimal formatters and platform::formatDate give the same
 * text whatever the locale. Integers are grouped with ',' and decimals use '.', even while
 * GermanLocale switches Qt's default locale and, where available, the C library's locale to German
 * conventions. Each table of rows feeds a TestWithParam fixture through ValuesIn, and RowName
 * turns each row's name field into the case suffix. The date cases format one fixed UTC instant
 * with pattern letters, in either UTC or local time. The local-time case changes the TZ
 * environment variable and restores it before it returns.
 */
#include "platform/foundation/NumberFormat.h"

#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <limits>

using platform::NumberFormat;
using platform::TimeBasis;

namespace {

// One table row: the case name, the integer to format and the exact text expected.
struct GroupedRow
{
    const char *name;
    qint64 value;
    QString expected;
};

class GroupedInteger : public ::testing::TestWithParam<GroupedRow>
{};

// 999 is the largest value left ungrouped, and 12345 gains one separator three digits from the
// right. The qint64 minimum has no positive counterpart in qint64, so the full 19-digit magnitude
// must still come out after the sign.
const GroupedRow kGroupedRows[] = {
    {"small", 7, "7"},
    {"threeDigits", 999, "999"},
    {"fourDigits", 12345, "12,345"},
    {"millions", 1234567, "1,234,567"},
    {"negative", -1000, "-1,000"},
    {"zero", 0, "0"},
    {"minimum", std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
};

TEST_P(GroupedInteger, GroupsByThousands)
{
    const GroupedRow &row = GetParam();
    EXPECT_EQ(NumberFormat::groupedInteger(row.value), row.expected);
    GermanLocale german;
    // German grouping uses '.', so the same expected text under GermanLocale shows that the
    // formatter ignores both Qt's default locale and the C locale.
    EXPECT_EQ(NumberFormat::groupedInteger(row.value), row.expected) << "under the German locale";
}

INSTANTIATE_TEST_SUITE_P(Rows, GroupedInteger, ::testing::ValuesIn(kGroupedRows), RowName());

struct DecimalsRow
{
    const char *name;
    double value;
    int decimals;
    QString fixed;
    QString grouped;
};

class Decimals : public ::testing::TestWithParam<DecimalsRow>
{};

const DecimalsRow kDecimalsRows[] = {
    {"twoPlaces", 3.14159, 2, "3.14", "3.14"},
    {"padsZeros", -0.5, 2, "-0.50", "-0.50"},
    {"noDecimalsRoundsLikeC", 2.5, 0, "2", "2"},
    {"groupsIntegerPart", 12345.67, 1, "12345.7", "12,345.7"},
    {"negativeGrouped", -9876543.21, 2, "-9876543.21", "-9,876,543.21"},
    {"negativeDecimalsCountAsZero", 41.6, -3, "42", "42"},
    {"infinity", std::numeric_limits<double>::infinity(), 2, "inf", "inf"},
};

TEST_P(Decimals, FixedAndGrouped)
{
    const DecimalsRow &row = GetParam();
    // The locale is switched before both calls, so a locale-aware formatter would print ',' as the
    // decimal point and fail every row.
    GermanLocale german;
    EXPECT_EQ(NumberFormat::fixedDecimals(row.value, row.decimals), row.fixed);
    EXPECT_EQ(NumberFormat::groupedDecimals(row.value, row.decimals), row.grouped);
}

INSTANTIATE_TEST_SUITE_P(Rows, Decimals, ::testing::ValuesIn(kDecimalsRows), RowName());

// ---- dates -------------------------------------------------------------------------------

struct DateRow
{
    const char *name;
    QString pattern;
    QString expected;
};

class DateInUtc : public ::testing::TestWithParam<DateRow>
{};

// Tuesday 5 March 2013, 07:08:09.123 UTC.
QDateTime sampleMoment()
{
    return QDateTime(QDate(2013, 3, 5), QTime(7, 8, 9, 123), QTimeZone::utc());
}

// Pattern letters: EEE, EEEE and EEEEE give the short, long and narrow weekday. 'a' gives AM/PM,
// and text in quotes is literal, with '' standing for one quote. The count of S sets the fraction
// digits (SSS gives 123, S gives 1), and ZZZZZ gives Z for a zero offset. D is the day of the
// year: 31 + 28 + 5 = 64. Characters that are not pattern letters pass through unchanged.
const DateRow kDateRows[] = {
    {"timestamp", "yyyy-MM-dd HH:mm:ss", "2013-03-05 07:08:09"},
    {"shortNames", "EEE dd MMM yyyy", "Tue 05 Mar 2013"},
    {"longNames", "EEEE, MMMM d", "Tuesday, March 5"},
    {"narrowNames", "EEEEE MMMMM", "T M"},
    {"twelveHour", "h:mm a", "7:08 AM"},
    {"twoDigitYear", "dd/MM/yy", "05/03/13"},
    {"quotedLiteral", "HH:mm 'UTC'", "07:08 UTC"},
    {"escapedQuote", "'o''clock' h", "o'clock 7"},
    {"fraction", "ss.SSS|ss.S", "09.123|09.1"},
    {"offsets", "Z|ZZZZZ|zzz", "+0000|Z|GMT"},
    {"dayOfYear", "D", "64"},
    {"otherCharactersKept", "[HH]-{mm}", "[07]-{08}"},
};

TEST_P(DateInUtc, UsesEnglishNamesWhateverTheLocale)
{
    const DateRow &row = GetParam();
    GermanLocale german;
    // The German locale is active, yet English day and month names are expected.
    EXPECT_EQ(platform::formatDate(sampleMoment(), row.pattern, TimeBasis::Utc), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DateInUtc, ::testing::ValuesIn(kDateRows), RowName());

TEST(FormatDate, AfternoonAndMidnightOnTheTwelveHourClock)
{
    const QDateTime afternoon(QDate(2020, 12, 31), QTime(23, 59, 0), QTimeZone::utc());
    // 23:59 on the 12-hour clock is 11 with PM.
    EXPECT_EQ(platform::formatDate(afternoon, QStringLiteral("h:mm a EEEE"), TimeBasis::Utc),
              QStringLiteral("11:59 PM Thursday"));
    const QDateTime midnight(QDate(2021, 1, 1), QTime(0, 5, 0), QTimeZone::utc());
    // At 00:05, hh gives 12 (range 1–12), HH gives 00 (0–23), kk gives 24 (1–24) and K gives 0
    // (0–11).
    EXPECT_EQ(platform::formatDate(midnight, QStringLiteral("hh:mm a|HH|kk|K"), TimeBasis::Utc),
              QStringLiteral("12:05 AM|00|24|0"));
}

TEST(FormatDate, LocalTimeFollowsTheSystemZone)
{
    // A POSIX zone two hours east of UTC without summer time, so no zone database is needed.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "KVT-2");
    // tzset makes the C runtime reread TZ, so local conversions use the new zone rather than the
    // one loaded at startup.
    tzset();
    const QDateTime moment = sampleMoment();
    // 07:08 UTC plus two hours is 09:08 local, with offset +0200.
    EXPECT_EQ(platform::formatDate(moment, QStringLiteral("HH:mm Z"), TimeBasis::Local),
              QStringLiteral("09:08 +0200"));
    EXPECT_EQ(platform::formatDate(moment, QStringLiteral("HH:mm Z"), TimeBasis::Utc),
              QStringLiteral("07:08 +0000"));
    // Just before midnight UTC is already the next day locally.
    const QDateTime late(QDate(2013, 3, 5), QTime(23, 30), QTimeZone::utc());
    // 23:30 UTC plus two hours is 01:30 on 6 March, a Wednesday.
    EXPECT_EQ(platform::formatDate(late, QStringLiteral("EEE d"), TimeBasis::Local), QStringLiteral("Wed 6"));
    // An unset variable reads as a null QByteArray, so it is unset again here rather than left set
    // to an empty value.
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
}

TEST(FormatDate, InvalidMomentGivesEmptyText)
{
    // A default-constructed QDateTime is invalid, and the result is a null QString whatever the
    // pattern.
    EXPECT_EQ(platform::formatDate(QDateTime(), QStringLiteral("yyyy"), TimeBasis::Utc), QString());
}

} // namespace
