// The data files that ship with the application: their shape, their column positions and a
// floor under their row counts.

#include "core/lookup/KVFlightDataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/BundleImages.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>

namespace {

QString shippedDatabase()
{
    return platform::Bundle::pathForResource(QStringLiteral("kvlookup"), QStringLiteral("db"));
}

// Runs a read-only query on the shipped database and hands each row's texts to the callback.
bool eachRow(const char *sql, const std::function<void(const QStringList &)> &onRow)
{
    sqlite3 *db = nullptr;
    const QByteArray path = shippedDatabase().toUtf8();
    // A failed open leaves ok false, so prepare and the row loop are skipped; the handle is still
    // closed below, because sqlite3_open_v2 can hand back a handle even when it fails.
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    // A step error ends the loop just as SQLITE_DONE does, so the return value only tells whether
    // open and prepare worked, not whether every row was read.
    while (ok && sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        // The column count comes from the statement, so one helper serves any query; a NULL column
        // gives a null pointer, which becomes an empty string.
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
        onRow(row);
    }
    // sqlite3_finalize does nothing with a null statement, so this cleanup also runs after a
    // failed open or prepare.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

QStringList columns(const char *table)
{
    QStringList names;
    const QByteArray sql = QByteArray("PRAGMA table_info(") + table + ")";
    eachRow(sql.constData(), [&](const QStringList &row) { names.append(row.value(1)); });
    return names;
}

int rowCount(const char *table)
{
    // Starts at -1 so a failed query, such as one on an unknown table, stays below every floor the
    // tests check.
    int count = -1;
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
    eachRow(sql.constData(), [&](const QStringList &row) { count = row.value(0).toInt(); });
    return count;
}

// Positions are checked by index, not just by name, so inserting or reordering a column fails here
// even though every name still exists. The ASSERT_GE before each group stops the test before at()
// could read past the end of a short list.
TEST(ShippedData, referenceDatabaseHasTheColumnPositionsTheLookupsRead)
{
    ASSERT_FALSE(shippedDatabase().isEmpty());

    const QStringList aircraft = columns("Aircraft");
    ASSERT_GE(aircraft.size(), 7);
    // TypeDesignator, and the Prefix column below, are checked by name only; their position is
    // left free.
    EXPECT_TRUE(aircraft.contains("TypeDesignator"));
    EXPECT_EQ(aircraft.at(1), "Manufacturer");
    EXPECT_EQ(aircraft.at(2), "Model");
    EXPECT_EQ(aircraft.at(5), "EngineType");
    EXPECT_EQ(aircraft.at(6), "EngineCount");

    const QStringList airports = columns("airports");
    ASSERT_GE(airports.size(), 11);
    EXPECT_EQ(airports.at(1), "name");
    EXPECT_EQ(airports.at(2), "city");
    EXPECT_EQ(airports.at(3), "IATA");
    EXPECT_EQ(airports.at(4), "ICAO");
    EXPECT_EQ(airports.at(5), "latitude");
    EXPECT_EQ(airports.at(6), "longitude");
    EXPECT_EQ(airports.at(10), "country");

    const QStringList airlines = columns("airlines");
    ASSERT_GE(airlines.size(), 7);
    EXPECT_EQ(airlines.at(1), "name");
    EXPECT_EQ(airlines.at(3), "IATA");
    EXPECT_EQ(airlines.at(4), "ICAO");
    EXPECT_EQ(airlines.at(5), "callsign");
    EXPECT_EQ(airlines.at(6), "country");

    const QStringList prefix = columns("Prefix");
    ASSERT_GE(prefix.size(), 2);
    EXPECT_EQ(prefix.at(0), "Country");
    EXPECT_TRUE(prefix.contains("Prefix"));

    // Row counts are floors, not exact numbers: added rows still pass, while a truncated or empty
    // table fails.
    EXPECT_GE(rowCount("Aircraft"), 250);
    EXPECT_GE(rowCount("airports"), 6000);
    EXPECT_GE(rowCount("airlines"), 5000);
    EXPECT_GE(rowCount("Prefix"), 200);
}

TEST(ShippedData, lookupsOnTheShippedDatabase)
{
    KVFlightDataManager &manager = KVFlightDataManager::sharedInstance();
    EXPECT_EQ(manager.getAirportFullName(QStringLiteral("LHR")),
              QStringLiteral("London Heathrow Airport, London, United Kingdom"));
    // The three-letter code and the four-letter code of the same airport must resolve to the same
    // full name.
    EXPECT_EQ(manager.getAirportFullName(QStringLiteral("EGLL")),
              manager.getAirportFullName(QStringLiteral("LHR")));
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), QStringLiteral("British Airways"));
    EXPECT_EQ(manager.getAirlineCallsign(QStringLiteral("BAW")), QStringLiteral("SPEEDBIRD"));
    EXPECT_EQ(manager.getAirlineICAO(QStringLiteral("LH")), QStringLiteral("DLH"));
    // The aircraft lookup yields three entries, the last an engine description; the marker test
    // below relies on that third entry.
    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("B738")),
              (QStringList{"Boeing", "737-800", "2 Jet Engines"}));
    EXPECT_EQ(manager.getAirlineCountryFromPrefix(QStringLiteral("G")), QStringLiteral("United Kingdom"));
    EXPECT_EQ(manager.getAirlineCountryFromPrefix(QStringLiteral("N")), QStringLiteral("United States"));
    EXPECT_GE(manager.getAirportsArray().size(), 6000);
}

