/*
 * Tests the reference lookups of KVFlightDataManager against the fixture database. They cover
 * airport, aircraft and airline names, callsigns, countries, ICAO designators, prefix countries,
 * positions, route texts and packed routings. Most single-text lookups run through one
 * parameterised table of lookup, argument and expected answer, each case on a fresh fixture and
 * manager. The other tests cover list-shaped answers, a database that is missing or not a
 * database, statements inside arguments, descriptor leaks, answers following changes to the file,
 * and use from several threads at once.
 */
#include "core/lookup/KVFlightDataManager.h"
#include "tests/refdata/ReferenceFixture.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <optional>
#include <ostream>

using korvane::test::ReferenceFixture;
using Text = KVFlightDataManager::Text;

namespace {

using TextLookup = std::function<Text(const KVFlightDataManager &, const Text &)>;

// One row of the table. name also becomes the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct TextCase {
    const char *name;
    TextLookup lookup;
    Text argument;
    Text expected;
};

// gtest finds this overload by argument-dependent lookup and prints only the case name in failure
// messages, instead of the raw bytes of the struct.
void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

// Each lambda wraps one member, so lookups with different names fit the one signature the table
// holds.
const TextLookup airportName = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirportFullName(a);
};
const TextLookup aircraftName = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAircraftFullName(a);
};
// For a code held by two rows, the name comes from the last row (XY gives Second Holder), while
// callsign, full name, country and ICAO take the first.
const TextLookup airlineName = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirlineName(a);
};
// A one-character callsign counts as none. QQ's first row holds A, so callsign gives nil and the
// full name leaves off the parentheses, while the any-row variant goes on to LONGCALL.
const TextLookup airlineCallsign = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirlineCallsign(a);
};
const TextLookup airlineCallsignOfAnyRow = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirlineCallsignOfAnyRow(a);
};
const TextLookup airlineFullName = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirlineFullName(a);
};
// A NULL country or ICAO column reads as an empty text, not nil.
const TextLookup airlineCountry = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirlineCountry(a);
};
const TextLookup airlineIcao = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirlineICAO(a);
};
const TextLookup prefixCountry = [](const KVFlightDataManager &m, const Text &a) {
    return m.getAirlineCountryFromPrefix(a);
};

// Airport names join name, city and country with a comma and a space.
const QString kHeathrow = QStringLiteral("London Heathrow Airport, London, United Kingdom");

class TextLookupTest : public ::testing::TestWithParam<TextCase>
{
};

// A fresh fixture and manager per case, so no answer kept by one case can affect another.
TEST_P(TextLookupTest, answersAsDocumented)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());
    const TextCase &c = GetParam();
    EXPECT_EQ(c.lookup(manager, c.argument), c.expected);
}

// nil means no answer, while Unknown is the text some lookups give for a placeholder argument.
const Text nil = std::nullopt;
const Text unknown = QStringLiteral("Unknown");

