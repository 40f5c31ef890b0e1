/*
 * Formats schedule codes, flight status, measurements and times into display text. The code-table
 * functions build a localized table on each call and hand it to formatCodedString, which cuts the
 * input into fixed-length codes and joins the known texts. The status functions share one switch
 * in statusRow, so text, short text and colour come from the same row. The unit functions read the
 * MeasureType setting through measureType on every call, so a settings change shows at the next
 * format.
 */
#include "core/lookup/KVValueFormatter.h"

#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Value.h"

#include <QDateTime>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// A code table with its texts in the user's language; built at each call, so a change of
// language shows at once.
QHash<QString, QString> localizedTable(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    QHash<QString, QString> table;
    // Reserving the row count up front avoids rehashing while the table fills.
    table.reserve(int(rows.size()));
    for (const auto &[code, text] : rows)
        table.insert(QString::fromLatin1(code), platform::localized(QString::fromLatin1(text)));
    return table;
}

struct StatusRow {
    const char *text;
    const char *shortText;
    QColor colour;
};

StatusRow statusRow(const QVariant &status)
{
    // A missing status reads as 0; numbers and texts by the value rules.
    const int code = status.isValid() ? platform::intValueOfVariant(status) : 0;
    // Codes 0 to 3 have their own row; any other code, such as -1 or 4, falls to the default N/A
    // in black.
    switch (code) {
    case 0:
        return {"Landed", "Landed", QColor(31, 149, 217)};
    case 1:
        return {"Delayed", "Delayed", QColor(217, 31, 31)};
    case 2:
        return {"Ahead of schedule", "Early", QColor(140, 200, 35)};
    case 3:
        return {"On time", "On time", QColor(140, 200, 35)};
    default:
        return {"N/A", "N/A", QColor(0, 0, 0)};
    }
}

int measureType()
{
    // Read through the settings singleton at each call rather than cached, so the unit switches
    // below follow the current setting.
    return kvSettingsManager::sharedInstance().MeasureType();
}

} // namespace

// --- code tables ------------------------------------------------------------------------

KVValueFormatter::Text KVValueFormatter::formatCodedString(const QString &text,
                                                                 const QHash<QString, QString> &table,
                                                                 int codeLength)
{
    // A codeLength of zero would never advance the loop below, so non-positive lengths answer
    // nothing up front.
    if (codeLength <= 0 || text.size() < codeLength)
        return std::nullopt;
    QStringList found;
    for (qsizetype offset = 0; offset + codeLength <= text.size(); offset += codeLength) {
        // Upper-casing lets lower-case input match the upper-case keys: with the freight table,
        // ffLP reads FF, which is unknown and skipped, and LP, giving only the pallets text.
        const auto it = table.constFind(text.mid(offset, codeLength).toUpper());
        if (it != table.constEnd())
            found.append(*it);
    }
    if (found.isEmpty())
        return std::nullopt;
    return found.join(QStringLiteral(", "));
}

KVValueFormatter::Text KVValueFormatter::formattedPassengerClassesWithValue(const Text &value)
{
    if (!value)
        return std::nullopt;
    const QHash<QString, QString> table = localizedTable({
        {"A", "First Class Discounted"},
        {"B", "Economy/Coach Discounted"},
        {"C", "Business Class"},
        {"D", "Business Class Discounted"},
        {"E", "Shuttle Service - No Reservation Needed"},
        {"F", "First Class"},
        {"G", "Conditional Reservation"},
        {"H", "Economy/Coach Discounted"},
        {"J", "Business Class Premium"},
        {"K", "Economy/Coach Discounted"},
        {"L", "Economy/Coach Discounted"},
        {"M", "Economy/Coach Discounted"},
        {"N", "Discounted Economy Class"},
        {"P", "First Class Premium"},
        {"Q", "Economy/Coach Discounted"},
        {"R", "Supersonic"},
        {"S", "Economy/Coach"},
        {"T", "Economy/Coach Discounted"},
        {"U", "Shuttle Service - No Reservation Needed"},
        {"V", "Economy/Coach Discounted"},
        {"W", "Economy/Coach Premium"},
        {"X", "Economy/Coach Discounted"},
        {"Y", "Economy/Coach"},
        {"Z", "Business Discounted"},
    });
    return formatCodedString(*value, table, 1);
}

KVValueFormatter::Text KVValueFormatter::formattedFreightClassesWithValue(const Text &value)
{
    if (!value)
        return std::nullopt;
    const QHash<QString, QString> table = localizedTable({
        {"BB", "Loose load cargo"},
        {"LL", "Unit Load Devices (Containers)"},
        {"LP", "Unit Load Devices (Containers)/Pallets"},
        {"MG", "Mail"},
        {"PP", "Pallets"},
        {"XX", "Not for use in cargo"},
    });
    return formatCodedString(*value, table, 2);
}

KVValueFormatter::Text KVValueFormatter::formattedServiceTypeWithValue(const Text &value)
{
    if (!value)
        return std::nullopt;
    const QHash<QString, QString> table = localizedTable({
        {"A", "Additional cargo/mail service"},
        {"C", "Charter passengers only"},
        {"F", "Cargo/mail service with loose loaded cargo and/or preloaded devices"},
        {"G", "Additional normal passenger service"},
        {"J", "Normal passenger service"},
        {"M", "Mail only"},
        {"Q", "Passenger/cargo in cabin (combi)"},
        {"S", "Passenger shuttle mode"},
        {"U", "Passenger service operated by surface vehicle"},
        {"V", "Cargo/mail service operated by surface vehicle"},
    });
    return formatCodedString(*value, table, 1);
}