TEST(ShippedData, everyMarkerDesignatorIsAKnownAircraftType)
{
    // The whole designators that pick a marker icon.
    const QStringList designators = {
        "C17",  "BE1",  "BE2",  "BE5",  "BE6",  "BE9",  "SF34", "P28A", "B350", "P026T", "P68",
        "P27",  "P30",  "P31",  "P34",  "P44",  "SW3",  "C441", "S76",  "S92",  "RJ85",  "RJ1H",
        "DC10", "MD11", "MD10", "MD88", "F70",  "F100", "C172", "C152", "C195", "C206",  "GLF5",
        "GLF4", "F900", "LJ35", "LJ31", "LJ40", "LJ45", "LJ55", "LJ60", "E190", "E6",    "E6B",
        "C25A", "C650", "C525", "TBM7", "TBM8", "SR22", "AA5",  "PC12", "DG15", "M20P",  "P210",
        "P28R", "P46T", "PA24", "PA32", "PA36", "PA46", "SR20", "GLID"};
    KVFlightDataManager &manager = KVFlightDataManager::sharedInstance();
    for (const QString &designator : designators) {
        const auto names = manager.getAircraftFullNameArray(designator);
        // ASSERT_TRUE stops at the first designator with no entry, so a later unknown one only
        // shows once the first passes; each message names the failing designator.
        ASSERT_TRUE(names) << designator.toStdString();
        EXPECT_FALSE(names->at(0).isEmpty()) << designator.toStdString();
        EXPECT_TRUE(names->at(2).endsWith(" Engines")) << designator.toStdString();
    }
}

TEST(ShippedData, airportListRowsHoldSevenValues)
{
    QFile file(platform::Bundle::pathForResource(QStringLiteral("airports"), QStringLiteral("json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(document.isObject());
    // A missing "airports" member turns into an empty array, which fails only the 6000 floor, not
    // the per-row checks.
    const QJsonArray rows = document.object().value("airports").toArray();
    EXPECT_GE(rows.size(), 6000);
    for (const QJsonValue &value : rows) {
        const QJsonArray row = value.toArray();
        // Each row has exactly seven values: five strings, then two numbers for latitude and
        // longitude.
        ASSERT_EQ(row.size(), 7);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(row.at(i).isString());
        const QString iata = row.at(3).toString();
        const QString icao = row.at(4).toString();
        // At least one code must be present, and each present code must have its full length: an
        // empty IATA with ICAO "EGLL" passes, both empty fails, and a two-letter IATA fails the
        // next check even with a valid ICAO.
        ASSERT_TRUE(iata.size() == 3 || icao.size() == 4);
        ASSERT_TRUE(iata.isEmpty() || iata.size() == 3);
        ASSERT_TRUE(icao.isEmpty() || icao.size() == 4);
        // isDouble is true for any JSON number, integers included, so 51 and 51.47 both pass.
        ASSERT_TRUE(row.at(5).isDouble() && row.at(6).isDouble());
        ASSERT_LE(std::fabs(row.at(5).toDouble()), 90.0);
        ASSERT_LE(std::fabs(row.at(6).toDouble()), 180.0);
    }
}

TEST(ShippedData, placeListHasNameCountryPositionAndPopulation)
{
    QFile file(platform::Bundle::pathForResource(QStringLiteral("cities"), QStringLiteral("tsv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int places = 0;
    bool foundLondon = false;
    while (!file.atEnd()) {
        // trimmed removes the line end but also any leading or trailing tab, so a row whose last
        // field is empty loses that field and fails the count of five.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        bool latOk = false, lonOk = false, popOk = false;
        ASSERT_LE(std::fabs(fields.at(2).toDouble(&latOk)), 90.0);
        ASSERT_LE(std::fabs(fields.at(3).toDouble(&lonOk)), 180.0);
        // Only whether the population parses is checked; its value is discarded.
        fields.at(4).toLongLong(&popOk);
        ASSERT_TRUE(latOk && lonOk && popOk) << line.toStdString();
        foundLondon = foundLondon || (fields.at(0) == "London" && fields.at(1) == "United Kingdom");
        ++places;
    }
    EXPECT_GE(places, 20000);
    EXPECT_TRUE(foundLondon);
}

TEST(ShippedData, everyRegistrationCountryHasAFlag)
{
    QSet<QString> countries;
    // The set keeps each country once, however many prefixes share it; the assertion on eachRow
    // fails the test if the query could not run.
    ASSERT_TRUE(eachRow("SELECT Country FROM Prefix", [&](const QStringList &row) {
        countries.insert(row.value(0));
    }));
    ASSERT_GE(countries.size(), 150);
    for (const QString &country : countries) {
        // The image name is the country text plus .png, so each country's spelling in Prefix must
        // match an image name exactly.
        const QImage flag = platform::BundleImages::imageNamed(country + QStringLiteral(".png"));
        EXPECT_FALSE(flag.isNull()) << country.toStdString();
    }
}

} // namespace