INSTANTIATE_TEST_SUITE_P(
    Lookups, TextLookupTest,
    ::testing::Values(
        // Airports: 3 letters IATA, 4 letters ICAO; "Unknown" before the database is touched.
        TextCase{"airportIata", airportName, QStringLiteral("LHR"), kHeathrow},
        TextCase{"airportIcaoSameText", airportName, QStringLiteral("EGLL"), kHeathrow},
        TextCase{"airportNullColumnsReadEmpty", airportName, QStringLiteral("ZZZZ"),
                 QStringLiteral("Nowhere Field, , Atlantis")},
        TextCase{"airportMissing", airportName, nil, unknown},
        TextCase{"airportStar", airportName, QStringLiteral("*"), unknown},
        TextCase{"airportQuestionMarks", airportName, QStringLiteral("????"), unknown},
        TextCase{"airportOneCharacter", airportName, QStringLiteral("L"), unknown},
        TextCase{"airportEmpty", airportName, QStringLiteral(""), nil},
        TextCase{"airportTwoCharacters", airportName, QStringLiteral("LH"), nil},
        TextCase{"airportFiveCharacters", airportName, QStringLiteral("EGLLX"), nil},
        TextCase{"airportUnknownIata", airportName, QStringLiteral("XYZ"), nil},
        TextCase{"airportLowerCaseIsUnknown", airportName, QStringLiteral("lhr"), nil},
        TextCase{"airportQuoteIata", airportName, QStringLiteral("'--"), nil},
        TextCase{"airportQuoteIcao", airportName, QStringLiteral("' OR"), nil},
        TextCase{"airportLikeWildcard", airportName, QStringLiteral("%%%"), nil},
        // Aircraft full name text.
        TextCase{"aircraftText", aircraftName, QStringLiteral("B738"),
                 QStringLiteral("Boeing,737-800,2 Jet Engines")},
        TextCase{"aircraftTextMissing", aircraftName, nil, unknown},
        TextCase{"aircraftTextEmpty", aircraftName, QStringLiteral(""), unknown},
        TextCase{"aircraftTextUnknown", aircraftName, QStringLiteral("ZZZZ"), nil},
        TextCase{"aircraftTextInjection", aircraftName, QStringLiteral("B738' OR '1'='1"), nil},
        // Airlines: 2 letters IATA, 3 letters ICAO.
        TextCase{"airlineIata", airlineName, QStringLiteral("BA"), QStringLiteral("British Airways")},
        TextCase{"airlineIcao", airlineName, QStringLiteral("BAW"), QStringLiteral("British Airways")},
        TextCase{"airlineNameLastRowWins", airlineName, QStringLiteral("XY"),
                 QStringLiteral("Second Holder")},
        TextCase{"airlineNameMissing", airlineName, nil, nil},
        TextCase{"airlineNameOneCharacter", airlineName, QStringLiteral("B"), nil},
        TextCase{"airlineNameFourCharacters", airlineName, QStringLiteral("BAWX"), nil},
        TextCase{"airlineNameUnknown", airlineName, QStringLiteral("ZZ"), nil},
        TextCase{"airlineNameQuoteIata", airlineName, QStringLiteral("B'"), nil},
        TextCase{"airlineNameQuoteIcao", airlineName, QStringLiteral("'OR"), nil},
        TextCase{"callsign", airlineCallsign, QStringLiteral("BA"), QStringLiteral("SPEEDBIRD")},
        TextCase{"callsignFirstRowOnly", airlineCallsign, QStringLiteral("XY"),
                 QStringLiteral("FIRSTCALL")},
        TextCase{"callsignTooShortIsNil", airlineCallsign, QStringLiteral("QQ"), nil},
        TextCase{"callsignNullIsNil", airlineCallsign, QStringLiteral("NU"), nil},
        TextCase{"callsignOneCharacterCode", airlineCallsign, QStringLiteral("B"), nil},
        TextCase{"callsignUnknown", airlineCallsign, QStringLiteral("ZZZ"), nil},
        // The alternative detail screen's callsign passes over rows with a short one.
        TextCase{"callsignOfAnyRow", airlineCallsignOfAnyRow, QStringLiteral("QQ"), QStringLiteral("LONGCALL")},
        TextCase{"callsignOfAnyRowFirstFit", airlineCallsignOfAnyRow, QStringLiteral("XY"),
                 QStringLiteral("FIRSTCALL")},
        TextCase{"callsignOfAnyRowNull", airlineCallsignOfAnyRow, QStringLiteral("NU"), nil},
        TextCase{"callsignOfAnyRowWrongLength", airlineCallsignOfAnyRow, QStringLiteral("BAWX"), nil},
        TextCase{"callsignOfAnyRowQuote", airlineCallsignOfAnyRow, QStringLiteral("'Q"), nil},
        TextCase{"fullName", airlineFullName, QStringLiteral("BAW"), QStringLiteral("British Airways (SPEEDBIRD)")},
        TextCase{"fullNameFirstRow", airlineFullName, QStringLiteral("XY"), QStringLiteral("First Holder (FIRSTCALL)")},
        TextCase{"fullNameShortCallsign", airlineFullName, QStringLiteral("QQ"), QStringLiteral("Short Call Air")},
        TextCase{"fullNameNullColumns", airlineFullName, QStringLiteral("NU"), QStringLiteral("Nulls Air")},
        TextCase{"fullNameUnknown", airlineFullName, QStringLiteral("ZZ"), nil},
        TextCase{"fullNameInjection", airlineFullName, QStringLiteral("' OR"), nil},
        TextCase{"country", airlineCountry, QStringLiteral("BAW"), QStringLiteral("United Kingdom")},
        TextCase{"countryFirstRow", airlineCountry, QStringLiteral("XY"), QStringLiteral("Norway")},
        TextCase{"countryNullReadsEmpty", airlineCountry, QStringLiteral("NU"), QStringLiteral("")},
        TextCase{"countryWrongLength", airlineCountry, QStringLiteral("BAWX"), nil},
        // ICAO designator and prefix country query any argument length.
        TextCase{"icaoOfIata", airlineIcao, QStringLiteral("BA"), QStringLiteral("BAW")},
        TextCase{"icaoFirstRow", airlineIcao, QStringLiteral("XY"), QStringLiteral("XYA")},
        TextCase{"icaoNullReadsEmpty", airlineIcao, QStringLiteral("NU"), QStringLiteral("")},
        TextCase{"icaoMissing", airlineIcao, nil, nil},
        TextCase{"icaoUnknown", airlineIcao, QStringLiteral("ZZ"), nil},
        TextCase{"icaoOrTrue", airlineIcao, QStringLiteral("' OR 1=1 --"), nil},
        TextCase{"icaoOrTrueQuoted", airlineIcao, QStringLiteral("x' OR 'a'='a"), nil},
        TextCase{"icaoUnion", airlineIcao,
                 QStringLiteral("ZZ' UNION SELECT name FROM airlines --"), nil},
        TextCase{"icaoStackedStatement", airlineIcao,
                 QStringLiteral("BA'; DROP TABLE airlines; --"), nil},
        TextCase{"prefix", prefixCountry, QStringLiteral("G"), QStringLiteral("United Kingdom")},
        TextCase{"prefixWithHyphen", prefixCountry, QStringLiteral("B-H"), QStringLiteral("Hong Kong")},
        TextCase{"prefixMissing", prefixCountry, nil, nil},
        TextCase{"prefixEmpty", prefixCountry, QStringLiteral(""), nil},
        TextCase{"prefixUnknown", prefixCountry, QStringLiteral("ZZ"), nil},
        TextCase{"prefixOrTrue", prefixCountry, QStringLiteral("' OR 1=1 --"), nil},
        TextCase{"prefixUnion", prefixCountry,
                 QStringLiteral("G' UNION SELECT name, name FROM airlines --"), nil},
        TextCase{"prefixLoneQuote", prefixCountry, QStringLiteral("'"), nil}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// The maker keeps its first letter upper and the rest lower, so BOEING becomes Boeing and DE
// HAVILLAND CANADA becomes De havilland canada. The third item is engine count, engine type and
// Engines.
TEST(ReferenceLookup, aircraftArrayCapitalisesTheMakerAndNamesTheEngines)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("B738")),
              (QStringList{"Boeing", "737-800", "2 Jet Engines"}));
    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("DHC6")),
              (QStringList{"De havilland canada", "DHC-6 Twin Otter", "2 Turboprop Engines"}));
    // NULL columns read as empty texts: an empty maker and "  Engines".
    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("XNUL")),
              (QStringList{"", "Mystery", "  Engines"}));
    // An empty, missing or unknown type, and texts holding quotes or statements, give no array at
    // all rather than an empty one.
    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(manager.getAircraftFullNameArray(std::nullopt), std::nullopt);
    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("ZZZZ")), std::nullopt);
    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("' OR 1=1 --")), std::nullopt);
    EXPECT_EQ(manager.getAircraftFullNameArray(
                  QStringLiteral("ZZZZ' UNION SELECT * FROM Aircraft --")),
              std::nullopt);
}

