#pragma once

#include "platform/geo/Geometry.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class KVLookupCache;

// The lookups in the shipped reference database "kvlookup.db": full names of aircraft types,
// airports and airlines, airline callsigns, ICAO designators and countries, the country of a
// registration prefix, and airport positions.
//
// Each lookup opens the database read-only, runs one query with its argument bound as a
// parameter, reads the first (or every) row and closes again; nothing stays open. An argument
// that is missing (std::nullopt), of the wrong length or unknown gives the answers documented
// per operation; a quote or an SQL fragment in an argument is just an unknown code.
//
// A lookup's answer is remembered (per database file, invisibly to callers) so that screens that
// resolve the same codes again and again do not pay for a database open each time; the file is
// read-only, so a remembered answer is the answer the database would give.
//
// Stateless apart from the database path and that cache, so any thread may call any lookup.
class KVFlightLookups
{
public:
    using Text = std::optional<QString>;

    // Lookups on the given database file; an empty path means the bundle's "kvlookup.db".
    explicit KVFlightLookups(QString databasePath = QString());
    ~KVFlightLookups();
    KVFlightLookups(const KVFlightLookups &) = delete;
    KVFlightLookups &operator=(const KVFlightLookups &) = delete;

    // The database file that the next lookup opens (empty when the bundle has none).
    QString databasePath() const;

    // Forgets every remembered lookup answer (benchmarks, tests).
    void clearLookupCache();

    // [maker, model, "<count> <type> Engines"] of the first row; nothing for a missing or
    // empty designator or an unknown one.
    std::optional<QStringList> getAircraftFullNameArray(const Text &designator) const;
    // "maker,model,<count> <type> Engines"; "Unknown" for a missing or empty designator;
    // nothing for an unknown one.
    Text getAircraftFullName(const Text &designator) const;
    // "name, city, country" by IATA (3 characters) or ICAO (4 characters) code; "Unknown" for a
    // missing code, "*", "????" or one character; nothing for other lengths or unknown codes.
    Text getAirportFullName(const Text &code) const;
    // The same name, but nothing where getAirportFullName() says "Unknown": only an airport
    // that the database holds has a name here.
    Text getKnownAirportFullName(const Text &code) const;
    // The airport's position (single-precision degrees) by the same code rules; nothing where
    // getAirportFullName() says "Unknown".
    std::optional<platform::Coordinate> getAirportLocation(const Text &code) const;
    // Every airport as {"name", "city", "country", "iata", "icao", "lat", "lon"}; lat and lon are
    // float values. Empty when the database cannot be read.
    QVariantList getAirportsArray() const;
    // By IATA (2 characters) or ICAO (3 characters) code; other lengths give nothing.
    Text getAirlineName(const Text &code) const;     // the last matching row's name
    Text getAirlineCallsign(const Text &code) const; // first row's callsign of 2+ characters
    // The first callsign of 2+ characters among all matching rows (rows with a shorter one are
    // passed over).
    Text getAirlineCallsignOfAnyRow(const Text &code) const;
    // "name (callsign)" of the first row, or its name alone when the callsign is shorter than 2
    // characters; nothing without a row.
    Text getAirlineFullName(const Text &code) const;
    Text getAirlineCountry(const Text &code) const;  // first row's country
    // The ICAO designator of the airline with this IATA code (any length is queried).
    Text getAirlineICAO(const Text &iataCode) const;
    // The country of a registration prefix (any length is queried).
    Text getAirlineCountryFromPrefix(const Text &prefix) const;

private:
    // Answers a lookup from the cache, or runs it (run(path, ran) sets ran when the query ran)
    // and remembers the answer.
    template <typename T, typename Run>
    T cachedLookup(const char *operation, const QString &argument, Run &&run) const;

    QString m_databasePath;
    std::unique_ptr<KVLookupCache> m_cache;
};
