/*
 * Checks the static helpers that turn a feed row and an alert area into the texts a plane-alert
 * request carries: which identifier value a row yields, the type code sent for each identifier
 * kind, and the four bound texts of an area.
 */
#include "core/detail/KVPlaneAlertRequest.h"

#include <gtest/gtest.h>

namespace {

using Id = KVPlaneAlertRequest::Identifier;

// Registration and hex default to fixed values, so each case changes only the fields it is about.
FeedRow row(const char *callsign, const char *flightNo, const char *reg = "G-EUUA", const char *hex = "4CA7B3")
{
    FeedRow r;
    r.planeFlightNo = callsign;
    r.planeActualFlightNo = flightNo;
    r.planeReg = reg;
    r.adsHex = hex;
    return r;
}

TEST(PlaneAlertRequest, IdentifierValues)
{
    struct Case {
        Id id;
        FeedRow row;
        int displayType;
        std::optional<QString> expected;
    };
    // Flight gives the actual flight number unless display type 2 asks for callsign labels or that
    // number is as short as "BA", and then gives the callsign. An empty registration, or an empty
    // callsign and flight number, gives no value at all rather than an empty text.
    for (const Case &c : {Case{Id::Flight, row("BAW12", "BA12"), 0, "BA12"},
                          Case{Id::Flight, row("BAW12", "BA12"), 2, "BAW12"},   // callsign labels
                          Case{Id::Flight, row("BAW12", "BA"), 0, "BAW12"},     // short flight number
                          Case{Id::Flight, row("", ""), 0, std::nullopt},
                          Case{Id::Registration, row("BAW12", "BA12"), 0, "G-EUUA"},
                          Case{Id::Registration, row("BAW12", "BA12", ""), 0, std::nullopt},
                          Case{Id::Hex, row("BAW12", "BA12"), 0, "4CA7B3"}})
        EXPECT_EQ(KVPlaneAlertRequest::valueFor(c.id, c.row, c.displayType), c.expected);
    EXPECT_EQ(KVPlaneAlertRequest::typeFor(Id::Registration), "0");
    EXPECT_EQ(KVPlaneAlertRequest::typeFor(Id::Flight), "1");
    EXPECT_EQ(KVPlaneAlertRequest::typeFor(Id::Hex), "2");
}

TEST(PlaneAlertRequest, AreaTextsInTheServiceOrder)
{
    // Anywhere has no real box: both the latitude pair and the longitude pair are 180 and -180.
    EXPECT_EQ(KVPlaneAlertRequest::boundTexts(APNSAlertArea::anywhere()),
              (QStringList{"180.000000", "-180.000000", "180.000000", "-180.000000"}));
    const auto box = KVAlertRules::areaOfRegion({{51.5, -0.5}, {2, 4}});
    ASSERT_TRUE(box);
    // Centre 51.5, -0.5 with spans 2 and 4 puts latitude at 52.5 and 50.5 (±1) and longitude at
    // 1.5 and -2.5 (±2). Each is printed with six decimals, in north, south, east, west order.
    EXPECT_EQ(KVPlaneAlertRequest::boundTexts(*box), (QStringList{"52.500000", "50.500000", "1.500000", "-2.500000"}));
}

} // namespace