TEST(ReferenceLookup, airportLocationFollowsTheCodeRulesWithNilForUnknown)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    const auto heathrow = manager.getAirportLocation(QStringLiteral("LHR"));
    ASSERT_TRUE(heathrow);
    // Single precision, as the lookup keeps it.
    EXPECT_EQ(heathrow->latitude, double(float(51.4706))) << std::setprecision(17) << heathrow->latitude;
    EXPECT_EQ(heathrow->longitude, double(float(-0.461941)));
    // The ICAO code of the same airport gives an identical location, compared as a whole optional.
    EXPECT_EQ(manager.getAirportLocation(QStringLiteral("EGLL")), heathrow);

    for (const Text &code : {nil, Text(QStringLiteral("*")), Text(QStringLiteral("????")),
                             Text(QStringLiteral("L")), Text(QStringLiteral("")),
                             Text(QStringLiteral("LH")), Text(QStringLiteral("XYZ")),
                             Text(QStringLiteral("' OR")), Text(QStringLiteral("EGLLX"))})
        EXPECT_EQ(manager.getAirportLocation(code), std::nullopt) << korvane::test::describe(code);
}

TEST(ReferenceLookup, airportsArrayListsEveryRowWithFloatPositions)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    // One map per row of the airports table, four in the fixture, with keys name, city, country,
    // iata, icao, lat and lon.
    const QVariantList airports = manager.getAirportsArray();
    ASSERT_EQ(airports.size(), 4);
    // Rows come in the database's order (by row id here); find Heathrow among them.
    QVariantMap first;
    for (const QVariant &airport : airports) {
        // If no row holds LHR, first stays empty and every check below fails on empty values.
        if (airport.toMap().value("iata") == "LHR")
            first = airport.toMap();
    }
    EXPECT_EQ(first.value("name").toString(), "London Heathrow Airport");
    EXPECT_EQ(first.value("city").toString(), "London");
    EXPECT_EQ(first.value("country").toString(), "United Kingdom");
    EXPECT_EQ(first.value("iata").toString(), "LHR");
    EXPECT_EQ(first.value("icao").toString(), "EGLL");
    // lat is held as a float, not a double, so the value checks below compare at float precision.
    EXPECT_EQ(first.value("lat").typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(first.value("lat").toFloat(), 51.4706f);
    EXPECT_FLOAT_EQ(first.value("lon").toFloat(), -0.461941f);
}

