/*
 * Answers the reference-database lookups through one pattern. Each public lookup first checks its
 * argument with the helpers in the anonymous namespace. It then calls cachedLookup() with an
 * operation name and a lambda that opens KVReferenceDatabase on the current path and runs one
 * parameterized query. The query reads rows through a callback: returning true reads the next row,
 * and returning false stops. Answers are stored only when query() reports success, so a failed
 * open is tried again on the next call. getAirportsArray() does not use the cache at all.
 */
#include "core/lookup/KVFlightLookups.h"

#include "core/lookup/KVLookupCache.h"
#include "core/lookup/KVReferenceDatabase.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"

#include <utility>

namespace {

// Returned for placeholder airport codes and for missing aircraft designators, without opening the
// database or touching the cache.
const QString kUnknown = QStringLiteral("Unknown"); // lookup answer, not localized

// Airport code rules shared by the airport lookups.
enum class AirportCode { Unknown, Iata, Icao, WrongLength };

AirportCode classifyAirportCode(const KVFlightLookups::Text &code)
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
    // Any kind other than Iata falls to the ICAO query, so callers must filter out Unknown and
    // WrongLength before calling this.
    return kind == AirportCode::Iata ? "select * from airports where IATA = ?1"
                                     : "select * from airports where ICAO = ?1";
}

// Airline codes: 2 characters IATA, 3 characters ICAO, anything else no query.
const char *airlineQuery(const KVFlightLookups::Text &code)
{
    // A null return makes the airline lookup answer nothing without opening the database. For
    // example, "BA" selects the IATA query, "BAW" the ICAO one, and "B" or "BAWX" neither.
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
    // Only the very first character is raised, so a multi-word maker such as "MCDONNELL DOUGLAS"
    // becomes "Mcdonnell douglas".
    QString maker = stored.toLower();
    // Guards index 0 when the stored maker is empty.
    if (!maker.isEmpty())
        maker[0] = maker.at(0).toUpper();
    return maker;
}

// The value rounded to the nearest float. The store through a volatile float keeps GCC 12's
// SLP vectoriser from folding a pair of double -> float -> double conversions away.
double singlePrecision(double value)
{
    // The returned double carries only float precision, so it can differ from the stored value in
    // its low digits.
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

QString enginesText(const KVReferenceDatabase::Row &row)
{
    // Puts column 6 before column 5 to form "<count> <type> Engines". getAircraftFullName() builds
    // the same words inline, in the same column order.
    return platform::format(QStringLiteral("%@ %@ Engines"), row.text(6), row.text(5));
}

} // namespace

// An empty path stays empty so that databasePath() resolves the bundle resource on every call. The
// cache is created here and owned for the object's whole life.
KVFlightLookups::KVFlightLookups(QString databasePath)
    : m_databasePath(std::move(databasePath)), m_cache(std::make_unique<KVLookupCache>())
{
}

KVFlightLookups::~KVFlightLookups() = default;

void KVFlightLookups::clearLookupCache()
{
    m_cache->clear();
}

QString KVFlightLookups::databasePath() const
{
    if (!m_databasePath.isEmpty())
        return m_databasePath;
    // Looked up on every call rather than stored. The result is empty when the bundle holds no
    // such resource.
    return platform::Bundle::pathForResource(QStringLiteral("kvlookup"), QStringLiteral("db"));
}

template <typename T, typename Run>
T KVFlightLookups::cachedLookup(const char *operation, const QString &argument, Run &&run) const
{
    const QString path = databasePath();
    const QString identity = KVLookupCache::fileIdentity(path);
    // Joins operation and argument with a newline, for example "airportName\nLHR". Two operations
    // asked about the same code therefore never share an answer. The file identity scopes the key
    // further, so answers for one file are not served for another path.
    const QString key = QLatin1String(operation) + QChar(u'\n') + argument;
    if (const auto hit = m_cache->find(identity, key)) {
        // A hit whose stored variant holds a type other than T counts as a miss, and the query
        // runs again.
        if (const T *answer = std::get_if<T>(&*hit))
            return *answer;
    }
    // run() sets ran from the query's success. A failed query's empty answer is still returned but
    // not stored, so a later call retries it.
    bool ran = false;
    T answer = run(path, ran);
    if (ran)
        m_cache->insert(identity, key, answer);
    return answer;
}

