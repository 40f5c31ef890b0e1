/*
 * Produces texts that do not depend on the locale. groupDigits() puts commas into a digit string
 * counting from the right, and fixedDecimals() uses std::to_chars in fixed notation. formatDate()
 * converts the moment to UTC or local time once. It then walks the pattern, copying quoted text
 * and non-letters and passing each run of one repeated letter to field(). field() renders that
 * letter at the run's length, reading dates, offsets and zone names from the converted moment.
 */
#include "platform/foundation/NumberFormat.h"

#include <QTimeZone>

#include <array>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Expects digits only. A comma goes before position i when the digits left from i are a multiple
// of three: "1234567" gives "1,234,567"; "123" gives "123".
QString groupDigits(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

constexpr std::array<const char *, 12> kMonthNames = {"January", "February", "March",     "April",
                                                      "May",     "June",     "July",      "August",
                                                      "September", "October", "November", "December"};
constexpr std::array<const char *, 7> kDayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};

// Pads the magnitude and then adds the sign, so padded(-5, 3) gives "-005". Longer values are not
// cut: padded(2024, 2) gives "2024".
QString padded(qint64 value, int width)
{
    QString text = QString::number(qAbs(value));
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return value < 0 ? QLatin1Char('-') + text : text;
}

// Leftover seconds are dropped. 19800 s is 330 min and gives "+05:30", or "+0530" without the
// colon; -3600 gives "-01:00".
QString offsetText(int seconds, bool withColon)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = qAbs(seconds) / 60;
    return sign + padded(minutes / 60, 2) + (withColon ? QStringLiteral(":") : QString()) + padded(minutes % 60, 2);
}

QString field(QChar letter, int count, const QDateTime &moment, TimeBasis basis)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    switch (letter.unicode()) {
    case 'y': {
        const int year = date.year();
        // yy keeps the last two digits, never negative: 2024 gives "24", and year -5 gives ((-5 %
        // 100) + 100) % 100 = 95. y gives the full year and yyyy pads it to four digits.
        if (count == 2)
            return padded(((year % 100) + 100) % 100, 2);
        return padded(year, count);
    }
    case 'M':
    case 'L': {
        const int month = date.month();
        // A valid date's month is 1-12, which indexes the table at 0-11.
        const QString name = QString::fromLatin1(kMonthNames[month - 1]);
        if (count >= 5)
            return name.left(1);
        if (count == 4)
            return name;
        if (count == 3)
            return name.left(3);
        // M and MM give the number: March gives "3" and "03".
        return padded(month, count);
    }
    case 'd':
        return padded(date.day(), count);
    case 'D':
        return padded(date.dayOfYear(), count);
    case 'E': {
        // dayOfWeek() is 1 for Monday through 7 for Sunday, which matches the table's order.
        const QString name = QString::fromLatin1(kDayNames[date.dayOfWeek() - 1]);
        if (count >= 5)
            return name.left(1);
        if (count == 4)
            return name;
        return name.left(3);
    }
    case 'a':
        return time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    case 'H':
        return padded(time.hour(), count);
    case 'k':
        // k shows midnight as 24. In the next case, h turns 0 and 12 into 12, so 13:00 gives "1";
        // K keeps 0-11.
        return padded(time.hour() == 0 ? 24 : time.hour(), count);
    case 'h': {
        const int hour = time.hour() % 12;
        return padded(hour == 0 ? 12 : hour, count);
    }
    case 'K':
        return padded(time.hour() % 12, count);
    case 'm':
        return padded(time.minute(), count);
    case 's':
        return padded(time.second(), count);
    case 'S': {
        // Fractions of a second, truncated to the number of letters.
        QString ms = padded(time.msec(), 3);
        // With 45 ms, S gives "0", SS "04", SSS "045" and SSSSS "04500".
        if (count <= 3)
            return ms.left(count);
        return ms + QString(count - 3, QLatin1Char('0'));
    }
    case 'Z': {
        // In UTC the offset is always 0: Z gives "+0000", ZZZZ "GMT+00:00" and ZZZZZ "Z". At +2 h
        // local they give "+0200", "GMT+02:00" and "+02:00".
        const int offset = basis == TimeBasis::Utc ? 0 : moment.offsetFromUtc();
        if (count >= 5)
            return offset == 0 ? QStringLiteral("Z") : offsetText(offset, true);
        if (count == 4)
            return QStringLiteral("GMT") + offsetText(offset, true);
        return offsetText(offset, false);
    }
    case 'z': {
        if (basis == TimeBasis::Utc)
            return QStringLiteral("GMT");
        const QString abbreviation = moment.timeZoneAbbreviation();
        // An abbreviation is used only when it starts with a letter. An empty one, or one starting
        // with a sign or digit, falls back to "GMT" plus the offset, or plain "GMT" at offset
        // zero.
        if (!abbreviation.isEmpty() && abbreviation.at(0).isLetter())
            return abbreviation;
        const int offset = moment.offsetFromUtc();
        return offset == 0 ? QStringLiteral("GMT") : QStringLiteral("GMT") + offsetText(offset, true);
    }
    default:
        // Unlisted letters are repeated as often as they appeared: "QQ" stays "QQ".
        return QString(count, letter);
    }
}

} // namespace

QString NumberFormat::groupedInteger(qint64 value)
{
    // The magnitude is computed in unsigned arithmetic, so the lowest qint64, whose negation
    // overflows qint64, still yields its digits.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = groupDigits(QString::number(magnitude));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString NumberFormat::fixedDecimals(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The largest finite double has 309 integer digits, so with a sign, a point and at most 100
    // decimals the text fits the 512-byte buffer.
    decimals = qBound(0, decimals, 100);
    char buffer[512];
    // Example: 3.14159 with 2 decimals gives "3.14"; -0.5 with 2 gives "-0.50".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString NumberFormat::groupedDecimals(double value, int decimals)
{
    const QString plain = fixedDecimals(value, decimals);
    // nan and inf are returned as fixedDecimals() gives them, with no grouping.
    if (!std::isfinite(value))
        return plain;
    // The sign is split off so groupDigits() sees digits only. -12345.678 with 1 decimal gives
    // "-12345.7", then body "12345.7", and finally "-12,345.7".
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString body = negative ? plain.mid(1) : plain;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? body : body.left(point);
    const QString rest = point < 0 ? QString() : body.mid(point);
    return (negative ? QStringLiteral("-") : QString()) + groupDigits(integerPart) + rest;
}

QString formatDate(const QDateTime &moment, const QString &pattern, TimeBasis basis)
{
    if (!moment.isValid())
        return QString();
    // Converted once, so every field reads the same zone.
    const QDateTime shown = basis == TimeBasis::Utc ? moment.toTimeZone(QTimeZone::utc()) : moment.toLocalTime();

    QString out;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal; '' stands for one quote, inside or outside quotes.
            if (i + 1 < n && pattern.at(i + 1) == QLatin1Char('\'')) {
                out.append(QLatin1Char('\''));
                i += 2;
                continue;
            }
            ++i;
            while (i < n) {
                if (pattern.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && pattern.at(i + 1) == QLatin1Char('\'')) {
                        out.append(QLatin1Char('\''));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out.append(pattern.at(i));
                ++i;
            }
            continue;
        }
        // Only ASCII letters form fields. "yyyy-MM-dd" splits into the runs yyyy, MM and dd, with
        // each "-" copied; non-ASCII letters are copied as they stand.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            qsizetype j = i;
            while (j < n && pattern.at(j) == c)
                ++j;
            out += field(c, int(j - i), shown, basis);
            i = j;
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

} // namespace platform