TEST(ReferenceLookup, aDatabaseThatCannotBeOpenedGivesEmptyAnswersAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.db"));
    // The path names a file that does not exist in the temporary folder.
    KVFlightDataManager manager(path);
    // Each failed lookup is a warning naming the database and why, never the value asked for.
    korvane::test::ExpectWarning unopened(QStringLiteral("Reference lookup failed (%1): unable to open database file").arg(path));
    korvane::test::clearCapturedLog();

    // * gives Unknown without a database warning; each of the other four lookups warns once.
    EXPECT_EQ(manager.getAirportFullName(QStringLiteral("LHR")), std::nullopt);
    EXPECT_EQ(manager.getAirportFullName(QStringLiteral("*")), QStringLiteral("Unknown"));
    EXPECT_EQ(manager.getAircraftFullNameArray(QStringLiteral("B738")), std::nullopt);
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), std::nullopt);
    EXPECT_TRUE(manager.getAirportsArray().isEmpty());
    // No lookup creates the file, so failed lookups leave no empty database behind.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(unopened.matched(), 4) << "every lookup that reached the database; \"*\" does not";
    // The aircraft code that was asked for must not appear in any log line.
    EXPECT_FALSE(korvane::test::logContains(QStringLiteral("B738")));

    // A file that is not a database fails to prepare: the same empty answers.
    const QString junk = dir.filePath(QStringLiteral("junk.db"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    korvane::test::ExpectWarning notADatabase(QStringLiteral("Reference lookup failed (%1): file is not a database").arg(junk));
    // 4096 bytes of one letter can be opened but fail once a statement is prepared, and SQLite's
    // own reason appears in the warning.
    KVFlightDataManager junkManager(junk);
    EXPECT_EQ(junkManager.getAirlineCountryFromPrefix(QStringLiteral("G")), std::nullopt);
    EXPECT_TRUE(junkManager.getAirportsArray().isEmpty());
    // One warning each for the prefix lookup and the airports list.
    EXPECT_EQ(notADatabase.matched(), 2);
}

TEST(ReferenceLookup, anInjectedStatementLeavesTheDatabaseUnchanged)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    // Each argument holds a quote, a semicolon and a second statement, and matches nothing.
    EXPECT_EQ(manager.getAirlineICAO(QStringLiteral("BA'; DROP TABLE airlines; --")), std::nullopt);
    EXPECT_EQ(manager.getAirlineCountryFromPrefix(QStringLiteral("G'; DELETE FROM Prefix; --")),
              std::nullopt);
    // The airlines and Prefix tables still answer afterwards, so neither extra statement ran.
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), QStringLiteral("British Airways"));
    EXPECT_EQ(manager.getAirlineCountryFromPrefix(QStringLiteral("G")),
              QStringLiteral("United Kingdom"));
}

