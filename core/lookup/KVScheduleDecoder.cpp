/*
 * Turns a flat schedule record into named dictionary entries and three-letter airport codes into
 * full names. parseOAGData walks fixed tables of key, element and field kind, storing each
 * element's text and, for formatted kinds, the KVValueFormatter expansion; the passenger classes,
 * the duplicate carrier and flight pairs and the shared designators are built by hand in between.
 * Airport and airline names come from the borrowed KVFlightLookups, the only outside state the
 * decoder touches.
 */
#include "core/lookup/KVScheduleDecoder.h"

#include "core/lookup/KVFlightLookups.h"
#include "core/lookup/KVValueFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Value.h"

#include <QRegularExpression>

namespace {

// The last element read is 83, the arrival terminal indicator, so 84 elements are the least a
// record may have before any index is used.
constexpr int kScheduleRecordLength = 84;
// Pair n sits at elements 50 + 2n and 51 + 2n: pair 1 at 52 and 53, pair 15 at 80 and 81.
constexpr int kSharedDesignatorPairs = 15;

// How a schedule record element becomes a dictionary value.
enum class Field {
    Raw,
    HHMMTime,
    ArrivalDay,
    Days,
    ServiceType,
    FreightClasses,
    FullRouting,
};

struct RecordKey {
    const char *key;
    int element;
    Field field;
};

// The record layout, in the order the dictionary is filled. Elements 4, 5, 18 to 21 and
// everything past 83 are not read; the passenger classes (27 to 36), the duplicate pairs
// (52 to 81) and the shared designators are filled separately.
constexpr RecordKey kRecordKeys[] = {
    {"carrier_code", 0, Field::Raw},
    {"flightno", 1, Field::Raw},
    {"carrier_code_2", 2, Field::Raw},
    {"flightno_2", 3, Field::Raw},
    {"departure_airport", 6, Field::Raw},
    {"departure_city", 7, Field::Raw},
    {"departure_country", 8, Field::Raw},
    {"arrival_airport", 9, Field::Raw},
    {"arrival_city", 10, Field::Raw},
    {"arrival_country", 11, Field::Raw},
    {"departure_time", 12, Field::Raw},
    {"departure_time_formatted", 12, Field::HHMMTime},
    {"arrival_time", 13, Field::Raw},
    {"arrival_time_formatted", 13, Field::HHMMTime},
    {"arrival_day", 14, Field::Raw},
    {"arrival_day_formatted", 14, Field::ArrivalDay},
    {"elapsed_journey_time", 15, Field::Raw},
    {"elapsed_journey_time_formatted", 15, Field::HHMMTime},
    {"days_of_operation", 16, Field::Raw},
    {"days_of_operation_formatted", 16, Field::Days},
    {"num_stops", 17, Field::Raw},
    {"general_aircraft_code", 22, Field::Raw},
    {"specific_aircraft_code", 23, Field::Raw},
    {"service_type_code", 24, Field::Raw},
    {"service_type_code_formatted", 24, Field::ServiceType},
    {"num_seats", 25, Field::Raw},
    {"freight_capacity", 26, Field::Raw},
};

constexpr RecordKey kRecordKeysAfterPassengerClasses[] = {
    {"freight_classes", 37, Field::Raw},
    {"freight_classes_formatted", 37, Field::FreightClasses},
    {"restriction", 38, Field::Raw},
    {"dom_int_marker", 39, Field::Raw},
    {"effective_from_date", 40, Field::Raw},
    {"effective_to_date", 41, Field::Raw},
    {"full_routing", 42, Field::Raw},
    {"full_routing_formatted", 42, Field::FullRouting},
    {"longest_sector", 43, Field::Raw},
    {"distance", 44, Field::Raw},
    {"shared_airline_designator", 45, Field::Raw},
    {"multi_carrier_designator", 46, Field::Raw},
    {"flight_duplication", 47, Field::Raw},
    {"aircraft_owner", 48, Field::Raw},
    {"operating_marker", 49, Field::Raw},
    {"ghost_flight", 50, Field::Raw},
    {"duplicate", 51, Field::Raw},
};

constexpr RecordKey kTerminalKeys[] = {
    {"departure_terminal_indicator", 82, Field::Raw},
    {"arrival_terminal_indicator", 83, Field::Raw},
};

// A record element as text: texts as they are, numbers in their plain form, null and anything
// else (lists, maps) as the empty text.
QString recordText(const QVariant &value)
{
    if (platform::variantIsString(value) || platform::variantIsNumber(value))
        return platform::stringValueOfVariant(value);
    return QStringLiteral("");
}

} // namespace

KVScheduleDecoder::KVScheduleDecoder(const KVFlightLookups &lookups) : m_lookups(lookups) {}

// --- schedule records -------------------------------------------------------------------