std::optional<QStringList> KVFlightLookups::getAircraftFullNameArray(const Text &designator) const
{
    // Rejected before cachedLookup(), so a missing or empty designator costs neither a database
    // open nor a cache entry.
    if (!designator || designator->isEmpty())
        return std::nullopt;
    using Answer = std::optional<QStringList>;
    return cachedLookup<Answer>("aircraftArray", *designator, [&](const QString &path, bool &ran) {
        Answer result;
        ran = KVReferenceDatabase(path).query(
            "select * from Aircraft a where TypeDesignator = ?1", {*designator},
            [&](const KVReferenceDatabase::Row &row) {
                result = QStringList{makerName(row.text(1)), row.text(2), enginesText(row)};
                // Stops after the first matching row, so only that row's values are used.
                return false;
            });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getAircraftFullName(const Text &designator) const
{
    // Unlike getAircraftFullNameArray(), a missing or empty designator gives "Unknown" rather than
    // nothing. An unknown designator still gives nothing, because result stays empty.
    if (!designator || designator->isEmpty())
        return kUnknown;
    return cachedLookup<Text>("aircraftText", *designator, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(
            "select * from Aircraft a where TypeDesignator = ?1", {*designator},
            [&](const KVReferenceDatabase::Row &row) {
                // No spaces follow the commas, unlike the airport name. For example, a row with
                // maker "BOEING" gives text that starts "Boeing,".
                result = platform::format(QStringLiteral("%@,%@,%@ %@ Engines"), makerName(row.text(1)),
                                          row.text(2), row.text(6), row.text(5));
                return false;
            });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getAirportFullName(const Text &code) const
{
    const AirportCode kind = classifyAirportCode(code);
    if (kind == AirportCode::Unknown)
        return kUnknown;
    // A code of 2 or 5 characters gives nothing rather than "Unknown" and never reaches the
    // database.
    if (kind == AirportCode::WrongLength)
        return std::nullopt;
    return cachedLookup<Text>("airportName", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(airportQuery(kind), {*code},
                                              [&](const KVReferenceDatabase::Row &row) {
                                                  // Columns 1, 2 and 10 are read, in that order: the
                                                  // same columns getAirportsArray() stores as name,
                                                  // city and country.
                                                  result = platform::format(QStringLiteral("%@, %@, %@"),
                                                                            row.text(1), row.text(2),
                                                                            row.text(10));
                                                  return false;
                                              });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getKnownAirportFullName(const Text &code) const
{
    // Filtering the Unknown kind leaves only database names or nothing, because
    // getAirportFullName() returns "Unknown" for that kind alone. WrongLength codes pass through
    // and still give nothing.
    if (classifyAirportCode(code) == AirportCode::Unknown)
        return std::nullopt;
    return getAirportFullName(code);
}

std::optional<platform::Coordinate> KVFlightLookups::getAirportLocation(const Text &code) const
{
    const AirportCode kind = classifyAirportCode(code);
    // Unlike the name lookup, Unknown and WrongLength both give nothing here.
    if (kind != AirportCode::Iata && kind != AirportCode::Icao)
        return std::nullopt;
    using Answer = std::optional<platform::Coordinate>;
    // Cached under its own operation name, so a code's position and its name are separate cache
    // entries.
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

QVariantList KVFlightLookups::getAirportsArray() const
{
    // Every row, read afresh: no screen calls it, so it is not worth keeping in memory.
    QVariantList airports;
    // The callback returns true for each row so that every airport is read.
    const bool ok = KVReferenceDatabase(databasePath())
                        .query("SELECT * FROM airports", {}, [&](const KVReferenceDatabase::Row &row) {
                            QVariantMap airport;
                            airport.insert(QStringLiteral("name"), row.text(1));
                            airport.insert(QStringLiteral("city"), row.text(2));
                            airport.insert(QStringLiteral("country"), row.text(10));
                            airport.insert(QStringLiteral("iata"), row.text(3));
                            airport.insert(QStringLiteral("icao"), row.text(4));
                            // Stored as float in the QVariant, so callers receive float values,
                            // not double.
                            airport.insert(QStringLiteral("lat"), static_cast<float>(row.real(5)));
                            airport.insert(QStringLiteral("lon"), static_cast<float>(row.real(6)));
                            airports.append(airport);
                            return true;
                        });
    // Any rows collected before a failure are dropped, and an empty list is returned, just as for
    // a database with no airports.
    if (!ok)
        return {};
    return airports;
}

KVFlightLookups::Text KVFlightLookups::getAirlineName(const Text &code) const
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

KVFlightLookups::Text KVFlightLookups::getAirlineCallsign(const Text &code) const
{
    const char *sql = airlineQuery(code);
    if (sql == nullptr)
        return std::nullopt;
    return cachedLookup<Text>("airlineCallsign", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(sql, {*code}, [&](const KVReferenceDatabase::Row &row) {
            // Only the first row is examined. A short callsign there gives nothing even if a later
            // row has a longer one, which is how this differs from getAirlineCallsignOfAnyRow().
            const QString callsign = row.text(5);
            if (callsign.size() >= 2)
                result = callsign;
            return false;
        });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getAirlineCallsignOfAnyRow(const Text &code) const
{
    const char *sql = airlineQuery(code);
    if (sql == nullptr)
        return std::nullopt;
    return cachedLookup<Text>("airlineCallsignOfAnyRow", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(sql, {*code}, [&](const KVReferenceDatabase::Row &row) {
            const QString callsign = row.text(5);
            // Returning true skips this row and moves to the next. The first callsign of 2+
            // characters ends the scan.
            if (callsign.size() < 2)
                return true;
            result = callsign;
            return false;
        });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getAirlineFullName(const Text &code) const
{
    const char *sql = airlineQuery(code);
    if (sql == nullptr)
        return std::nullopt;
    return cachedLookup<Text>("airlineFullName", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(sql, {*code}, [&](const KVReferenceDatabase::Row &row) {
            const QString name = row.text(1);
            const QString callsign = row.text(5);
            // For example, name "Example Air" with callsign "EXAMPLE" gives "Example Air
            // (EXAMPLE)". A callsign of one character or none gives just "Example Air".
            result = callsign.size() >= 2 ? platform::format(QStringLiteral("%@ (%@)"), name, callsign)
                                          : platform::format(QStringLiteral("%@"), name);
            return false;
        });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getAirlineCountry(const Text &code) const
{
    const char *sql = airlineQuery(code);
    if (sql == nullptr)
        return std::nullopt;
    return cachedLookup<Text>("airlineCountry", *code, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(sql, {*code}, [&](const KVReferenceDatabase::Row &row) {
            // Column 6 of the first matching row is taken as the country.
            result = row.text(6);
            return false;
        });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getAirlineICAO(const Text &iataCode) const
{
    // Only a missing code is rejected. There is no length check, so even a 3-character code is
    // queried against the IATA column.
    if (!iataCode)
        return std::nullopt;
    return cachedLookup<Text>("airlineICAO", *iataCode, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(
            "select ICAO from airlines where IATA = ?1", {*iataCode},
            [&](const KVReferenceDatabase::Row &row) {
                // The query selects only ICAO, so column 0 is that designator.
                result = row.text(0);
                return false;
            });
        return result;
    });
}

KVFlightLookups::Text KVFlightLookups::getAirlineCountryFromPrefix(const Text &prefix) const
{
    if (!prefix)
        return std::nullopt;
    return cachedLookup<Text>("prefixCountry", *prefix, [&](const QString &path, bool &ran) {
        Text result;
        ran = KVReferenceDatabase(path).query(
            "select * from Prefix where Prefix = ?1", {*prefix},
            [&](const KVReferenceDatabase::Row &row) {
                // Column 0 of the first matching Prefix row is taken as the country, so a prefix
                // with no row gives nothing.
                result = row.text(0);
                return false;
            });
        return result;
    });
}