TEST(ReferenceLookup, aThousandLookupsLeaveNoHandleOpen)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    // Counted before the loop, so descriptors the test runner already holds cancel out.
    const int before = korvane::test::openFileCount();
    for (int i = 0; i < 1000; ++i) {
        manager.clearLookupCache(); // every lookup goes to the database
        // Alternating LHR and KJFK covers both the three-letter and four-letter codes. The ZZ
        // lookup adds a query that finds nothing.
        ASSERT_TRUE(manager.getAirportFullName(i % 2 ? QStringLiteral("LHR") : QStringLiteral("KJFK")));
        ASSERT_FALSE(manager.getAirlineName(QStringLiteral("ZZ")));
    }
    // 2000 queries with the cache cleared before each pair; a handle left open by any query would
    // raise the count.
    EXPECT_EQ(korvane::test::openFileCount(), before);
}

TEST(ReferenceLookup, rememberedAnswersFollowTheDatabaseFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kvlookup.db"));
    KVFlightDataManager manager(path);
    // Warnings for this path are expected throughout the test, whatever reason follows the prefix.
    korvane::test::expectWarning(QStringLiteral("Reference lookup failed (%1): ").arg(path));

    // No file yet: nothing is found, and that failure is not remembered.
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), std::nullopt);

    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    // The copy appears at the path the manager was given, after a lookup there had already failed.
    ASSERT_TRUE(QFile::copy(fixture.path(), path));
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), QStringLiteral("British Airways"));
    // Asked again, the same answers, found or not.
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), QStringLiteral("British Airways"));
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("ZZ")), std::nullopt);
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("ZZ")), std::nullopt);
    // Different lookups of the same code are kept apart.
    EXPECT_EQ(manager.getAirlineCallsign(QStringLiteral("BA")), QStringLiteral("SPEEDBIRD"));
    EXPECT_EQ(manager.getAirlineCountry(QStringLiteral("BA")), QStringLiteral("United Kingdom"));

    // A different file at the same path gives its own answers.
    ASSERT_TRUE(QFile::remove(path));
    // Once the file is removed, the British Airways answer given before is not given again.
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), std::nullopt);
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    // A junk file at the same path also gives nil, so the answer depends on the file's content and
    // not just on its path.
    EXPECT_EQ(manager.getAirlineName(QStringLiteral("BA")), std::nullopt);
}

