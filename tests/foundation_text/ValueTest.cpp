/*
 * Tests platform's loose conversions from text, doubles and QVariants, including values from
 * QJsonValue::toVariant, to int, qint64, double, float and bool, and from numbers back to text. As
 * the rows show, text is read as its leading numeric prefix after whitespace and an optional sign,
 * and anything unreadable reads as zero. Doubles truncate toward zero and saturate at the target
 * range, and NaN gives 0. numberText prints the shortest text that reads back to the same double,
 * with '.' as the decimal point. Each row goes through the direct function and the variant
 * wrapper, so both paths must agree, and several checks repeat under GermanLocale to show that the
 * locale has no effect.
 */
#include "platform/foundation/Value.h"

#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>
#include <limits>

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// ---- int value of text -------------------------------------------------------------------

struct IntTextRow
{
    const char *name;
    QString text;
    int expected;
    // The same text read through integerValue, which differs from expected only when the number
    // lies outside int's range.
    qint64 expected64;
};

class IntValueOfText : public ::testing::TestWithParam<IntTextRow>
{};

// Reading stops at the first non-digit: "51.9" gives 51, "1,234" gives 1, and "0x1F" gives the 0
// before the x. A space between sign and digits gives 0. 99999999999 exceeds INT_MAX (2147483647),
// so the int result clamps while qint64 holds the value. The 24-digit text also clamps in qint64.
// Arabic-Indic digits are not counted as digits.
const IntTextRow kIntTextRows[] = {
    {"plain", "42", 42, 42},
    {"leadingDigitsOnly", "12abc", 12, 12},
    {"junkReadsZero", "abc", 0, 0},
    {"empty", "", 0, 0},
    {"leadingSpaceAndSign", "  -7", -7, -7},
    {"newlineAndTab", "\n\t+15 knots", 15, 15},
    {"decimalTruncatedAtPoint", "51.9", 51, 51},
    {"commaStops", "1,234", 1, 1},
    {"signAlone", "-", 0, 0},
    {"spaceAfterSign", "- 5", 0, 0},
    {"leadingZeros", "007", 7, 7},
    {"saturatesHigh", "99999999999", INT_MAX, 99999999999LL},
    {"saturatesLow", "-99999999999", INT_MIN, -99999999999LL},
    {"intMinExactly", "-2147483648", INT_MIN, -2147483648LL},
    {"intMaxExactly", "2147483647", INT_MAX, 2147483647LL},
    {"saturates64", "123456789012345678901234", INT_MAX, std::numeric_limits<qint64>::max()},
    {"saturates64Low", "-123456789012345678901234", INT_MIN, std::numeric_limits<qint64>::min()},
    {"nonAsciiDigitsAreJunk", QStringLiteral("٣٤"), 0, 0},
    {"hexIsNotRead", "0x1F", 0, 0},
};

