/*
 * Checks, with GoogleTest, how KVFlightDataManager turns coded schedule fields into display text:
 * the class, service, day and time code formatters, flight status text and colour, unit conversion
 * by the measure type in kvSettingsManager, UTC timestamps, and whole records through
 * parseOAGData. Each parameterised suite has its own case struct, whose PrintTo and name generator
 * put the case name in test output. Most tests build the manager on a path naming no file, so
 * their expected text comes without a readable database. The tests that resolve airports and
 * carriers open the ReferenceFixture database instead. The unit tests change the process-wide
 * default locale and the shared settings instance before formatting.
 */
#include "core/lookup/KVFlightDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "tests/refdata/ReferenceFixture.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using korvane::test::ReferenceFixture;
using Text = KVFlightDataManager::Text;

namespace {

// --- code tables ------------------------------------------------------------------------

using Formatter = std::function<Text(const KVFlightDataManager &, const Text &)>;

// One row of the code-table suite: the formatter under test, its input (nullopt for a missing
// value) and the text it must return, where nullopt means no text is expected.
struct CodeCase {
    const char *name;
    Formatter formatter;
    Text value;
    Text expected;
};

// Lets GoogleTest print a failing parameter by its case name instead of the raw bytes of the
// struct.
void PrintTo(const CodeCase &c, std::ostream *out)
{
    *out << c.name;
}

// Each wrapper adapts one manager method to the common Formatter signature, so rows for different
// formatters share one suite.
const Formatter passenger = [](const KVFlightDataManager &m, const Text &v) {
    return m.formattedPassengerClassesWithValue(v);
};
const Formatter freight = [](const KVFlightDataManager &m, const Text &v) {
    return m.formattedFreightClassesWithValue(v);
};
const Formatter service = [](const KVFlightDataManager &m, const Text &v) {
    return m.formattedServiceTypeWithValue(v);
};
const Formatter arrivalDay = [](const KVFlightDataManager &m, const Text &v) {
    return m.formattedArrivalDayWithValue(v);
};
const Formatter days = [](const KVFlightDataManager &m, const Text &v) {
    return m.formattedDaysWithValue(v);
};
const Formatter hhmm = [](const KVFlightDataManager &m, const Text &v) {
    return m.formattedHHMMTimeWithValue(v);
};

class CodeTableTest : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(CodeTableTest, expandsAsTheTableSays)
{
    // The path names no file, so these rows expect the code tables to expand without a readable
    // database.
    KVFlightDataManager manager(QStringLiteral("/nonexistent/kvlookup.db"));
    const CodeCase &c = GetParam();
    EXPECT_EQ(c.formatter(manager, c.value), c.expected);
}

// Shorthand for an absent Text, used both as a missing input and as "no text expected".
const Text nil = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Formatters, CodeTableTest,
    ::testing::Values(
        CodeCase{"passengerFJY", passenger, QStringLiteral("FJY"),
                 QStringLiteral("First Class, Business Class Premium, Economy/Coach")},
        CodeCase{"passengerLowerCase", passenger, QStringLiteral("fc"),
                 QStringLiteral("First Class, Business Class")},
        CodeCase{"passengerRepeatsRepeat", passenger, QStringLiteral("YY"),
                 QStringLiteral("Economy/Coach, Economy/Coach")},
        CodeCase{"passengerIandOSkipped", passenger, QStringLiteral("IOR"), QStringLiteral("Supersonic")},
        CodeCase{"passengerOnlyUnknown", passenger, QStringLiteral("IO"), nil},
        CodeCase{"passengerEmpty", passenger, QStringLiteral(""), nil},
        CodeCase{"passengerMissing", passenger, nil, nil},
        CodeCase{"freightLLPP", freight, QStringLiteral("LLPP"),
                 QStringLiteral("Unit Load Devices (Containers), Pallets")},
        CodeCase{"freightRestIgnored", freight, QStringLiteral("MGX"), QStringLiteral("Mail")},
        CodeCase{"freightShort", freight, QStringLiteral("L"), nil},
        CodeCase{"freightLP", freight, QStringLiteral("lp"),
                 QStringLiteral("Unit Load Devices (Containers)/Pallets")},
        CodeCase{"serviceJ", service, QStringLiteral("J"), QStringLiteral("Normal passenger service")},
        CodeCase{"serviceQF", service, QStringLiteral("QF"),
                 QStringLiteral("Passenger/cargo in cabin (combi), Cargo/mail service with loose "
                                "loaded cargo and/or preloaded devices")},
        CodeCase{"serviceUnknown", service, QStringLiteral("Z"), nil},
        CodeCase{"arrivalEmpty", arrivalDay, QStringLiteral(""), QStringLiteral("Same day")},
        CodeCase{"arrivalMissing", arrivalDay, nil, QStringLiteral("Same day")},
        CodeCase{"arrivalNext", arrivalDay, QStringLiteral("1"), QStringLiteral("Next day")},
        CodeCase{"arrivalTwo", arrivalDay, QStringLiteral("2"), QStringLiteral("2 days later")},
        CodeCase{"arrivalPrevious", arrivalDay, QStringLiteral("P"), QStringLiteral("Previous day")},
        CodeCase{"arrivalZero", arrivalDay, QStringLiteral("0"), nil},
        CodeCase{"daysWithBlanks", days, QStringLiteral("1 3 5 7"), QStringLiteral("Mon, Wed, Fri, Sun")},
        CodeCase{"days1357", days, QStringLiteral("1357"), QStringLiteral("Mon, Wed, Fri, Sun")},
        CodeCase{"daysAll", days, QStringLiteral("1234567"),
                 QStringLiteral("Mon, Tue, Wed, Thu, Fri, Sat, Sun")},
        CodeCase{"daysEmpty", days, QStringLiteral(""), nil},
        CodeCase{"daysOther", days, QStringLiteral("089"), nil},
        CodeCase{"time4", hhmm, QStringLiteral("0930"), QStringLiteral("09:30")},
        CodeCase{"time3", hhmm, QStringLiteral("930"), QStringLiteral("09:30")},
        CodeCase{"time2", hhmm, QStringLiteral("30"), QStringLiteral("00:30")},
        CodeCase{"time5", hhmm, QStringLiteral("93000"), nil},
        CodeCase{"time1", hhmm, QStringLiteral("9"), nil},
        CodeCase{"timeEmpty", hhmm, QStringLiteral(""), nil},
        CodeCase{"timeMissing", hhmm, nil, nil}),
    [](const ::testing::TestParamInfo<CodeCase> &info) { return std::string(info.param.name); });

