#pragma once

#include "platform/geo/Geometry.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

class KVLookupCache;

// Turns raw flight data into what the detail screens and the airport board show, and answers
// the lookups in the shipped reference database "kvlookup.db".
//
// Schedule records: parseOAGData() decodes the "route" array of the aircraft metadata reply
// into the parsed schedule dictionary (oagData), expanding the schedule's one- and two-letter
// codes through fixed code tables. Values: speed, altitude, distance and heading texts in the
// units of the MeasureType setting, clock and time-stamp texts, flight status texts and colours.
// All texts are independent of the process locale.
//
// Lookups: each one opens the database read-only, runs one query with its argument bound as a
// parameter, reads the first (or every) row and closes again; nothing stays open. An argument
// that is missing (std::nullopt), of the wrong length or unknown gives the answers documented
// per operation; a quote or an SQL fragment in an argument is just an unknown code.
//
// A lookup's answer is remembered (per database file, invisibly to callers) so that screens that
// resolve the same codes again and again do not pay for a database open each time; the file is
// read-only, so a remembered answer is the answer the database would give.
//
// Stateless apart from the database path and that cache, so any thread may call any operation.
class KVFlightDataManager
{
public:
    using Text = std::optional<QString>;

    // The process-wide manager; it finds "kvlookup.db" among the bundle resources.
    static KVFlightDataManager &sharedInstance();

    // A manager on the given database file (tests, tools); an empty path means the bundle's.
    explicit KVFlightDataManager(QString databasePath = QString());
    ~KVFlightDataManager();
    KVFlightDataManager(const KVFlightDataManager &) = delete;
    KVFlightDataManager &operator=(const KVFlightDataManager &) = delete;

    // The database file that the next lookup opens (empty when the bundle has none).
    QString databasePath() const;

    // Forgets every remembered lookup answer (benchmarks, tests).
    void clearLookupCache();

    // --- schedule records ---------------------------------------------------------------

    // The parsed schedule dictionary of a schedule record (at least 84 elements, texts; a null
    // element reads as the empty text, a number as its plain text, anything else as the empty
    // text), or nothing for a shorter record.
    std::optional<QVariantMap> parseOAGData(const QVariantList &record) const;

    // Cuts text into pieces of codeLength characters from the start (a shorter rest is
    // ignored), looks each upper-cased piece up in the table and joins the texts found with
    // ", ". Nothing when the text is shorter than codeLength or no piece is known.
    Text formatCodedString(const QString &text, const QHash<QString, QString> &table,
                           int codeLength) const;

    Text formattedPassengerClassesWithValue(const Text &value) const;
    Text formattedFreightClassesWithValue(const Text &value) const;
    Text formattedServiceTypeWithValue(const Text &value) const;
    // Missing or empty: "Same day"; "1" next day, "2" two days later, "P" the previous day.
    Text formattedArrivalDayWithValue(const Text &value) const;
    Text formattedDaysWithValue(const Text &value) const;

    // The full names of a run of three-letter airport codes ("LHRJFK"), unknown codes left
    // out; nothing for a missing text or one shorter than 3 characters. A trailing rest of
    // fewer than three characters is ignored.
    std::optional<QStringList> decodeFullRouting(const Text &routing) const;

    // --- flight status ------------------------------------------------------------------

    // The status code is read from a number or a text (a missing value reads 0):
    // 0 landed, 1 delayed, 2 ahead of schedule, 3 on time; other codes read "N/A" in black.
    QString formattedFlightStatus(const QVariant &status) const;
    QString formattedShortFlightStatus(const QVariant &status) const;
    QColor colorForFlightStatus(const QVariant &status) const;

    // --- units (MeasureType 0 imperial, 1 metric, other values "N/A") -------------------

    QString formattedDistanceWithValue(double statuteMiles) const;
    QString formattedSpeedWithValue(double knots, bool showKts) const;
    QString formattedAltitudeWithValue(double feet) const;
    QString formattedHeadingWithValue(double degrees) const;

    // --- times --------------------------------------------------------------------------

    // "0930" -> "09:30", "930" -> "09:30", "30" -> "00:30"; other lengths give nothing.
    Text formattedHHMMTimeWithValue(const Text &value) const;
    // "2013-05-01 14:05:09 UTC"; a time that is not finite gives the empty text.
    QString formattedTimestampWithValue(double unixSeconds) const;

    // --- route texts --------------------------------------------------------------------

    // The route split at every "-", ">", "," and "."; with convertToFullName the full airport
    // name of each piece, pieces without one left out.
    QStringList getRouteTextArray(const QString &route, bool convertToFullName) const;
    // The full names joined with "\nto\n".
    QString getRouteText(const QString &route) const;

    // --- reference lookups --------------------------------------------------------------

    // [maker, model, "<count> <type> Engines"] of the first row; nothing for a missing or
    // empty designator or an unknown one.
    std::optional<QStringList> getAircraftFullNameArray(const Text &designator) const;
    // "maker,model,<count> <type> Engines"; "Unknown" for a missing or empty designator;
    // nothing for an unknown one.
    Text getAircraftFullName(const Text &designator) const;
    // "name, city, country" by IATA (3 characters) or ICAO (4 characters) code; "Unknown" for a
    // missing code, "*", "????" or one character; nothing for other lengths or unknown codes.
    Text getAirportFullName(const Text &code) const;
    // The airport's position (single-precision degrees) by the same code rules; nothing where
    // getAirportFullName() says "Unknown".
    std::optional<platform::Coordinate> getAirportLocation(const Text &code) const;
    // Every airport as {"name", "city", "country", "iata", "icao", "lat", "lon"}; lat and lon are
    // float values. Empty when the database cannot be read.
    QVariantList getAirportsArray() const;
    // By IATA (2 characters) or ICAO (3 characters) code; other lengths give nothing.
    Text getAirlineName(const Text &code) const;     // the last matching row's name
    Text getAirlineCallsign(const Text &code) const; // first row's callsign of 2+ characters
    Text getAirlineCountry(const Text &code) const;  // first row's country
    // The ICAO designator of the airline with this IATA code (any length is queried).
    Text getAirlineICAO(const Text &iataCode) const;
    // The country of a registration prefix (any length is queried).
    Text getAirlineCountryFromPrefix(const Text &prefix) const;

private:
    int measureType() const;

    // Answers a lookup from the cache, or runs it (run(path, ran) sets ran when the query ran)
    // and remembers the answer.
    template <typename T, typename Run>
    T cachedLookup(const char *operation, const QString &argument, Run &&run) const;

    QString m_databasePath;
    std::unique_ptr<KVLookupCache> m_cache;
};
