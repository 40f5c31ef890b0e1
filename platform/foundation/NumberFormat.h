#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// Number and date texts that never depend on the process or Qt locale: '.' is the decimal
// point, ',' groups thousands, month and day names are English.
class NumberFormat
{
public:
    // "12,345", "-1,000", "7".
    static QString groupedInteger(qint64 value);
    // The value rounded to the given number of decimals as printf's "%.Nf" does ("3.14",
    // "-0.50"); decimals below 0 count as 0.
    static QString fixedDecimals(double value, int decimals);
    // fixedDecimals() with thousands grouped in the integer part ("12,345.7").
    static QString groupedDecimals(double value, int decimals);
};

enum class TimeBasis { Utc, Local };

// Formats a moment by a date pattern in the phone platform's date-formatter notation:
//   yyyy yy y  year                      MMMM MMM MM M  month (name, short name, padded, plain;
//   dd d       day of the month                         MMMMM the first letter; L is the same)
//   D          day of the year           EEEE EEE E     weekday (name, short name; EEEEE a letter)
//   HH H       hour 0-23                 hh h           hour 1-12      a  AM / PM
//   kk k       hour 1-24                 KK K           hour 0-11
//   mm m       minute                    ss s           second         S... fraction of a second
//   Z          +hhmm                     ZZZZ           GMT+hh:mm      ZZZZZ  +hh:mm, or Z for UTC
//   z zz zzz   the zone's abbreviation ("GMT" in UTC, else the local zone's, or GMT+hh:mm)
//   'text'     literal text ('' is one quote); any character that is not a letter stands as it is.
// Letters that are not listed are copied as they stand. The moment is shown in UTC or in the
// local time zone as asked. An invalid moment gives empty text.
QString formatDate(const QDateTime &moment, const QString &pattern, TimeBasis basis = TimeBasis::Local);

} // namespace platform
