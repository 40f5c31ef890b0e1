#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// The value texts of the detail screens and the airport board: the schedule's one- and
// two-letter codes expanded through fixed code tables, flight status texts and colours, speed,
// altitude, distance and heading in the units of the MeasureType setting (read at each call),
// clock and time-stamp texts. Plain functions without state and without the reference
// database, so any thread may call them; all texts are independent of the process locale.
class KVValueFormatter
{
public:
    using Text = std::optional<QString>;

    // --- code tables ----------------------------------------------------------------------

    // Cuts text into pieces of codeLength characters from the start (a shorter rest is
    // ignored), looks each upper-cased piece up in the table and joins the texts found with
    // ", ". Nothing when the text is shorter than codeLength or no piece is known.
    static Text formatCodedString(const QString &text, const QHash<QString, QString> &table, int codeLength);

    static Text formattedPassengerClassesWithValue(const Text &value);
    static Text formattedFreightClassesWithValue(const Text &value);
    static Text formattedServiceTypeWithValue(const Text &value);
    // Missing or empty: "Same day"; "1" next day, "2" two days later, "P" the previous day.
    static Text formattedArrivalDayWithValue(const Text &value);
    static Text formattedDaysWithValue(const Text &value);

    // --- flight status --------------------------------------------------------------------

    // The status code is read from a number or a text (a missing value reads 0):
    // 0 landed, 1 delayed, 2 ahead of schedule, 3 on time; other codes read "N/A" in black.
    static QString formattedFlightStatus(const QVariant &status);
    static QString formattedShortFlightStatus(const QVariant &status);
    static QColor colorForFlightStatus(const QVariant &status);

    // --- units (MeasureType 0 imperial, 1 metric, other values "N/A") ---------------------

    static QString formattedDistanceWithValue(double statuteMiles);
    static QString formattedSpeedWithValue(double knots, bool showKts);
    static QString formattedAltitudeWithValue(double feet);
    static QString formattedHeadingWithValue(double degrees);

    // --- times ----------------------------------------------------------------------------

    // "0930" -> "09:30", "930" -> "09:30", "30" -> "00:30"; other lengths give nothing.
    static Text formattedHHMMTimeWithValue(const Text &value);
    // "2013-05-01 14:05:09 UTC"; a time that is not finite gives the empty text.
    static QString formattedTimestampWithValue(double unixSeconds);
};