KVValueFormatter::Text KVValueFormatter::formattedArrivalDayWithValue(const Text &value)
{
    // A missing or empty value answers Same day before any table is built, while an unknown day
    // such as 3 falls through to formatCodedString and gives nothing.
    if (!value || value->isEmpty())
        return platform::localized(QStringLiteral("Same day"));
    const QHash<QString, QString> table = localizedTable({
        {"1", "Next day"},
        {"2", "2 days later"},
        {"P", "Previous day"},
    });
    return formatCodedString(*value, table, 1);
}

KVValueFormatter::Text KVValueFormatter::formattedDaysWithValue(const Text &value)
{
    if (!value)
        return std::nullopt;
    const QHash<QString, QString> table = localizedTable({
        {"1", "Mon"},
        {"2", "Tue"},
        {"3", "Wed"},
        {"4", "Thu"},
        {"5", "Fri"},
        {"6", "Sat"},
        {"7", "Sun"},
    });
    // Each digit is a day: 135 gives Mon, Wed, Fri; digits 0, 8 and 9 are not in the table and are
    // skipped.
    return formatCodedString(*value, table, 1);
}

// --- flight status ----------------------------------------------------------------------

QString KVValueFormatter::formattedFlightStatus(const QVariant &status)
{
    return platform::localized(QString::fromLatin1(statusRow(status).text));
}

QString KVValueFormatter::formattedShortFlightStatus(const QVariant &status)
{
    return platform::localized(QString::fromLatin1(statusRow(status).shortText));
}

QColor KVValueFormatter::colorForFlightStatus(const QVariant &status)
{
    // The colour is not localized, unlike the two texts read from the same row.
    return statusRow(status).colour;
}

// --- units ------------------------------------------------------------------------------

QString KVValueFormatter::formattedDistanceWithValue(double statuteMiles)
{
    switch (measureType()) {
    case 0:
        // Miles are printed as given; the metric case multiplies by 1.609344, so 10 miles prints
        // 16 km after rounding by %.0f.
        return platform::format(QStringLiteral("%.0f miles"), statuteMiles);
    case 1:
        return platform::format(QStringLiteral("%.0f km"), statuteMiles * 1.609344);
    default:
        return platform::localized(QStringLiteral("N/A"));
    }
}

QString KVValueFormatter::formattedSpeedWithValue(double knots, bool showKts)
{
    switch (measureType()) {
    case 0:
        // Knots times 1.15077945 give mph and times 1.852 give km/h: 100 knots prints 115 mph or
        // 185 km/h, with the knots value appended when showKts is set.
        return showKts ? platform::format(QStringLiteral("%.0f mph (%.0f kts)"), knots * 1.15077945, knots)
                       : platform::format(QStringLiteral("%.0f mph"), knots * 1.15077945);
    case 1:
        return showKts ? platform::format(QStringLiteral("%.0f km/h (%.0f kts)"), knots * 1.852, knots)
                       : platform::format(QStringLiteral("%.0f km/h"), knots * 1.852);
    default:
        return platform::localized(QStringLiteral("N/A"));
    }
}

QString KVValueFormatter::formattedAltitudeWithValue(double feet)
{
    switch (measureType()) {
    case 0:
        return platform::format(QStringLiteral("%.0f ft"), feet);
    case 1:
        // 1000 ft times 0.3048 is 304.8 m, printed as 305 m.
        return platform::format(QStringLiteral("%.0f m"), feet * 0.3048);
    default:
        return platform::localized(QStringLiteral("N/A"));
    }
}

QString KVValueFormatter::formattedHeadingWithValue(double degrees)
{
    // Heading is not converted and does not depend on MeasureType.
    return platform::format(QStringLiteral("%.0f°"), degrees);
}

// --- times ------------------------------------------------------------------------------

KVValueFormatter::Text KVValueFormatter::formattedHHMMTimeWithValue(const Text &value)
{
    if (!value)
        return std::nullopt;
    const QString &t = *value;
    // Only the length picks the case, so 1430 gives 14:30 and a one- or five-character value gives
    // nothing.
    switch (t.size()) {
    case 4:
        return platform::format(QStringLiteral("%@:%@"), t.left(2), t.right(2));
    case 3:
        // The first character is the hour and the last two the minutes: 745 reads 7 and 45 and
        // gives 07:45.
        return platform::format(QStringLiteral("0%@:%@"), t.left(1), t.right(2));
    case 2:
        return platform::format(QStringLiteral("00:%@"), t);
    default:
        return std::nullopt;
    }
}

QString KVValueFormatter::formattedTimestampWithValue(double unixSeconds)
{
    // QDateTime covers years far beyond anything a feed sends; keep to a range it represents.
    if (!std::isfinite(unixSeconds) || std::fabs(unixSeconds) > 1.0e14)
        return QStringLiteral("");
    // Flooring rather than truncating keeps negative fractions on the earlier second: -0.5 becomes
    // -1, one second before the epoch.
    const auto seconds = static_cast<qint64>(std::floor(unixSeconds));
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const QString text = platform::formatDate(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                              platform::TimeBasis::Utc);
    // An empty text from formatDate is passed on without the UTC suffix, so the caller never gets
    // a bare UTC.
    if (text.isEmpty())
        return text;
    return text + QStringLiteral(" UTC");
}
