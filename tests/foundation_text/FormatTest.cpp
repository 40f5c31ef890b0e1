/*
 * Checks platform::format, a printf-style formatter over a list of FormatArg values that also
 * accepts "%@" for an argument's text. Each table row runs twice, once plainly and once under a
 * German process locale, so results must not depend on locale separators. The rows pin down
 * positional and missing arguments, unknown directives kept verbatim, flags, widths, precisions,
 * C-style rounding, integer sizes and conversion between text and numbers. Two more tests check
 * that the variadic and list overloads agree, and which Kind each C++ type maps to.
 */
#include "platform/foundation/Format.h"

#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::FormatArg;

namespace {

struct FormatRow
{
    const char *name;
    QString format;
    QList<FormatArg> args;
    QString expected;
};

class FormatTable : public ::testing::TestWithParam<FormatRow>
{};

// The rows expect lowercase "nan" and "inf", and infinity is space-padded even under a "0" flag.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Substituted text is never rescanned, and missing arguments become empty. %u of -1 wraps at 32
// bits to 4294967295, while %lu wraps at 64 bits. Rounding works on the binary value: 0.25 is an
// exact tie and goes to even, giving 0.2, while 1.005 is stored slightly low, giving 1.00. Width
// is capped: %99999999d gives 511 spaces and the digit, 512 characters.
const FormatRow kRows[] = {
    {"objectText", "Failed: %@", {QStringLiteral("timeout")}, "Failed: timeout"},
    {"objectPlainDouble", "%@", {51.6}, "51.6"},
    {"objectWholeDouble", "%@", {3.0}, "3"},
    {"objectInteger", "%@", {7}, "7"},
    {"objectBool", "%@ %@", {true, false}, "1 0"},
    {"mapBounds", "%@,%@,%@,%@", {51.5, 49.25, 2.0, -10.125}, "51.5,49.25,2,-10.125"},
    {"positionalSwapped", "%2$@ %1$@", {QStringLiteral("a"), QStringLiteral("b")}, "b a"},
    {"positionalRepeated", "%1$@-%1$@", {QStringLiteral("x")}, "x-x"},
    {"positionalInteger", "%2$i total, %1$d shown", {3, 10}, "10 total, 3 shown"},
    {"argumentNeverRescanned", "<%@>", {QStringLiteral("%@ %d %1$@ %%")}, "<%@ %d %1$@ %%>"},
    {"missingArgumentIsEmpty", "%@ and %@", {QStringLiteral("x")}, "x and "},
    {"missingPositionalIsEmpty", "[%3$@]", {1, 2}, "[]"},
    {"noArguments", "%i of %i visible", {}, " of  visible"},
    {"extraArgumentsIgnored", "%@", {QStringLiteral("a"), QStringLiteral("b"), 3}, "a"},
    {"percentLiteral", "100%% sure", {}, "100% sure"},
    {"trailingPercent", "50%", {1}, "50%"},
    {"unknownDirectivesKept", "%y %k %20 g", {1, 2}, "%y %k %20 g"},
    {"countOfVisible", "%i of %i visible", {12, 3400}, "12 of 3400 visible"},
    {"signedDecimal", "%d|%i", {-42, 0}, "-42|0"},
    {"longForms", "%ld %li %lld %qd %zd", {1, 2, 3, 4, 5}, "1 2 3 4 5"},
    {"sixtyFourBit", "%d", {qint64(5000000000LL)}, "5000000000"},
    {"unsignedOfNegativeIsIntSized", "%u", {-1}, "4294967295"},
    {"unsignedLongOfNegative", "%lu", {-1}, "18446744073709551615"},
    {"unsignedValue", "%u", {4000000000u}, "4000000000"},
    {"zeroPadded", "%05d|%02d", {-42, 7}, "-0042|07"},
    {"leftAligned", "%-5d|%-4@|", {42, QStringLiteral("ab")}, "42   |ab  |"},
    {"widthOnText", "%5@|", {QStringLiteral("ab")}, "   ab|"},
    {"signFlags", "%+d % d %+d", {5, 5, -5}, "+5  5 -5"},
    {"integerPrecision", "%.3d", {7}, "007"},
    {"hexAndOctal", "%x %X %#x %#o", {255, 255, 255, 8}, "ff FF 0xff 010"},
    {"fixedDefault", "%f", {1.5}, "1.500000"},
    {"fixedOneDecimal", "%.1f", {51.66}, "51.7"},
    {"fixedZeroPaddedPrecision", "%0.3f", {3.14159}, "3.142"},
    {"fixedWidth", "%8.2f|", {-3.14159}, "   -3.14|"},
    {"fixedZeroFill", "%08.2f", {-3.14159}, "-0003.14"},
    {"roundHalfToEvenLikeC", "%.0f %.0f %.0f %.0f", {0.5, 1.5, 2.5, -0.5}, "0 2 2 -0"},
    {"roundsBinaryValue", "%.1f %.2f", {0.25, 1.005}, "0.2 1.00"},
    {"fixedOfInteger", "%.0f", {299792}, "299792"},
    {"fixedOfText", "%.1f", {QStringLiteral("12.34abc")}, "12.3"},
    {"integerOfText", "%d", {QStringLiteral("12abc")}, "12"},
    {"integerOfDoubleTruncates", "%d", {-7.9}, "-7"},
    {"scientific", "%e %E", {12345.678, 0.00012}, "1.234568e+04 1.200000E-04"},
    {"general", "%g %g %G", {0.0001, 123456789.0, 1e-10}, "0.0001 1.23457e+08 1E-10"},
    {"notANumber", "%f %@", {kNaN, kNaN}, "nan nan"},
    {"infinityNotZeroPadded", "%05.1f|%f", {kInf, -kInf}, "  inf|-inf"},
    {"character", "%c%c", {65, QStringLiteral("Zed")}, "AZ"},
    {"cString", "%s|%.2s", {"abc", "abcdef"}, "abc|ab"},
    {"unicodeVerbatim", "%@ → %@", {QStringLiteral("Zürich"), QStringLiteral("東京")}, "Zürich → 東京"},
    {"hugeWidthCapped", "%99999999d", {1}, QString(511, QLatin1Char(' ')) + QStringLiteral("1")},
};

TEST_P(FormatTable, FormatsLikeThePlatform)
{
    const FormatRow &row = GetParam();
    EXPECT_EQ(platform::format(row.format, row.args), row.expected);
}

// The message reports whether the C library locale really changed, since a pass means less if it
// did not.
TEST_P(FormatTable, IgnoresTheProcessLocale)
{
    const FormatRow &row = GetParam();
    GermanLocale german;
    EXPECT_EQ(platform::format(row.format, row.args), row.expected)
        << "C library locale switched: " << german.cLocaleSwitched();
}

INSTANTIATE_TEST_SUITE_P(Rows, FormatTable, ::testing::ValuesIn(kRows), RowName());

// The variadic call must give the same text as the braced-list call with the same values.
TEST(Format, VariadicAndListFormsAgree)
{
    const QString name = QStringLiteral("EGLL");
    const qint64 count = 12;
    EXPECT_EQ(platform::format(QStringLiteral("%@ has %ld at %.1f"), name, count, 51.47),
              QStringLiteral("EGLL has 12 at 51.5"));
    EXPECT_EQ(platform::format(QStringLiteral("%@ has %ld at %.1f"), {name, count, 51.47}),
              QStringLiteral("EGLL has 12 at 51.5"));
    // With no arguments, %% still becomes "%" and the unmatched %@ becomes empty.
    EXPECT_EQ(platform::format(QStringLiteral("100%% %@")), QStringLiteral("100% "));
}

// int, qint64 and qsizetype all map to Integer, while unsigned maps to Unsigned and float maps to
// Real. A character pointer becomes Text, and a QChar describes itself as that character.
TEST(Format, TypesPickTheirArgumentKind)
{
    EXPECT_EQ(FormatArg(true).kind(), FormatArg::Kind::Bool);
    EXPECT_EQ(FormatArg(3).kind(), FormatArg::Kind::Integer);
    EXPECT_EQ(FormatArg(qint64(3)).kind(), FormatArg::Kind::Integer);
    EXPECT_EQ(FormatArg(qsizetype(3)).kind(), FormatArg::Kind::Integer);
    EXPECT_EQ(FormatArg(3u).kind(), FormatArg::Kind::Unsigned);
    EXPECT_EQ(FormatArg(3.0f).kind(), FormatArg::Kind::Real);
    EXPECT_EQ(FormatArg("text").kind(), FormatArg::Kind::Text);
    EXPECT_EQ(FormatArg(QChar(u'é')).description(), QStringLiteral("é"));
}

} // namespace