TEST(ScheduleDecoding, codedStringCutsPiecesOfTheGivenLength)
{
    KVFlightDataManager manager(QStringLiteral("/nonexistent/kvlookup.db"));
    const QHash<QString, QString> table{{"AB", "first"}, {"CD", "second"}};
    // "ABCDAB" is cut into pieces of two (AB, CD, AB), and each piece is looked up and joined with
    // ", ", so repeats stay.
    EXPECT_EQ(manager.formatCodedString("ABCDAB", table, 2), QStringLiteral("first, second, first"));
    // A trailing piece shorter than the length ("C") is dropped rather than looked up.
    EXPECT_EQ(manager.formatCodedString("ABC", table, 2), QStringLiteral("first"));
    // Input shorter than one piece, input with no known piece, and a piece length of zero all give
    // nullopt rather than an empty string.
    EXPECT_EQ(manager.formatCodedString("A", table, 2), std::nullopt);
    EXPECT_EQ(manager.formatCodedString("XXYY", table, 2), std::nullopt);
    EXPECT_EQ(manager.formatCodedString("ABCD", table, 0), std::nullopt);
}

// --- flight status ----------------------------------------------------------------------

struct StatusCase {
    // status is a QVariant so rows can feed ints, text, doubles and invalid values; text and
    // shortText are the long and short labels expected for it.
    const char *name;
    QVariant status;
    const char *text;
    const char *shortText;
    QColor colour;
};

void PrintTo(const StatusCase &c, std::ostream *out)
{
    *out << c.name;
}

class FlightStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(FlightStatusTest, givesTextAndColour)
{
    // The path names no file, so status text and colour are expected to come without a database.
    KVFlightDataManager manager(QStringLiteral("/nonexistent/kvlookup.db"));
    const StatusCase &c = GetParam();
    EXPECT_EQ(manager.formattedFlightStatus(c.status), QString::fromLatin1(c.text));
    EXPECT_EQ(manager.formattedShortFlightStatus(c.status), QString::fromLatin1(c.shortText));
    EXPECT_EQ(manager.colorForFlightStatus(c.status), c.colour);
    // The colour must also be fully opaque.
    EXPECT_EQ(manager.colorForFlightStatus(c.status).alphaF(), 1.0);
}

// Reference colours, as 0–255 RGB components, that the status codes must map to.
const QColor blue(31, 149, 217);
const QColor red(217, 31, 31);
const QColor green(140, 200, 35);
const QColor black(0, 0, 0);

// Codes 0 to 3 map to landed, delayed, early and on time, and other integers give N/A in black.
// Non-integer inputs are converted first: "2" and 1.0 act as 2 and 1. An invalid QVariant and the
// text "late" give the same result as 0, so they show as Landed in blue, not N/A.
INSTANTIATE_TEST_SUITE_P(
    Status, FlightStatusTest,
    ::testing::Values(StatusCase{"landed", QVariant(0), "Landed", "Landed", blue},
                      StatusCase{"delayed", QVariant(1), "Delayed", "Delayed", red},
                      StatusCase{"early", QVariant(2), "Ahead of schedule", "Early", green},
                      StatusCase{"onTime", QVariant(3), "On time", "On time", green},
                      StatusCase{"other", QVariant(7), "N/A", "N/A", black},
                      StatusCase{"negative", QVariant(-1), "N/A", "N/A", black},
                      StatusCase{"text", QVariant(QStringLiteral("2")), "Ahead of schedule", "Early", green},
                      StatusCase{"double", QVariant(1.0), "Delayed", "Delayed", red},
                      StatusCase{"missing", QVariant(), "Landed", "Landed", blue},
                      StatusCase{"junkText", QVariant(QStringLiteral("late")), "Landed", "Landed", blue}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// --- units ------------------------------------------------------------------------------

enum class Unit { Distance, Speed, SpeedWithKts, Altitude, Heading };

struct UnitCase {
    const char *name;
    // 1 selects metric and 0 imperial; any other value (2, -1) gives "N/A" for distance, speed and
    // altitude.
    int measureType;
    Unit unit;
    double value;
    const char *expected;
};

void PrintTo(const UnitCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnitFormatTest : public ::testing::TestWithParam<UnitCase>
{
};

TEST_P(UnitFormatTest, formatsInTheChosenUnits)
{
    // The process locale never changes a number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const UnitCase &c = GetParam();
    // The setting lives on the shared settings instance and outlasts each case, so every case sets
    // its own measure type before building the manager.
    kvSettingsManager::sharedInstance().setMeasureType(c.measureType);
    KVFlightDataManager manager(QStringLiteral("/nonexistent/kvlookup.db"));
    QString text;
    // Dispatches to the formatter named by the case; SpeedWithKts passes true so the knots value
    // is appended in brackets.
    switch (c.unit) {
    case Unit::Distance:
        text = manager.formattedDistanceWithValue(c.value);
        break;
    case Unit::Speed:
        text = manager.formattedSpeedWithValue(c.value, false);
        break;
    case Unit::SpeedWithKts:
        text = manager.formattedSpeedWithValue(c.value, true);
        break;
    case Unit::Altitude:
        text = manager.formattedAltitudeWithValue(c.value);
        break;
    case Unit::Heading:
        text = manager.formattedHeadingWithValue(c.value);
        break;
    }
    // expected is decoded as UTF-8 so the degree sign compares correctly.
    EXPECT_EQ(text, QString::fromUtf8(c.expected));
}

// Speed input is in knots: 100 kts becomes 185 km/h (100 × 1.852 = 185.2) or 115 mph. Altitude
// input is in feet: 35000 ft becomes 10668 m (× 0.3048). Distance input is in miles: 100 becomes
// 161 km. Results are rounded to whole numbers (3459.4 to 3459, -40.4 to -40, heading 359.6 to
// 360). They print without grouping separators even under the German default locale. Heading
// ignores the measure type.
INSTANTIATE_TEST_SUITE_P(
    Units, UnitFormatTest,
    ::testing::Values(UnitCase{"metricSpeed", 1, Unit::Speed, 100, "185 km/h"},
                      UnitCase{"metricSpeedKts", 1, Unit::SpeedWithKts, 100, "185 km/h (100 kts)"},
                      UnitCase{"imperialSpeed", 0, Unit::Speed, 100, "115 mph"},
                      UnitCase{"imperialSpeedKts", 0, Unit::SpeedWithKts, 100, "115 mph (100 kts)"},
                      UnitCase{"metricAltitude", 1, Unit::Altitude, 35000, "10668 m"},
                      UnitCase{"imperialAltitude", 0, Unit::Altitude, 35000, "35000 ft"},
                      UnitCase{"metricDistance", 1, Unit::Distance, 100, "161 km"},
                      UnitCase{"imperialDistance", 0, Unit::Distance, 3459.4, "3459 miles"},
                      UnitCase{"largeNoGrouping", 0, Unit::Distance, 1234567, "1234567 miles"},
                      UnitCase{"negativeAltitude", 0, Unit::Altitude, -40.4, "-40 ft"},
                      UnitCase{"otherDistance", 2, Unit::Distance, 100, "N/A"},
                      UnitCase{"otherSpeed", 2, Unit::SpeedWithKts, 100, "N/A"},
                      UnitCase{"otherAltitude", -1, Unit::Altitude, 100, "N/A"},
                      UnitCase{"headingAnyUnits", 2, Unit::Heading, 273.4, "273°"},
                      UnitCase{"headingMetric", 1, Unit::Heading, 359.6, "360°"}),
    [](const ::testing::TestParamInfo<UnitCase> &info) { return std::string(info.param.name); });

// --- times ------------------------------------------------------------------------------

TEST(ScheduleDecoding, timestampIsUtcWhateverTheTimeZone)
{
    // TZ is set to a zone with a non-whole-hour offset before the manager is built, so any use of
    // local time would shift the result by five and a half hours.
    qputenv("TZ", "Asia/Kolkata");
    KVFlightDataManager manager(QStringLiteral("/nonexistent/kvlookup.db"));
    EXPECT_EQ(manager.formattedTimestampWithValue(1367417109.0), QStringLiteral("2013-05-01 14:05:09 UTC"));
    // A fraction of a second is truncated, not rounded: .9 still gives the same second.
    EXPECT_EQ(manager.formattedTimestampWithValue(1367417109.9), QStringLiteral("2013-05-01 14:05:09 UTC"));
    EXPECT_EQ(manager.formattedTimestampWithValue(0.0), QStringLiteral("1970-01-01 00:00:00 UTC"));
    // NaN and infinity give an empty string rather than a date.
    EXPECT_EQ(manager.formattedTimestampWithValue(std::nan("")), QStringLiteral(""));
    EXPECT_EQ(manager.formattedTimestampWithValue(INFINITY), QStringLiteral(""));
}

// --- schedule records -------------------------------------------------------------------

QVariantList scheduleRecord()
{
    // Starts with 84 empty strings, the length parseOAGData needs, so every field not set below
    // reads as empty text; each index is a field position.
    QVariantList record;
    for (int i = 0; i < 84; ++i)
        record.append(QStringLiteral(""));
    record[0] = "BA";
    record[1] = "117";
    record[2] = "AA";
    record[3] = "6135";
    record[4] = "not read";
    record[6] = "LHR";
    record[7] = "London";
    record[8] = "GB";
    record[9] = "JFK";
    record[10] = "New York";
    record[11] = "US";
    record[12] = "0825";
    record[13] = "1105";
    record[14] = "";
    record[15] = "740";
    record[16] = "1234567";
    record[17] = "0";
    record[22] = "777";
    record[23] = "77W";
    record[24] = "J";
    record[25] = "297";
    record[26] = "12000";
    record[27] = "F";
    record[28] = "J";
    record[29] = "Y";
    record[37] = "LLPP";
    // The routing is cut into airport codes, LHR then JFK, which the database resolves into
    // full_routing_formatted.
    record[42] = "LHRJFK";
    record[44] = "3459";
    // Elements 82 and 83 are the departure and arrival terminal indicators.
    record[82] = "5";
    record[83] = "8";
    return record;
}

// A record whose coded elements give no text: every formatted key is then absent.
QVariantMap parseOAGDataWithout(const KVFlightDataManager &manager)
{
    QVariantList record = scheduleRecord();
    // Each change below makes one formatter give no text: a five-digit and a one-digit time,
    // arrival day "0", empty elapsed time and days, the unknown service "Z", passenger classes I,
    // O and empty, the lone freight "L", and a routing shorter than one airport code.
    record[12] = "93000";
    record[13] = "1";
    record[14] = "0";
    record[15] = "";
    record[16] = "";
    record[24] = "Z";
    record[27] = "I";
    record[28] = "O";
    record[29] = "";
    record[37] = "L";
    record[42] = "LH";
    // A record that fails to parse becomes an empty map, so the checks below fail on missing keys
    // instead of dereferencing nullopt.
    return manager.parseOAGData(record).value_or(QVariantMap{});
}

TEST(ScheduleDecoding, aRecordOf83ElementsGivesNothing)
{
    KVFlightDataManager manager(QStringLiteral("/nonexistent/kvlookup.db"));
    QVariantList record = scheduleRecord();
    record.removeLast();
    // One element short of 84 gives nullopt, as does an empty list.
    EXPECT_EQ(manager.parseOAGData(record), std::nullopt);
    EXPECT_EQ(manager.parseOAGData({}), std::nullopt);
}

TEST(ScheduleDecoding, aRecordGivesEveryKeyWhoseFormatterYieldsText)
{
    // Airport and carrier names are looked up, so this test opens the reference database instead
    // of the missing path.
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    QVariantList record = scheduleRecord();
    // Duplicate pairs start at element 52: pair n has its carrier at 50 + 2n and its flight number
    // at 51 + 2n, so these rows fill pairs 1 to 5, and pairs 6 to 15 stay empty.
    record[52] = "XY";
    record[53] = "900";
    record[54] = "BA";
    record[55] = ""; // pair without a flight number: skipped
    record[56] = "ZZ";
    record[57] = "42"; // carrier the database does not know
    record[58] = QVariant(); // a null element reads as the empty text
    record[59] = "1";
    record[60] = "BA";
    record[61] = QVariant(1234); // a number reads as its plain text

    const auto parsed = manager.parseOAGData(record);
    ASSERT_TRUE(parsed);
    const QVariantMap &d = *parsed;

    // Raw elements come back as strings under their keys, and each formatted key holds its
    // formatter's text; for example, elapsed time "740" becomes "07:40" and arrival day "" becomes
    // "Same day".
    const QList<std::pair<const char *, QString>> expected = {
        {"carrier_code", "BA"},
        {"flightno", "117"},
        {"carrier_code_2", "AA"},
        {"flightno_2", "6135"},
        {"departure_airport", "LHR"},
        {"departure_city", "London"},
        {"departure_country", "GB"},
        {"arrival_airport", "JFK"},
        {"arrival_city", "New York"},
        {"arrival_country", "US"},
        {"departure_time", "0825"},
        {"departure_time_formatted", "08:25"},
        {"arrival_time", "1105"},
        {"arrival_time_formatted", "11:05"},
        {"arrival_day", ""},
        {"arrival_day_formatted", "Same day"},
        {"elapsed_journey_time", "740"},
        {"elapsed_journey_time_formatted", "07:40"},
        {"days_of_operation", "1234567"},
        {"days_of_operation_formatted", "Mon, Tue, Wed, Thu, Fri, Sat, Sun"},
        {"num_stops", "0"},
        {"general_aircraft_code", "777"},
        {"specific_aircraft_code", "77W"},
        {"service_type_code", "J"},
        {"service_type_code_formatted", "Normal passenger service"},
        {"num_seats", "297"},
        {"freight_capacity", "12000"},
        {"passenger_class_1", "F"},
        {"passenger_class_2", "J"},
        {"passenger_class_3", "Y"},
        {"passenger_class_10", ""},
        {"passenger_classes_formatted", "First Class, Business Class Premium, Economy/Coach"},
        {"freight_classes", "LLPP"},
        {"freight_classes_formatted", "Unit Load Devices (Containers), Pallets"},
        {"restriction", ""},
        {"full_routing", "LHRJFK"},
        {"distance", "3459"},
        {"duplicate", ""},
        {"duplicate_carrier_1", "XY"},
        {"duplicate_flight_1", "900"},
        {"duplicate_carrier_3", "ZZ"},
        {"duplicate_flight_4", "1"},
        {"duplicate_carrier_4", ""},
        {"duplicate_flight_5", "1234"},
        {"duplicate_carrier_15", ""},
        {"duplicate_flight_15", ""},
        {"departure_terminal_indicator", "5"},
        {"arrival_terminal_indicator", "8"},
    };
    // ASSERT stops at the first absent key, and the streamed key names the row that failed.
    for (const auto &[key, value] : expected) {
        ASSERT_TRUE(d.contains(QString::fromLatin1(key))) << key;
        EXPECT_EQ(d.value(QString::fromLatin1(key)).toString(), value) << key;
    }

    EXPECT_EQ(d.value("full_routing_formatted").toStringList(),
              (QStringList{"London Heathrow Airport, London, United Kingdom",
                           "John F Kennedy International Airport, New York, United States"}));
    // Only pairs with both carrier and flight text are listed. Pair 2 lacks a flight, and pair 4's
    // null carrier reads as empty, so both are dropped. Each entry joins carrier and flight with
    // the carrier's name from the database, or "Unknown" for ZZ, which the database lacks.
    EXPECT_EQ(d.value("shared_designator").toStringList(),
              (QStringList{"XY900 Second Holder", "ZZ42 Unknown", "BA1234 British Airways"}));

    // Keys whose formatter gives no text are absent; elements 4, 5 and 18 to 21 are not read.
    const auto noFormatterText = parseOAGDataWithout(manager);
    for (const char *key : {"departure_time_formatted", "arrival_day_formatted",
                            "days_of_operation_formatted", "service_type_code_formatted",
                            "passenger_classes_formatted", "freight_classes_formatted",
                            "full_routing_formatted", "elapsed_journey_time_formatted",
                            "arrival_time_formatted"})
        EXPECT_FALSE(noFormatterText.contains(QString::fromLatin1(key))) << key;
    // With every pair empty, shared_designator is still present, as an empty list, which is why it
    // counts as one key below.
    EXPECT_EQ(noFormatterText.value("shared_designator").toStringList(), QStringList{});
    // 27 fixed keys + 10 classes + 17 + 30 duplicates + 2 terminals + the shared designators.
    EXPECT_EQ(noFormatterText.size(), 21 + 10 + 15 + 30 + 2 + 1);
    // 21 + 10 + 15 + 30 + 2 + 1 = 79 keys without formatter text; the full record adds exactly the
    // nine formatted keys listed above, 88 in all.
    EXPECT_EQ(d.size(), 21 + 10 + 15 + 30 + 2 + 1 + 9);
}

TEST(ScheduleDecoding, fifteenFullPairsGiveFifteenSharedDesignators)
{
    ReferenceFixture fixture;
    ASSERT_TRUE(fixture.isValid());
    KVFlightDataManager manager(fixture.path());

    QVariantList record = scheduleRecord();
    // n from 1 to 15 fills elements 52 to 81 with carrier BA and flight numbers 101 to 115.
    for (int n = 1; n <= 15; ++n) {
        record[50 + 2 * n] = "BA";
        record[51 + 2 * n] = QString::number(100 + n);
    }
    const auto parsed = manager.parseOAGData(record);
    ASSERT_TRUE(parsed);
    const QStringList shared = parsed->value("shared_designator").toStringList();
    ASSERT_EQ(shared.size(), 15);
    // Designators keep the pair order, so the first pair comes first.
    EXPECT_EQ(shared.first(), "BA101 British Airways");
    EXPECT_EQ(shared.last(), "BA115 British Airways");
    // Elements past 83 are not read.
    record.append("extra");
    // Appending an 85th element leaves the parsed map equal, so longer records are accepted and
    // their extra elements ignored.
    EXPECT_EQ(manager.parseOAGData(record), parsed);
}

} // namespace
