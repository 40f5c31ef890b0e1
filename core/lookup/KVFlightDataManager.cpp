#include "core/lookup/KVFlightDataManager.h"

#include "core/lookup/KVLookupCache.h"
#include "core/lookup/KVReferenceDatabase.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Value.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace {

constexpr int kScheduleRecordLength = 84;
constexpr int kSharedDesignatorPairs = 15;

const QString kUnknown = QStringLiteral("Unknown"); // lookup answer, not localized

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

// A code table with its texts in the user's language; built at each call, so a change of
// language shows at once.
QHash<QString, QString> localizedTable(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    QHash<QString, QString> table;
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

// Airport code rules shared by the airport lookups.
enum class AirportCode { Unknown, Iata, Icao, WrongLength };

AirportCode classifyAirportCode(const KVFlightDataManager::Text &code)
{
    if (!code)
        return AirportCode::Unknown;
    if (*code == u"*" || *code == u"????")
        return AirportCode::Unknown;
    switch (code->size()) {
    case 1:
        return AirportCode::Unknown;
    case 3:
        return AirportCode::Iata;
    case 4:
        return AirportCode::Icao;
    default:
        return AirportCode::WrongLength;
    }
}

const char *airportQuery(AirportCode kind)
{
    return kind == AirportCode::Iata ? "select * from airports where IATA = ?1"
                                     : "select * from airports where ICAO = ?1";
}

// Airline codes: 2 characters IATA, 3 characters ICAO, anything else no query.
const char *airlineQuery(const KVFlightDataManager::Text &code)
{
    if (!code)
        return nullptr;
    if (code->size() == 2)
        return "select * from airlines where IATA = ?1";
    if (code->size() == 3)
        return "select * from airlines where ICAO = ?1";
    return nullptr;
}

// The maker as stored, lower-cased with an upper-case first character ("BOEING" -> "Boeing").
QString makerName(const QString &stored)
{
    QString maker = stored.toLower();
    if (!maker.isEmpty())
        maker[0] = maker.at(0).toUpper();
    return maker;
}

// The value rounded to the nearest float. The store through a volatile float keeps GCC 12's
// SLP vectoriser from folding a pair of double -> float -> double conversions away.
double singlePrecision(double value)
{
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

QString enginesText(const KVReferenceDatabase::Row &row)
{
    return platform::format(QStringLiteral("%@ %@ Engines"), row.text(6), row.text(5));
}

} // namespace

KVFlightDataManager &KVFlightDataManager::sharedInstance()
{
    static KVFlightDataManager instance;
    return instance;
}

KVFlightDataManager::KVFlightDataManager(QString databasePath)
    : m_databasePath(std::move(databasePath)), m_cache(std::make_unique<KVLookupCache>())
{
}

KVFlightDataManager::~KVFlightDataManager() = default;

void KVFlightDataManager::clearLookupCache()
{
    m_cache->clear();
}

QString KVFlightDataManager::databasePath() const
{
    if (!m_databasePath.isEmpty())
        return m_databasePath;
    return platform::Bundle::pathForResource(QStringLiteral("kvlookup"), QStringLiteral("db"));
}

int KVFlightDataManager::measureType() const
{
    return kvSettingsManager::sharedInstance().MeasureType();
}

// --- schedule records -------------------------------------------------------------------

std::optional<QVariantMap> KVFlightDataManager::parseOAGData(const QVariantList &record) const
{
    if (record.size() < kScheduleRecordLength)
        return std::nullopt;

    QVariantMap data;
    auto put = [&](const RecordKey &entry) {
        const QString raw = recordText(record.at(entry.element));
        const QString key = QString::fromLatin1(entry.key);
        switch (entry.field) {
        case Field::Raw:
            data.insert(key, raw);
            return;
        case Field::HHMMTime:
            if (const Text text = formattedHHMMTimeWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::ArrivalDay:
            if (const Text text = formattedArrivalDayWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::Days:
            if (const Text text = formattedDaysWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::ServiceType:
            if (const Text text = formattedServiceTypeWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::FreightClasses:
            if (const Text text = formattedFreightClassesWithValue(raw))
                data.insert(key, *text);
            return;
        case Field::FullRouting:
            if (const auto names = decodeFullRouting(raw))
                data.insert(key, *names);
            return;
        }
    };

    for (const RecordKey &entry : kRecordKeys)
        put(entry);

    QString passengerClasses;
    for (int n = 1; n <= 10; ++n) {
        const QString raw = recordText(record.at(26 + n));
        data.insert(QStringLiteral("passenger_class_%1").arg(n), raw);
        passengerClasses += raw;
    }
    if (const Text text = formattedPassengerClassesWithValue(passengerClasses))
        data.insert(QStringLiteral("passenger_classes_formatted"), *text);

    for (const RecordKey &entry : kRecordKeysAfterPassengerClasses)
        put(entry);

    for (int n = 1; n <= kSharedDesignatorPairs; ++n) {
        data.insert(QStringLiteral("duplicate_carrier_%1").arg(n), recordText(record.at(50 + 2 * n)));
        data.insert(QStringLiteral("duplicate_flight_%1").arg(n), recordText(record.at(51 + 2 * n)));
    }

    for (const RecordKey &entry : kTerminalKeys)
        put(entry);

    QStringList sharedDesignators;
    for (int n = 1; n <= kSharedDesignatorPairs; ++n) {
        const QString carrier = data.value(QStringLiteral("duplicate_carrier_%1").arg(n)).toString();
        const QString flight = data.value(QStringLiteral("duplicate_flight_%1").arg(n)).toString();
        if (carrier.isEmpty() || flight.isEmpty())
            continue;
        // A carrier that the database does not know still gets its entry, named "Unknown".
        const QString name = getAirlineName(carrier).value_or(platform::localized(kUnknown));
        sharedDesignators.append(platform::format(QStringLiteral("%@%@ %@"), carrier, flight, name));
    }
    data.insert(QStringLiteral("shared_designator"), sharedDesignators);

    return data;
}

KVFlightDataManager::Text KVFlightDataManager::formatCodedString(const QString &text,
                                                                 const QHash<QString, QString> &table,
                                                                 int codeLength) const
{
    if (codeLength <= 0 || text.size() < codeLength)
        return std::nullopt;
    QStringList found;
    for (qsizetype offset = 0; offset + codeLength <= text.size(); offset += codeLength) {
        const auto it = table.constFind(text.mid(offset, codeLength).toUpper());
        if (it != table.constEnd())
            found.append(*it);
    }
    if (found.isEmpty())
        return std::nullopt;
    return found.join(QStringLiteral(", "));
}

KVFlightDataManager::Text KVFlightDataManager::formattedPassengerClassesWithValue(const Text &value) const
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

KVFlightDataManager::Text KVFlightDataManager::formattedFreightClassesWithValue(const Text &value) const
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

KVFlightDataManager::Text KVFlightDataManager::formattedServiceTypeWithValue(const Text &value) const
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

KVFlightDataManager::Text KVFlightDataManager::formattedArrivalDayWithValue(const Text &value) const
{
    if (!value || value->isEmpty())
        return platform::localized(QStringLiteral("Same day"));
    const QHash<QString, QString> table = localizedTable({
        {"1", "Next day"},
        {"2", "2 days later"},
        {"P", "Previous day"},
    });
    return formatCodedString(*value, table, 1);
}

KVFlightDataManager::Text KVFlightDataManager::formattedDaysWithValue(const Text &value) const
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
    return formatCodedString(*value, table, 1);
}

std::optional<QStringList> KVFlightDataManager::decodeFullRouting(const Text &routing) const
{
    if (!routing || routing->size() < 3)
        return std::nullopt;
    QStringList names;
    // Whole three-letter codes only: a trailing rest of one or two characters is not a code.
    for (qsizetype offset = 0; offset + 3 <= routing->size(); offset += 3) {
        if (const Text name = getAirportFullName(routing->mid(offset, 3)))
            names.append(*name);
    }
    return names;
}

// --- flight status ----------------------------------------------------------------------

QString KVFlightDataManager::formattedFlightStatus(const QVariant &status) const
{
    return platform::localized(QString::fromLatin1(statusRow(status).text));
}

QString KVFlightDataManager::formattedShortFlightStatus(const QVariant &status) const
{
    return platform::localized(QString::fromLatin1(statusRow(status).shortText));
}

QColor KVFlightDataManager::colorForFlightStatus(const QVariant &status) const
{
    return statusRow(status).colour;
}

// --- units ------------------------------------------------------------------------------

QString KVFlightDataManager::formattedDistanceWithValue(double statuteMiles) const
{
    switch (measureType()) {
    case 0:
        return platform::format(QStringLiteral("%.0f miles"), statuteMiles);
    case 1:
        return platform::format(QStringLiteral("%.0f km"), statuteMiles * 1.609344);
    default:
        return platform::localized(QStringLiteral("N/A"));
    }
}

QString KVFlightDataManager::formattedSpeedWithValue(double knots, bool showKts) const
{
    switch (measureType()) {
    case 0:
        return showKts ? platform::format(QStringLiteral("%.0f mph (%.0f kts)"), knots * 1.15077945, knots)
                       : platform::format(QStringLiteral("%.0f mph"), knots * 1.15077945);
    case 1:
        return showKts ? platform::format(QStringLiteral("%.0f km/h (%.0f kts)"), knots * 1.852, knots)
                       : platform::format(QStringLiteral("%.0f km/h"), knots * 1.852);
    default:
        return platform::localized(QStringLiteral("N/A"));
    }
}

QString KVFlightDataManager::formattedAltitudeWithValue(double feet) const
{
    switch (measureType()) {
    case 0:
        return platform::format(QStringLiteral("%.0f ft"), feet);
    case 1:
        return platform::format(QStringLiteral("%.0f m"), feet * 0.3048);
    default:
        return platform::localized(QStringLiteral("N/A"));
    }
}

QString KVFlightDataManager::formattedHeadingWithValue(double degrees) const
{
    return platform::format(QStringLiteral("%.0f°"), degrees);
}

// --- times ------------------------------------------------------------------------------

KVFlightDataManager::Text KVFlightDataManager::formattedHHMMTimeWithValue(const Text &value) const
{
    if (!value)
        return std::nullopt;
    const QString &t = *value;
    switch (t.size()) {
    case 4:
        return platform::format(QStringLiteral("%@:%@"), t.left(2), t.right(2));
    case 3:
        return platform::format(QStringLiteral("0%@:%@"), t.left(1), t.right(2));
    case 2:
        return platform::format(QStringLiteral("00:%@"), t);
    default:
        return std::nullopt;
    }
}

QString KVFlightDataManager::formattedTimestampWithValue(double unixSeconds) const
{
    // QDateTime covers years far beyond anything a feed sends; keep to a range it represents.
    if (!std::isfinite(unixSeconds) || std::fabs(unixSeconds) > 1.0e14)
        return QStringLiteral("");
    const auto seconds = static_cast<qint64>(std::floor(unixSeconds));
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const QString text = platform::formatDate(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                              platform::TimeBasis::Utc);
    if (text.isEmpty())
        return text;
    return text + QStringLiteral(" UTC");
}

// --- route texts ------------------------------------------------------------------------

QStringList KVFlightDataManager::getRouteTextArray(const QString &route, bool convertToFullName) const
{
    static const QRegularExpression separators(QStringLiteral("[->,.]"));
    const QStringList pieces = route.split(separators);
    if (!convertToFullName)
        return pieces;
    QStringList names;
    for (const QString &piece : pieces) {
        if (const Text name = getAirportFullName(piece))
            names.append(*name);
    }
    return names;
}

QString KVFlightDataManager::getRouteText(const QString &route) const
{
    return getRouteTextArray(route, true).join(QStringLiteral("\nto\n"));
}

// --- reference lookups ------------------------------------------------------------------

template <typename T, typename Run>
T KVFlightDataManager::cachedLookup(const char *operation, const QString &argument, Run &&run) const
{
    const QString path = databasePath();
    const QString identity = KVLookupCache::fileIdentity(path);
    const QString key = QLatin1String(operation) + QChar(u'\n') + argument;
    if (const auto hit = m_cache->find(identity, key)) {
        if (const T *answer = std::get_if<T>(&*hit))
            return *answer;
    }
    bool ran = false;
    T answer = run(path, ran);
    if (ran)
        m_cache->insert(identity, key, answer);
    return answer;
}

std::optional<QStringList> KVFlightDataManager::getAircraftFullNameArray(const Text &designator) const
{
    if (!designator || designator->isEmpty())
        return std::nullopt;
    using Answer = std::optional<QStringList>;
    return cachedLookup<Answer>("aircraftArray", *designator, [&](const QString &path, bool &ran) {
        Answer result;
        ran = KVReferenceDatabase(path).query(
            "select * from Aircraft a where TypeDesignator = ?1", {*designator},
            [&](const KVReferenceDatabase::Row &row) {
                result = QStringList{makerName(row.text(1)), row.text(2), enginesText(row)};
                return false;
            });
        return result;
    });
}

KVFlightDataManager::Text KVFlightDataManager::getAircraftFullName(const Text &designator) const
{
    if (!designator || designator->isEmpty())
        return kUnknown;
    return cachedLookup<Text>("aircraftText", *designator, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(
            "select * from Aircraft a where TypeDesignator = ?1", {*designator},
            [&](const KVReferenceDatabase::Row &row) {
                result = platform::format(QStringLiteral("%@,%@,%@ %@ Engines"), makerName(row.text(1)),
                                          row.text(2), row.text(6), row.text(5));
                return false;
            });
        return result;
    });
}

KVFlightDataManager::Text KVFlightDataManager::getAirportFullName(const Text &code) const
{
    const AirportCode kind = classifyAirportCode(code);
    if (kind == AirportCode::Unknown)
        return kUnknown;
    if (kind == AirportCode::WrongLength)
        return std::nullopt;
    return cachedLookup<Text>("airportName", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(airportQuery(kind), {*code},
                                              [&](const KVReferenceDatabase::Row &row) {
                                                  result = platform::format(QStringLiteral("%@, %@, %@"),
                                                                            row.text(1), row.text(2),
                                                                            row.text(10));
                                                  return false;
                                              });
        return result;
    });
}

std::optional<platform::Coordinate> KVFlightDataManager::getAirportLocation(const Text &code) const
{
    const AirportCode kind = classifyAirportCode(code);
    if (kind != AirportCode::Iata && kind != AirportCode::Icao)
        return std::nullopt;
    using Answer = std::optional<platform::Coordinate>;
    return cachedLookup<Answer>("airportLocation", *code, [&](const QString &path, bool &ran) {
        Answer result;
        ran = KVReferenceDatabase(path).query(
            airportQuery(kind), {*code}, [&](const KVReferenceDatabase::Row &row) {
                // Positions are kept as single-precision numbers.
                result = platform::Coordinate{singlePrecision(row.real(5)), singlePrecision(row.real(6))};
                return false;
            });
        return result;
    });
}

QVariantList KVFlightDataManager::getAirportsArray() const
{
    // Every row, read afresh: no screen calls it, so it is not worth keeping in memory.
    QVariantList airports;
    const bool ok = KVReferenceDatabase(databasePath())
                        .query("SELECT * FROM airports", {}, [&](const KVReferenceDatabase::Row &row) {
                            QVariantMap airport;
                            airport.insert(QStringLiteral("name"), row.text(1));
                            airport.insert(QStringLiteral("city"), row.text(2));
                            airport.insert(QStringLiteral("country"), row.text(10));
                            airport.insert(QStringLiteral("iata"), row.text(3));
                            airport.insert(QStringLiteral("icao"), row.text(4));
                            airport.insert(QStringLiteral("lat"), static_cast<float>(row.real(5)));
                            airport.insert(QStringLiteral("lon"), static_cast<float>(row.real(6)));
                            airports.append(airport);
                            return true;
                        });
    if (!ok)
        return {};
    return airports;
}

KVFlightDataManager::Text KVFlightDataManager::getAirlineName(const Text &code) const
{
    const char *sql = airlineQuery(code);
    if (sql == nullptr)
        return std::nullopt;
    return cachedLookup<Text>("airlineName", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(sql, {*code}, [&](const KVReferenceDatabase::Row &row) {
            result = row.text(1); // every matching row; the last one's name wins
            return true;
        });
        return result;
    });
}

KVFlightDataManager::Text KVFlightDataManager::getAirlineCallsign(const Text &code) const
{
    const char *sql = airlineQuery(code);
    if (sql == nullptr)
        return std::nullopt;
    return cachedLookup<Text>("airlineCallsign", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(sql, {*code}, [&](const KVReferenceDatabase::Row &row) {
            const QString callsign = row.text(5);
            if (callsign.size() >= 2)
                result = callsign;
            return false;
        });
        return result;
    });
}

KVFlightDataManager::Text KVFlightDataManager::getAirlineCountry(const Text &code) const
{
    const char *sql = airlineQuery(code);
    if (sql == nullptr)
        return std::nullopt;
    return cachedLookup<Text>("airlineCountry", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(sql, {*code}, [&](const KVReferenceDatabase::Row &row) {
            result = row.text(6);
            return false;
        });
        return result;
    });
}

KVFlightDataManager::Text KVFlightDataManager::getAirlineICAO(const Text &iataCode) const
{
    if (!iataCode)
        return std::nullopt;
    return cachedLookup<Text>("airlineICAO", *iataCode, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(
            "select ICAO from airlines where IATA = ?1", {*iataCode},
            [&](const KVReferenceDatabase::Row &row) {
                result = row.text(0);
                return false;
            });
        return result;
    });
}

KVFlightDataManager::Text KVFlightDataManager::getAirlineCountryFromPrefix(const Text &prefix) const
{
    if (!prefix)
        return std::nullopt;
    return cachedLookup<Text>("prefixCountry", *prefix, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(
            "select * from Prefix where Prefix = ?1", {*prefix},
            [&](const KVReferenceDatabase::Row &row) {
                result = row.text(0);
                return false;
            });
        return result;
    });
}
