/*
 * Converts texts and QVariant values to integers, doubles, booleans and number texts by fixed
 * rules that never consult the process or Qt locale. Each text parser scans characters by hand.
 * leadingInteger reads a signed decimal prefix and saturates; doubleValue copies the longest
 * strtod-style prefix into a std::string and converts it with std::from_chars; boolValue looks
 * only at the first significant character. The ...OfVariant functions dispatch on the variant's
 * type id: text goes through the text parsers, bool becomes 1/0, floating types truncate, other
 * integer types saturate, and anything else reads zero, false or empty text.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// QChar::isSpace accepts Unicode white space, not only ASCII blanks.
qsizetype skipSpace(const QString &text, qsizetype pos = 0)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    return pos;
}

// Leading optionally signed decimal integer, saturating at the given bounds.
template <typename T>
T leadingInteger(const QString &text)
{
    qsizetype pos = skipSpace(text);
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-'))) {
        negative = text.at(pos) == QLatin1Char('-');
        ++pos;
    }
    // Accumulate as a negative number so that the minimum is reachable without overflow.
    constexpr T minimum = std::numeric_limits<T>::min();
    T value = 0;
    bool saturated = false;
    for (; pos < text.size() && isAsciiDigit(text.at(pos)); ++pos) {
        // Once saturated, the loop only consumes the remaining digits; value stays frozen.
        if (saturated)
            continue;
        const T digit = T(text.at(pos).unicode() - '0');
        // This tests whether value * 10 - digit would fall below the minimum. For int at the tenth
        // digit, value is -214748364: digit 8 gives a bound of -214748364 and passes, reaching
        // INT_MIN exactly; digit 9 gives -214748363 and saturates.
        if (value < (minimum + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated)
        return negative ? minimum : std::numeric_limits<T>::max();
    if (negative)
        return value;
    // A positive text equal to the minimum's magnitude, such as "2147483648" for int, cannot be
    // negated, so it reads max().
    return value == minimum ? std::numeric_limits<T>::max() : T(-value);
}

template <typename T>
T truncatedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // The bounds as doubles: max() of a 64-bit type rounds up to 2^63, which is out of range.
    constexpr double upper = -double(std::numeric_limits<T>::min());
    // For int, upper is 2147483648.0, so 2147483647.9 truncates to INT_MAX and anything from upper
    // on saturates. The minimum is exactly representable, so the lower test is inclusive.
    if (value >= upper)
        return std::numeric_limits<T>::max();
    if (value <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // Truncation goes toward zero: -3.7 gives -3.
    return T(std::trunc(value));
}

bool startsWithNoCase(const QString &text, qsizetype pos, QLatin1StringView word)
{
    // mid() clamps at the end of the text, so the length test is what keeps "in" from matching
    // "inf".
    return QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0
           && text.size() - pos >= word.size();
}

} // namespace

int intValue(const QString &text)
{
    return leadingInteger<int>(text);
}

int intValue(double value)
{
    return truncatedInteger<int>(value);
}

qint64 integerValue(const QString &text)
{
    return leadingInteger<qint64>(text);
}

qint64 integerValue(double value)
{
    return truncatedInteger<qint64>(value);
}

double doubleValue(const QString &text)
{
    // Find the longest prefix of the C-locale strtod grammar (decimal forms, "inf",
    // "infinity", "nan"), then convert it with from_chars, which ignores the process locale.
    qsizetype pos = skipSpace(text);
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-'))) {
        negative = text.at(pos) == QLatin1Char('-');
        ++pos;
    }
    const double sign = negative ? -1.0 : 1.0;
    // Only the prefix is checked, so "infinity" and "infx" both read infinity.
    if (startsWithNoCase(text, pos, QLatin1StringView("inf")))
        return sign * std::numeric_limits<double>::infinity();
    // NaN ignores any sign that was read.
    if (startsWithNoCase(text, pos, QLatin1StringView("nan")))
        return std::numeric_limits<double>::quiet_NaN();

    // number never holds the sign; it is applied at the end, so "-0" reads -0.0. integerDigits
    // counts significant integer digits only ("00123" counts 3). It feeds the overflow estimate
    // below.
    std::string number;
    qsizetype integerDigits = 0;
    qsizetype fractionDigits = 0;
    qsizetype leadingFractionZeros = 0;
    bool seenNonZero = false;
    while (pos < text.size() && isAsciiDigit(text.at(pos))) {
        number += char(text.at(pos).unicode());
        if (text.at(pos) != QLatin1Char('0') || seenNonZero) {
            seenNonZero = true;
            ++integerDigits;
        }
        ++pos;
    }
    const bool hadInteger = !number.empty();
    // A '.' is taken only when a digit stands on at least one side of it; "." and "-." read 0.0.
    // leadingFractionZeros counts the zeros after the point in values below one ("0.001" counts
    // 2).
    if (pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        qsizetype look = pos + 1;
        std::string fraction;
        while (look < text.size() && isAsciiDigit(text.at(look))) {
            fraction += char(text.at(look).unicode());
            if (!seenNonZero) {
                if (text.at(look) == QLatin1Char('0'))
                    ++leadingFractionZeros;
                else
                    seenNonZero = true;
            }
            ++fractionDigits;
            ++look;
        }
        if (hadInteger || fractionDigits > 0) {
            number += '.';
            number += fraction;
            pos = look;
        }
    }
    // Without any digit the result is plain 0.0, even for "-abc".
    if (!hadInteger && fractionDigits == 0)
        return 0.0;

    long exponent = 0;
    // The exponent is consumed only when a digit follows, so "12e" and "12e+" read 12.0. The clamp
    // at 100000 keeps the long from overflowing on long exponent texts while staying far outside
    // the double range.
    if (pos < text.size() && (text.at(pos) == QLatin1Char('e') || text.at(pos) == QLatin1Char('E'))) {
        qsizetype look = pos + 1;
        bool exponentNegative = false;
        if (look < text.size() && (text.at(look) == QLatin1Char('+') || text.at(look) == QLatin1Char('-'))) {
            exponentNegative = text.at(look) == QLatin1Char('-');
            ++look;
        }
        if (look < text.size() && isAsciiDigit(text.at(look))) {
            number += 'e';
            if (exponentNegative)
                number += '-';
            while (look < text.size() && isAsciiDigit(text.at(look))) {
                number += char(text.at(look).unicode());
                exponent = qMin(exponent * 10 + (text.at(look).unicode() - '0'), 100000L);
                ++look;
            }
            if (exponentNegative)
                exponent = -exponent;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // Out-of-range results are resolved from the decimal position of the first significant digit.
    // "123e400" gives 3 + 400 = 403, which is positive, so it reads infinity. "0.001e-400" gives
    // -400 - 2 = -402, so it reads zero.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: strtod gives +/-HUGE_VAL or 0.
        if (!seenNonZero)
            return sign * 0.0;
        const long magnitude = integerDigits > 0 ? long(integerDigits) + exponent
                                                 : exponent - long(leadingFractionZeros);
        return magnitude > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
    }
    if (result.ec != std::errc())
        return 0.0;
    return sign * value;
}

float floatValue(const QString &text)
{
    return float(doubleValue(text));
}

bool boolValue(const QString &text)
{
    // One sign and any leading zeros are skipped. "-0009" reads YES, "000" and "" read NO, and
    // "0.5" reads NO because '.' is not a digit 1-9.
    qsizetype pos = skipSpace(text);
    if (pos < text.size() && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-')))
        ++pos;
    while (pos < text.size() && text.at(pos) == QLatin1Char('0'))
        ++pos;
    if (pos >= text.size())
        return false;
    const QChar c = text.at(pos);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
           || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[400];
    const double magnitude = std::fabs(value);
    // Plain digits for everyday magnitudes, the shortest scientific form outside them.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 9223372036854775808.0);
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 51.6 gives "51.6" and 1e20 gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    // A conversion failure answers a null QString.
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString numberText(qint64 value)
{
    return QString::number(value);
}

bool variantIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool variantIsString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

namespace {

bool isFloatingType(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isUnsignedType(const QVariant &value)
{
    return value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong
           || value.typeId() == QMetaType::ULong || value.typeId() == QMetaType::UShort;
}

template <typename T>
T saturate(qint64 value)
{
    if (value > qint64(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (value < qint64(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return T(value);
}

// Unsigned values above qint64 max saturate to it, and floating types truncate through
// integerValue(double).
qint64 integerOfNumber(const QVariant &value)
{
    if (isFloatingType(value))
        return integerValue(value.toDouble());
    if (isUnsignedType(value)) {
        const quint64 u = value.toULongLong();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    return value.toLongLong();
}

} // namespace

int intValueOfVariant(const QVariant &value)
{
    if (variantIsString(value))
        return intValue(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // Floating values go straight to intValue(double) so they saturate at the int bounds; other
    // numbers saturate from their 64-bit value, e.g. 5000000000 reads INT_MAX.
    if (isFloatingType(value))
        return intValue(value.toDouble());
    if (variantIsNumber(value))
        return saturate<int>(integerOfNumber(value));
    return 0;
}

qint64 integerValueOfVariant(const QVariant &value)
{
    if (variantIsString(value))
        return integerValue(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (variantIsNumber(value))
        return integerOfNumber(value);
    return 0;
}

double doubleValueOfVariant(const QVariant &value)
{
    if (variantIsString(value))
        return doubleValue(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    // Large 64-bit integers may round on the way to double.
    if (variantIsNumber(value))
        return value.toDouble();
    return 0.0;
}

bool boolValueOfVariant(const QVariant &value)
{
    if (variantIsString(value))
        return boolValue(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isFloatingType(value))
        return value.toDouble() != 0.0 && !std::isnan(value.toDouble());
    if (variantIsNumber(value))
        return isUnsignedType(value) ? value.toULongLong() != 0 : value.toLongLong() != 0;
    return false;
}

QString stringValueOfVariant(const QVariant &value)
{
    if (variantIsString(value))
        return value.toString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isFloatingType(value))
        return numberText(value.toDouble());
    if (isUnsignedType(value))
        return QString::number(value.toULongLong());
    if (variantIsNumber(value))
        return QString::number(value.toLongLong());
    return QString();
}

} // namespace platform
