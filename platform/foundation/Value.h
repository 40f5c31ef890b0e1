#pragma once

#include <QString>
#include <QVariant>

#include <QtGlobal>

namespace platform {

// The value rules of the phone platform's strings and numbers, independent of the process and
// Qt locale.

// Text to int: skips leading white space, reads an optional sign and the leading decimal
// digits, stops at the first other character; saturates at INT_MIN / INT_MAX; text without
// leading digits reads 0 ("12abc" -> 12, "abc" -> 0, "  -7" -> -7, "99999999999" -> INT_MAX).
int intValue(const QString &text);
// Double to int: truncates toward zero, saturates, NaN reads 0.
int intValue(double value);

// The same with 64-bit results.
qint64 integerValue(const QString &text);
qint64 integerValue(double value);

// Text to double: the longest leading prefix that strtod reads in the C locale (white space,
// sign, digits, '.', exponent, "inf", "nan"); junk reads 0.0; overflow gives +/-infinity.
double doubleValue(const QString &text);
float floatValue(const QString &text);

// Text to BOOL: after leading white space and an optional sign and leading zeros, YES when the
// first character is 'Y', 'y', 'T', 't' or a digit 1-9.
bool boolValue(const QString &text);

// The plain text of a number: the shortest text that reads back as the same double, without an
// exponent for values from 1e-5 up to 2^63 magnitude ("51.6", "3", "-0.5", "1234567890123");
// NaN is "nan", infinities "inf" / "-inf".
QString numberText(double value);
QString numberText(qint64 value);
inline QString numberText(int value)
{
    return numberText(qint64(value));
}

// The rules above applied to a JSON-like value (number, text, bool, null). Lists, maps and
// null read 0 / 0.0 / NO / empty text.
int intValueOfVariant(const QVariant &value);
qint64 integerValueOfVariant(const QVariant &value);
double doubleValueOfVariant(const QVariant &value);
bool boolValueOfVariant(const QVariant &value);
// Text stays text; numbers give numberText(); booleans "1" / "0"; anything else empty text.
QString stringValueOfVariant(const QVariant &value);

// True when the value is a JSON number (any integer or floating-point type, not a bool).
bool variantIsNumber(const QVariant &value);
// True when the value is text.
bool variantIsString(const QVariant &value);

} // namespace platform
