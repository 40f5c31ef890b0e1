#pragma once

#include "core/lookup/KVFlightLookups.h"
#include "core/lookup/KVScheduleDecoder.h"
#include "core/lookup/KVValueFormatter.h"

#include "platform/geo/Geometry.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Turns raw flight data into what the detail screens and the airport board show, and answers
// the lookups in the shipped reference database "kvlookup.db". The work is done by three
// classes, and every operation here forwards to one of them:
// - KVScheduleDecoder: schedule records into the parsed schedule dictionary (oagData), runs of
//   airport codes and route texts into airport names;
// - KVValueFormatter: code tables, flight status texts and colours, units, times (no database);
// - KVFlightLookups: the reference database lookups, with their answer cache.
// See those classes for the rules of each operation.
//
// Stateless apart from the lookups' database path and cache, so any thread may call any
// operation.
class KVFlightDataManager
{
public:
    using Text = std::optional<QString>;

    // The process-wide manager; it finds "kvlookup.db" among the bundle resources.
    static KVFlightDataManager &sharedInstance();

    // A manager on the given database file (tests, tools); an empty path means the bundle's.
    explicit KVFlightDataManager(QString databasePath = QString());
    KVFlightDataManager(const KVFlightDataManager &) = delete;
    KVFlightDataManager &operator=(const KVFlightDataManager &) = delete;

    // The halves themselves, for code that needs only one of them.
    const KVFlightLookups &lookups() const { return m_lookups; }
    const KVScheduleDecoder &scheduleDecoder() const { return m_decoder; }

    // The database file that the next lookup opens (empty when the bundle has none).
    QString databasePath() const { return m_lookups.databasePath(); }
    // Forgets every remembered lookup answer (benchmarks, tests).
    void clearLookupCache() { m_lookups.clearLookupCache(); }

    // --- schedule records (KVScheduleDecoder, KVValueFormatter) ---------------------------

    std::optional<QVariantMap> parseOAGData(const QVariantList &record) const
    {
        return m_decoder.parseOAGData(record);
    }
    Text formatCodedString(const QString &text, const QHash<QString, QString> &table, int codeLength) const
    {
        return KVValueFormatter::formatCodedString(text, table, codeLength);
    }
    Text formattedPassengerClassesWithValue(const Text &value) const
    {
        return KVValueFormatter::formattedPassengerClassesWithValue(value);
    }
    Text formattedFreightClassesWithValue(const Text &value) const
    {
        return KVValueFormatter::formattedFreightClassesWithValue(value);
    }
    Text formattedServiceTypeWithValue(const Text &value) const
    {
        return KVValueFormatter::formattedServiceTypeWithValue(value);
    }
    Text formattedArrivalDayWithValue(const Text &value) const
    {
        return KVValueFormatter::formattedArrivalDayWithValue(value);
    }
    Text formattedDaysWithValue(const Text &value) const { return KVValueFormatter::formattedDaysWithValue(value); }
    std::optional<QStringList> decodeFullRouting(const Text &routing) const
    {
        return m_decoder.decodeFullRouting(routing);
    }

    // --- flight status (KVValueFormatter) -------------------------------------------------

    QString formattedFlightStatus(const QVariant &status) const
    {
        return KVValueFormatter::formattedFlightStatus(status);
    }
    QString formattedShortFlightStatus(const QVariant &status) const
    {
        return KVValueFormatter::formattedShortFlightStatus(status);
    }
    QColor colorForFlightStatus(const QVariant &status) const
    {
        return KVValueFormatter::colorForFlightStatus(status);
    }

    // --- units and times (KVValueFormatter) -----------------------------------------------

    QString formattedDistanceWithValue(double statuteMiles) const
    {
        return KVValueFormatter::formattedDistanceWithValue(statuteMiles);
    }
    QString formattedSpeedWithValue(double knots, bool showKts) const
    {
        return KVValueFormatter::formattedSpeedWithValue(knots, showKts);
    }
    QString formattedAltitudeWithValue(double feet) const
    {
        return KVValueFormatter::formattedAltitudeWithValue(feet);
    }
    QString formattedHeadingWithValue(double degrees) const
    {
        return KVValueFormatter::formattedHeadingWithValue(degrees);
    }
    Text formattedHHMMTimeWithValue(const Text &value) const
    {
        return KVValueFormatter::formattedHHMMTimeWithValue(value);
    }
    QString formattedTimestampWithValue(double unixSeconds) const
    {
        return KVValueFormatter::formattedTimestampWithValue(unixSeconds);
    }

    // --- route texts (KVScheduleDecoder) ----------------------------------------------------

    QStringList getRouteTextArray(const QString &route, bool convertToFullName) const
    {
        return m_decoder.getRouteTextArray(route, convertToFullName);
    }
    QString getRouteText(const QString &route) const { return m_decoder.getRouteText(route); }

    // --- reference lookups (KVFlightLookups) ------------------------------------------------

    std::optional<QStringList> getAircraftFullNameArray(const Text &designator) const
    {
        return m_lookups.getAircraftFullNameArray(designator);
    }
    Text getAircraftFullName(const Text &designator) const { return m_lookups.getAircraftFullName(designator); }
    Text getAirportFullName(const Text &code) const { return m_lookups.getAirportFullName(code); }
    std::optional<platform::Coordinate> getAirportLocation(const Text &code) const
    {
        return m_lookups.getAirportLocation(code);
    }
    QVariantList getAirportsArray() const { return m_lookups.getAirportsArray(); }
    Text getAirlineName(const Text &code) const { return m_lookups.getAirlineName(code); }
    Text getAirlineCallsign(const Text &code) const { return m_lookups.getAirlineCallsign(code); }
    Text getAirlineCallsignOfAnyRow(const Text &code) const { return m_lookups.getAirlineCallsignOfAnyRow(code); }
    Text getAirlineFullName(const Text &code) const { return m_lookups.getAirlineFullName(code); }
    Text getAirlineCountry(const Text &code) const { return m_lookups.getAirlineCountry(code); }
    Text getAirlineICAO(const Text &iataCode) const { return m_lookups.getAirlineICAO(iataCode); }
    Text getAirlineCountryFromPrefix(const Text &prefix) const
    {
        return m_lookups.getAirlineCountryFromPrefix(prefix);
    }

private:
    KVFlightLookups m_lookups;
    KVScheduleDecoder m_decoder{m_lookups};
};