TEST_P(IntValueOfText, ReadsLeadingDigits)
{
    const IntTextRow &row = GetParam();
    EXPECT_EQ(platform::intValue(row.text), row.expected);
    EXPECT_EQ(platform::integerValue(row.text), row.expected64);
    // Wrapping the text in a QVariant must give the same int as parsing the QString directly.
    EXPECT_EQ(platform::intValueOfVariant(QVariant(row.text)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, IntValueOfText, ::testing::ValuesIn(kIntTextRows), RowName());

// ---- int value of a double ---------------------------------------------------------------

struct IntDoubleRow
{
    const char *name;
    double value;
    int expected;
    qint64 expected64;
};

class IntValueOfDouble : public ::testing::TestWithParam<IntDoubleRow>
{};

// Truncation is toward zero, so -7.9 gives -7 and -0.5 gives 0. 2^63 is one past qint64's maximum
// yet is exactly representable as a double, so it must clamp. Converting it with a plain cast is
// undefined behaviour. -2^63 equals the minimum exactly. NaN maps to 0, and 2147483647.9 truncates
// to exactly INT_MAX.
const IntDoubleRow kIntDoubleRows[] = {
    {"truncatesPositive", 7.9, 7, 7},
    {"truncatesNegativeTowardZero", -7.9, -7, -7},
    {"negativeFraction", -0.5, 0, 0},
    {"saturatesHigh", 1e12, INT_MAX, 1000000000000LL},
    {"saturatesLow", -1e12, INT_MIN, -1000000000000LL},
    {"saturates64", 1e30, INT_MAX, std::numeric_limits<qint64>::max()},
    {"twoToThe63", 9223372036854775808.0, INT_MAX, std::numeric_limits<qint64>::max()},
    {"minus2ToThe63", -9223372036854775808.0, INT_MIN, std::numeric_limits<qint64>::min()},
    {"infinity", kInf, INT_MAX, std::numeric_limits<qint64>::max()},
    {"minusInfinity", -kInf, INT_MIN, std::numeric_limits<qint64>::min()},
    {"notANumber", std::numeric_limits<double>::quiet_NaN(), 0, 0},
    {"justBelowIntMax", 2147483647.9, INT_MAX, 2147483647LL},
};

TEST_P(IntValueOfDouble, TruncatesAndSaturates)
{
    const IntDoubleRow &row = GetParam();
    EXPECT_EQ(platform::intValue(row.value), row.expected);
    EXPECT_EQ(platform::integerValue(row.value), row.expected64);
    EXPECT_EQ(platform::intValueOfVariant(QVariant(row.value)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, IntValueOfDouble, ::testing::ValuesIn(kIntDoubleRows), RowName());

// ---- double value of text ----------------------------------------------------------------

struct DoubleTextRow
{
    const char *name;
    QString text;
    double expected;
};

class DoubleValueOfText : public ::testing::TestWithParam<DoubleTextRow>
{};

// Only '.' marks the fraction, so "3,75" gives 3. An exponent with no digits is dropped: "2e" and
// "2e+x" give 2. Out-of-range exponents give ±infinity or 0. The long 0.1000… text is the exact
// decimal value of the double nearest 0.1, so it reads as 0.1. "-Infinity" is read as a word. Hex
// is rejected, so "0x10" gives 0, where C's strtod would accept it.
const DoubleTextRow kDoubleTextRows[] = {
    {"plain", "51.6", 51.6},
    {"negative", "-0.125", -0.125},
    {"leadingSpacePlus", "  +3.5e2", 350.0},
    {"trailingJunk", "12.5kts", 12.5},
    {"commaIsNotADecimalPoint", "3,75", 3.0},
    {"leadingPoint", ".5", 0.5},
    {"trailingPoint", "5.", 5.0},
    {"pointAlone", ".", 0.0},
    {"exponentWithoutDigits", "2e", 2.0},
    {"exponentSignWithoutDigits", "2e+x", 2.0},
    {"negativeExponent", "15E-1", 1.5},
    {"junk", "abc", 0.0},
    {"empty", "", 0.0},
    {"overflow", "1e999", kInf},
    {"negativeOverflow", "-1e999", -kInf},
    {"underflow", "1e-999", 0.0},
    {"manyDigits", "0.1000000000000000055511151231257827", 0.1},
    {"infinityWord", "-Infinity", -kInf},
    {"hexIsNotRead", "0x10", 0.0},
};

TEST_P(DoubleValueOfText, ReadsTheNumericPrefix)
{
    const DoubleTextRow &row = GetParam();
    EXPECT_EQ(platform::doubleValue(row.text), row.expected);
    GermanLocale german;
    // Under a German C locale a locale-following parser would treat ',' as the decimal point and
    // stop at '.', so equal results show that parsing ignores the locale. The variant check below
    // also runs under German.
    EXPECT_EQ(platform::doubleValue(row.text), row.expected) << "under the German locale";
    EXPECT_EQ(platform::doubleValueOfVariant(QVariant(row.text)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DoubleValueOfText, ::testing::ValuesIn(kDoubleTextRows), RowName());

TEST(DoubleValue, NotANumberText)
{
    // NaN never compares equal to itself, so it is checked with isnan instead of EXPECT_EQ. The
    // float result is compared within float tolerance because 51.6 has no exact float value.
    EXPECT_TRUE(std::isnan(platform::doubleValue(QStringLiteral("nan"))));
    EXPECT_FLOAT_EQ(platform::floatValue(QStringLiteral("51.6")), 51.6f);
}

// ---- bool value of text ------------------------------------------------------------------

struct BoolRow
{
    const char *name;
    QString text;
    bool expected;
};

class BoolValueOfText : public ::testing::TestWithParam<BoolRow>
{};

// Per these rows, the text counts as true when, after leading spaces and an optional sign, it
// starts with y, Y, t, T or digits that are not all zero. "-007" is true, while "000", "maybe" and
// empty text are false.
const BoolRow kBoolRows[] = {
    {"yesWord", "YES", true},     {"lowerY", "y", true},        {"trueWord", "true", true},
    {"upperT", "T", true},        {"one", "1", true},           {"nine", "9", true},
    {"zero", "0", false},         {"zerosThenDigit", "-007", true}, {"zerosOnly", "000", false},
    {"noWord", "NO", false},      {"falseWord", "false", false}, {"empty", "", false},
    {"leadingSpace", "  yes", true}, {"otherLetter", "maybe", false}, {"signThenYes", "+Y", true},
};

TEST_P(BoolValueOfText, FollowsThePlatformRule)
{
    const BoolRow &row = GetParam();
    EXPECT_EQ(platform::boolValue(row.text), row.expected);
    EXPECT_EQ(platform::boolValueOfVariant(QVariant(row.text)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, BoolValueOfText, ::testing::ValuesIn(kBoolRows), RowName());

// ---- number text -------------------------------------------------------------------------

struct NumberTextRow
{
    const char *name;
    double value;
    QString expected;
};

class NumberText : public ::testing::TestWithParam<NumberTextRow>
{};

const NumberTextRow kNumberTextRows[] = {
    {"shortestRoundTrip", 51.6, "51.6"},
    {"wholeNumber", 3.0, "3"},
    {"negativeFraction", -0.5, "-0.5"},
    {"zero", 0.0, "0"},
    {"sumThatIsNotExact", 0.1 + 0.2, "0.30000000000000004"},
    {"longitude", -122.37555555555555, "-122.37555555555555"},
    {"bigInteger", 1234567890123.0, "1234567890123"},
    {"tenToThe18", 1e18, "1000000000000000000"},
    {"hugeUsesExponent", 1e25, "1e+25"},
    {"tinyUsesExponent", 1.5e-7, "1.5e-07"},
    {"smallPlain", 0.0001, "0.0001"},
    {"infinity", kInf, "inf"},
    {"minusInfinity", -kInf, "-inf"},
};

TEST_P(NumberText, IsShortestAndPlain)
{
    const NumberTextRow &row = GetParam();
    EXPECT_EQ(platform::numberText(row.value), row.expected);
    EXPECT_EQ(platform::stringValueOfVariant(QVariant(row.value)), row.expected);
    GermanLocale german;
    EXPECT_EQ(platform::numberText(row.value), row.expected) << "under the German locale";
    // The round trip is checked only for finite values, since the infinity rows print "inf".
    if (std::isfinite(row.value)) {
        EXPECT_EQ(platform::doubleValue(platform::numberText(row.value)), row.value) << "round trip";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberText, ::testing::ValuesIn(kNumberTextRows), RowName());

// ---- JSON-like values --------------------------------------------------------------------

TEST(ValueOfVariant, JsonValuesOfEveryKind)
{
    // One key per JSON kind. The v lambda returns the QVariant for a key, and an absent key gives
    // an invalid QVariant.
    const QJsonObject object = QJsonDocument::fromJson(R"({
        "int": 42, "negative": -3, "double": 51.6, "bigDouble": 5e12, "text": "17 knots",
        "yes": true, "no": false, "null": null, "list": [1, 2], "map": {"a": 1},
        "decimalText": "3.25"
    })").object();
    const auto v = [&](const char *key) { return object.value(QLatin1String(key)).toVariant(); };

    EXPECT_EQ(platform::intValueOfVariant(v("int")), 42);
    EXPECT_EQ(platform::intValueOfVariant(v("negative")), -3);
    // 51.6 truncates to 51, and 5e12 exceeds int, so it clamps to INT_MAX while the qint64 read
    // keeps it exactly.
    EXPECT_EQ(platform::intValueOfVariant(v("double")), 51);
    EXPECT_EQ(platform::intValueOfVariant(v("bigDouble")), INT_MAX);
    EXPECT_EQ(platform::integerValueOfVariant(v("bigDouble")), 5000000000000LL);
    // Text reads its leading digits (17), true counts as 1, and null, lists, maps and missing keys
    // all give 0.
    EXPECT_EQ(platform::intValueOfVariant(v("text")), 17);
    EXPECT_EQ(platform::intValueOfVariant(v("yes")), 1);
    EXPECT_EQ(platform::intValueOfVariant(v("null")), 0);
    EXPECT_EQ(platform::intValueOfVariant(v("list")), 0);
    EXPECT_EQ(platform::intValueOfVariant(v("map")), 0);
    EXPECT_EQ(platform::intValueOfVariant(v("missing")), 0);

    EXPECT_EQ(platform::doubleValueOfVariant(v("double")), 51.6);
    EXPECT_EQ(platform::doubleValueOfVariant(v("decimalText")), 3.25);
    EXPECT_EQ(platform::doubleValueOfVariant(v("int")), 42.0);
    EXPECT_EQ(platform::doubleValueOfVariant(v("null")), 0.0);
    EXPECT_EQ(platform::doubleValueOfVariant(v("map")), 0.0);

    EXPECT_TRUE(platform::boolValueOfVariant(v("yes")));
    EXPECT_FALSE(platform::boolValueOfVariant(v("no")));
    // A nonzero number is true and null is false.
    EXPECT_TRUE(platform::boolValueOfVariant(v("int")));
    EXPECT_FALSE(platform::boolValueOfVariant(v("null")));

    EXPECT_EQ(platform::stringValueOfVariant(v("text")), QStringLiteral("17 knots"));
    EXPECT_EQ(platform::stringValueOfVariant(v("int")), QStringLiteral("42"));
    EXPECT_EQ(platform::stringValueOfVariant(v("double")), QStringLiteral("51.6"));
    // 5e12 prints without an exponent, true prints as "1", and null and list give a null QString.
    EXPECT_EQ(platform::stringValueOfVariant(v("bigDouble")), QStringLiteral("5000000000000"));
    EXPECT_EQ(platform::stringValueOfVariant(v("yes")), QStringLiteral("1"));
    EXPECT_EQ(platform::stringValueOfVariant(v("null")), QString());
    EXPECT_EQ(platform::stringValueOfVariant(v("list")), QString());

    EXPECT_TRUE(platform::variantIsNumber(v("double")));
    EXPECT_TRUE(platform::variantIsNumber(v("int")));
    // A bool is not a number even though it converts to 1, and numeric-looking text is a string,
    // not a number.
    EXPECT_FALSE(platform::variantIsNumber(v("yes")));
    EXPECT_FALSE(platform::variantIsNumber(v("text")));
    EXPECT_TRUE(platform::variantIsString(v("text")));
    EXPECT_FALSE(platform::variantIsString(v("null")));
}

TEST(ValueOfVariant, WideIntegersSaturate)
{
    // qint64 values beyond int clamp to INT_MIN or INT_MAX.
    EXPECT_EQ(platform::intValueOfVariant(QVariant(qint64(5000000000LL))), INT_MAX);
    EXPECT_EQ(platform::intValueOfVariant(QVariant(qint64(-5000000000LL))), INT_MIN);
    // The quint64 maximum exceeds qint64's range, so integerValueOfVariant clamps it, while the
    // text keeps all 20 unsigned digits.
    EXPECT_EQ(platform::integerValueOfVariant(QVariant(quint64(18446744073709551615ULL))),
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(platform::stringValueOfVariant(QVariant(quint64(18446744073709551615ULL))),
              QStringLiteral("18446744073709551615"));
}

TEST(ValueRules, GermanQtLocaleAloneChangesNothing)
{
    // Qt's own default locale is switched even where de_DE is not generated for the C library.
    GermanLocale german;
    // Qt's default locale is switched even when the German C locale is missing, so this case runs
    // on every system. The checks show that ',' ends a number and that numberText neither groups
    // nor uses ','.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(platform::doubleValue(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(platform::doubleValue(QStringLiteral("1,5")), 1.0);
    EXPECT_EQ(platform::numberText(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(platform::stringValueOfVariant(QVariant(0.75)), QStringLiteral("0.75"));
}

} // namespace
