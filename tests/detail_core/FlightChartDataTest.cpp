/*
 * Checks how KVPlaneFlightChartData turns a flight's metadata into chart points. chartPoints reads
 * the "graph" object and keeps each member that is itself an object as a point, in key order,
 * converting altitude and speed by the measure setting. valueOf reads one value back from a point
 * and gives NaN where the stored value is not a number. The axis titles follow the same setting,
 * and the series keys are fixed.
 */
#include "core/detail/KVPlaneFlightChartData.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QVariantMap metadataOf(const char *json)
{
    // Text that is not a JSON object gives an empty map, which chartPoints sees as metadata
    // without a graph.
    return QJsonDocument::fromJson(QByteArray(json)).object().toVariantMap();
}

QList<double> column(const QVariantList &points, const QString &key)
{
    QList<double> out;
    // One value per point, read through valueOf, so a value that is missing or not a number shows
    // up as NaN rather than being dropped.
    for (const QVariant &p : points)
        out.append(KVPlaneFlightChartData::valueOf(p, key));
    return out;
}

TEST(FlightChartDataTest, KeysAreOrderedAsTextsNotAsNumbers)
{
    // QVariantMap keeps its keys sorted as strings, so "1", "10", "2" come out in that order even
    // though 10 is the largest number.
    const auto points = KVPlaneFlightChartData::chartPoints(
        metadataOf(R"({"graph": {"2": {"prikey": 2, "altitude": 200, "speed": 20},
                                 "10": {"prikey": 10, "altitude": 1000, "speed": 100},
                                 "1": {"prikey": 1, "altitude": 100, "speed": 10}}})"),
        0);
    ASSERT_TRUE(points);
    QList<double> keys;
    for (const QVariant &p : *points)
        keys.append(p.toMap().value("prikey").toDouble());
    EXPECT_EQ(keys, (QList<double>{1, 10, 2}));
}

struct UnitCase
{
    const char *name;
    // 0 is imperial (feet, MPH); both 1 and 2 give the metric values below.
    int measureType;
    double altitude;
    double speed;
};

class FlightChartUnitsTest : public ::testing::TestWithParam<UnitCase>
{
};

// 10,000 ft and 100 kt in each unit setting.
TEST_P(FlightChartUnitsTest, ConvertsByTheMeasureSetting)
{
    // 10,000 ft × 0.3048 = 3,048 m. 100 kt × 1.852 = 185.2 km/h, and 100 kt × 1.15077945 =
    // 115.077945 MPH. Imperial altitude stays in feet.
    const UnitCase c = GetParam();
    const auto points = KVPlaneFlightChartData::chartPoints(
        metadataOf(R"({"graph": {"a": {"prikey": 7, "altitude": 10000, "speed": 100, "extra": "kept"}}})"),
        c.measureType);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 1);
    EXPECT_NEAR(KVPlaneFlightChartData::valueOf(points->first(), "altitude"), c.altitude, 1e-9);
    EXPECT_NEAR(KVPlaneFlightChartData::valueOf(points->first(), "speed"), c.speed, 1e-9);
    // Keys other than altitude and speed are carried into the point unchanged.
    EXPECT_EQ(points->first().toMap().value("extra").toString(), "kept");
}

INSTANTIATE_TEST_SUITE_P(Units, FlightChartUnitsTest,
                         ::testing::Values(UnitCase{"imperial", 0, 10000, 115.077945},
                                           UnitCase{"metric", 1, 3048, 185.2},
                                           UnitCase{"metricOtherValue", 2, 3048, 185.2}),
                         [](const auto &info) { return std::string(info.param.name); });

// Values that are not numbers are never read as 0: the chart leaves them out.
TEST(FlightChartDataTest, ValuesThatAreNotNumbersAreNotZero)
{
    // The text "35000", a null speed, a missing altitude and true are not numbers, so each reads
    // as NaN and is never coerced to a value. Points 1, 2, 5 and 6 remain, at indexes 0 to 3.
    const auto points = KVPlaneFlightChartData::chartPoints(
        metadataOf(R"({"graph": {"1": {"prikey": 1, "altitude": "35000", "speed": 400},
                                 "2": {"prikey": 2, "speed": null},
                                 "3": "not a point",
                                 "4": [1, 2],
                                 "5": {"prikey": 5, "altitude": true, "speed": 410},
                                 "6": {"prikey": 6, "altitude": 36000, "speed": 420}}})"),
        0);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 4); // the text and the list are no points
    const QList<double> altitude = column(*points, "altitude");
    const QList<double> speed = column(*points, "speed");
    EXPECT_TRUE(std::isnan(altitude[0]));
    EXPECT_TRUE(std::isnan(altitude[1]));
    EXPECT_TRUE(std::isnan(speed[1]));
    EXPECT_TRUE(std::isnan(altitude[2]));
    EXPECT_DOUBLE_EQ(altitude[3], 36000);
    // A numeric speed in knots is still converted even though the same point's altitude is
    // unusable.
    EXPECT_NEAR(speed[0], 400 * KVPlaneFlightChartData::kKnotsToMph, 1e-9);
}

TEST(FlightChartDataTest, AGraphThatIsNotAnObjectGivesNoPoints)
{
    // With no graph, a null graph, or a graph that is a list or a text, chartPoints gives no list
    // at all.
    for (const char *json : {R"({})", R"({"graph": null})", R"({"graph": [1, 2]})", R"({"graph": "x"})"})
        EXPECT_FALSE(KVPlaneFlightChartData::chartPoints(metadataOf(json), 0)) << json;
    // An empty graph object is different: it gives a list that exists but has no points.
    const auto empty = KVPlaneFlightChartData::chartPoints(metadataOf(R"({"graph": {}})"), 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(FlightChartDataTest, TitlesFollowTheUnits)
{
    EXPECT_EQ(KVPlaneFlightChartData::altitudeTitle(0), "Altitude (ft)");
    EXPECT_EQ(KVPlaneFlightChartData::speedTitle(0), "Speed (MPH)");
    EXPECT_EQ(KVPlaneFlightChartData::altitudeTitle(1), "Altitude (m)");
    EXPECT_EQ(KVPlaneFlightChartData::speedTitle(1), "Speed (km/h)");
    // Altitude comes first, then Speed, whatever the measure setting.
    EXPECT_EQ(KVPlaneFlightChartData::seriesKeys(), (QStringList{"Altitude", "Speed"}));
}

} // namespace