std::optional<QVariantMap> KVScheduleDecoder::parseOAGData(const QVariantList &record) const
{
    if (record.size() < kScheduleRecordLength)
        return std::nullopt;

    QVariantMap data;
    // Raw entries are always inserted, even as the empty text; formatted entries appear only when
    // the formatter or decoder answers, so a record with an unknown days code has
    // days_of_operation but no days_of_operation_formatted.
    auto put = [&](const RecordKey &entry) {
        const QString raw = recordText(record.at(entry.element));
        const QString key = QString::fromLatin1(entry.key);
        switch (entry.field) {
        case Field::Raw:
            data.insert(key, raw);
            return;
        case Field::HHMMTime:
            if (const Text text = KVValueFormatter::formattedHHMMTimeWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::ArrivalDay:
            // raw always holds a value here, so the formatters' checks for a missing value never
            // trigger; an empty arrival_day therefore still formats as Same day.
            if (const Text text = KVValueFormatter::formattedArrivalDayWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::Days:
            if (const Text text = KVValueFormatter::formattedDaysWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::ServiceType:
            if (const Text text = KVValueFormatter::formattedServiceTypeWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::FreightClasses:
            if (const Text text = KVValueFormatter::formattedFreightClassesWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::FullRouting:
            // For a routing of three or more characters an empty list is inserted when no code is
            // known, since decodeFullRouting answers a list either way.
            if (const auto names = decodeFullRouting(raw))
                data.insert(key, *names);
            return;
        }
    };

    for (const RecordKey &entry : kRecordKeys)
        put(entry);

    QString passengerClasses;
    // Elements 27 to 36 are stored one by one and also concatenated, so the class formatter reads
    // the joined string one character at a time; empty elements vanish from it, and an element of
    // two letters yields two codes.
    for (int n = 1; n <= 10; ++n) {
        const QString raw = recordText(record.at(26 + n));
        data.insert(QStringLiteral("passenger_class_%1").arg(n), raw);
        passengerClasses += raw;
    }
    if (const Text text = KVValueFormatter::formattedPassengerClassesWithValue(passengerClasses))
        data.insert(QStringLiteral("passenger_classes_formatted"), *text);

    for (const RecordKey &entry : kRecordKeysAfterPassengerClasses)
        put(entry);

    for (int n = 1; n <= kSharedDesignatorPairs; ++n) {
        data.insert(QStringLiteral("duplicate_carrier_%1").arg(n), recordText(record.at(50 + 2 * n)));
        data.insert(QStringLiteral("duplicate_flight_%1").arg(n), recordText(record.at(51 + 2 * n)));
    }

    for (const RecordKey &entry : kTerminalKeys)
        put(entry);

    // This reads back the pairs inserted above, so it has to run after the pair loop; a pair
    // missing either half is skipped.
    QStringList sharedDesignators;
    for (int n = 1; n <= kSharedDesignatorPairs; ++n) {
        const QString carrier = data.value(QStringLiteral("duplicate_carrier_%1").arg(n)).toString();
        const QString flight = data.value(QStringLiteral("duplicate_flight_%1").arg(n)).toString();
        if (carrier.isEmpty() || flight.isEmpty())
            continue;
        // A carrier that the database does not know still gets its entry, named "Unknown".
        const QString name =
            m_lookups.getAirlineName(carrier).value_or(platform::localized(QStringLiteral("Unknown")));
        // Carrier AB with flight 123 and no known name gives AB123 followed by the localized
        // Unknown.
        sharedDesignators.append(platform::format(QStringLiteral("%@%@ %@"), carrier, flight, name));
    }
    data.insert(QStringLiteral("shared_designator"), sharedDesignators);

    return data;
}

std::optional<QStringList> KVScheduleDecoder::decodeFullRouting(const Text &routing) const
{
    if (!routing || routing->size() < 3)
        return std::nullopt;
    QStringList names;
    // Whole three-letter codes only: a trailing rest of one or two characters is not a code.
    for (qsizetype offset = 0; offset + 3 <= routing->size(); offset += 3) {
        if (const Text name = m_lookups.getAirportFullName(routing->mid(offset, 3)))
            names.append(*name);
    }
    return names;
}

// --- route texts ------------------------------------------------------------------------

QStringList KVScheduleDecoder::getRouteTextArray(const QString &route, bool convertToFullName) const
{
    // Built once on first use; a function-local static is initialized only once even when several
    // threads arrive together.
    static const QRegularExpression separators(QStringLiteral("[->,.]"));
    // Adjacent separators leave empty pieces: LHR->JFK splits into LHR, an empty text and JFK, and
    // the empty piece is returned as is when no conversion is asked for.
    const QStringList pieces = route.split(separators);
    if (!convertToFullName)
        return pieces;
    QStringList names;
    for (const QString &piece : pieces) {
        if (const Text name = m_lookups.getAirportFullName(piece))
            names.append(*name);
    }
    return names;
}

QString KVScheduleDecoder::getRouteText(const QString &route) const
{
    // Two known airports A and B give A, a line break, to, a line break and B.
    return getRouteTextArray(route, true).join(QStringLiteral("\nto\n"));
}