TEST(ReferenceLookup, lookupsRunOnManyThreadsAtOnce)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    // Each worker does 200 rounds of two lookups and counts right answers, 400 when all are right.
    // Every tenth round clears the shared cache while the other threads are reading it.
    auto work = [&manager]() {
        int correct = 0;
        for (int i = 0; i < 200; ++i) {
            if (i % 10 == 0)
                manager.clearLookupCache();
            correct += manager.getAirportFullName(QStringLiteral("FRA"))
                       == QStringLiteral("Frankfurt am Main Airport, Frankfurt, Germany");
            correct += manager.getAirlineCallsign(QStringLiteral("BAW")) == QStringLiteral("SPEEDBIRD");
        }
        return correct;
    };
    QList<QFuture<int>> futures;
    for (int t = 0; t < 4; ++t)
        futures.append(QtConcurrent::run(work));
    // result() waits for each worker to finish before its count is compared.
    for (auto &future : futures)
        EXPECT_EQ(future.result(), 400);
}

TEST(ReferenceLookup, routeTextsSplitAtEverySeparator)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    // Both - and > split, so -> leaves an empty piece between them.
    EXPECT_EQ(manager.getRouteTextArray(QStringLiteral("LHR->JFK"), false),
              (QStringList{"LHR", "", "JFK"}));
    // Comma and dot split as well.
    EXPECT_EQ(manager.getRouteTextArray(QStringLiteral("LHR,FRA.JFK"), false),
              (QStringList{"LHR", "FRA", "JFK"}));
    // With names, the pieces are LHR, an empty piece, XYZ, * and KJFK. The empty piece and XYZ
    // give nil and are left out, while * gives Unknown.
    EXPECT_EQ(manager.getRouteTextArray(QStringLiteral("LHR->XYZ-*-KJFK"), true),
              (QStringList{kHeathrow, "Unknown",
                           "John F Kennedy International Airport, New York, United States"}));
    // Two airport names joined by a line holding to.
    EXPECT_EQ(manager.getRouteText(QStringLiteral("LHR-FRA")),
              kHeathrow + "\nto\nFrankfurt am Main Airport, Frankfurt, Germany");
    // An empty route, and one whose only code is unknown, both give an empty text.
    EXPECT_EQ(manager.getRouteText(QStringLiteral("")), QString());
    EXPECT_EQ(manager.getRouteText(QStringLiteral("XYZ")), QString());
}

TEST(ReferenceLookup, fullRoutingStopsWhenFewerThanThreeCharactersRemain)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    const QString frankfurt = QStringLiteral("Frankfurt am Main Airport, Frankfurt, Germany");
    // The text is read in blocks of three characters, each looked up as an airport code.
    EXPECT_EQ(manager.decodeFullRouting(QStringLiteral("LHRFRA")), (QStringList{kHeathrow, frankfurt}));
    // Five and seven characters: the rest of two or one character is not read.
    EXPECT_EQ(manager.decodeFullRouting(QStringLiteral("LHRFR")), QStringList{kHeathrow});
    EXPECT_EQ(manager.decodeFullRouting(QStringLiteral("LHRFRAJ")), (QStringList{kHeathrow, frankfurt}));
    // An unknown block such as XYZ is left out. A routing made only of unknown blocks gives an
    // empty list, not nil.
    EXPECT_EQ(manager.decodeFullRouting(QStringLiteral("LHRXYZFRA")), (QStringList{kHeathrow, frankfurt}));
    EXPECT_EQ(manager.decodeFullRouting(QStringLiteral("XYZ")), QStringList{});
    // Fewer than three characters, or no text at all, give nil.
    EXPECT_EQ(manager.decodeFullRouting(QStringLiteral("LH")), std::nullopt);
    EXPECT_EQ(manager.decodeFullRouting(std::nullopt), std::nullopt);
}

} // namespace
