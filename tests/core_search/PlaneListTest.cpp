// The plane list rules: which positions lie inside the map's bounds, the header sort of every
// column, the cell texts and the older search's prefix matching.
#include "core/model/QUILPlane.h"
#include "core/search/KVPlaneList.h"
#include "core/search/KVPlaneListSearch.h"
#include "core/search/KVSearchIndex.h"
#include "core/search/QUILGridColumn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Field = QUILGridColumn::Field;
using platform::GeoBounds;
using PlanePtr = std::shared_ptr<QUILPlane>;

// A quiet NaN and an infinity, used to build non-finite bounds, positions and altitudes.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Makes a plane at a position. Only a null registration falls back to the hex code; an empty one
// is kept.
PlanePtr planeAt(const QString &hex, double lat, double lon, const QString &reg = QString())
{
    FeedRow row;
    row.adsHex = hex;
    row.planeReg = reg.isNull() ? hex : reg;
    row.lat = lat;
    row.lon = lon;
    return QUILPlane::create(row);
}

// Collects hex codes in list order, so ordering and filtering results can be compared as plain
// lists.
QStringList hexes(const std::vector<PlanePtr> &planes)
{
    QStringList out;
    for (const auto &p : planes)
        out << p->adsHex();
    return out;
}

// The bounds are given as north, south, east, west, as the case names show. A single point with
// equal edges is still usable; NaN or infinity on any edge, or a south edge above the north edge,
// is not.
TEST(PlaneListBounds, UsableOnlyWithFourFiniteEdgesInOrder)
{
    const struct {
        const char *name;
        std::optional<GeoBounds> bounds;
        bool usable;
    } cases[] = {
        {"ordinary", GeoBounds{52, 50, 1, -1}, true},
        {"a point", GeoBounds{50, 50, 1, 1}, true},
        {"absent", std::nullopt, false},
        {"nan north", GeoBounds{kNaN, 50, 1, -1}, false},
        {"nan west", GeoBounds{52, 50, 1, kNaN}, false},
        {"infinite east", GeoBounds{52, 50, kInf, -1}, false},
        {"infinite south", GeoBounds{52, -kInf, 1, -1}, false},
        {"south above north", GeoBounds{50, 52, 1, -1}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KVPlaneList::boundsAreUsable(c.bounds), c.usable) << c.name;
}

// Edges are inclusive. When west is above east, as with 170 and -170, the box crosses the
// antimeridian: it holds 175, -175, 180 and -180 but not 0 or 169.9. An east edge of 190 reaches
// 10 degrees past 180, so -175 (5 past) is inside and -169 (11 past) is not; a west edge of -190
// takes in 175 the same way. A box of 360 degrees or more holds every longitude, and a NaN
// position is never inside.
TEST(PlaneListBounds, ContainmentWithEdgesIncludedAndAcrossTheAntimeridian)
{
    const struct {
        const char *name;
        GeoBounds bounds;
        double lat, lon;
        bool inside;
    } cases[] = {
        {"inside", {52, 50, 1, -1}, 51, 0, true},
        {"north edge", {52, 50, 1, -1}, 52, 0, true},
        {"south edge", {52, 50, 1, -1}, 50, 0, true},
        {"east edge", {52, 50, 1, -1}, 51, 1, true},
        {"west edge", {52, 50, 1, -1}, 51, -1, true},
        {"north of it", {52, 50, 1, -1}, 52.01, 0, false},
        {"east of it", {52, 50, 1, -1}, 51, 1.01, false},
        {"west of it", {52, 50, 1, -1}, 51, -1.01, false},
        {"other side of the world", {52, 50, 1, -1}, 51, 180, false},
        {"crossing: west part", {10, -10, -170, 170}, 0, 175, true},
        {"crossing: east part", {10, -10, -170, 170}, 0, -175, true},
        {"crossing: on 180", {10, -10, -170, 170}, 0, 180, true},
        {"crossing: on -180", {10, -10, -170, 170}, 0, -180, true},
        {"crossing: west edge", {10, -10, -170, 170}, 0, 170, true},
        {"crossing: east edge", {10, -10, -170, 170}, 0, -170, true},
        {"crossing: Greenwich", {10, -10, -170, 170}, 0, 0, false},
        {"crossing: just outside", {10, -10, -170, 170}, 0, 169.9, false},
        {"unwrapped east edge past 180", {10, -10, 190, 170}, 0, -175, true},
        {"unwrapped east edge: outside", {10, -10, 190, 170}, 0, -169, false},
        {"unwrapped west edge past -180", {10, -10, -170, -190}, 0, 175, true},
        {"whole world", {90, -90, 180, -180}, 0, 123, true},
        {"more than the world", {90, -90, 200, -200}, 0, -179, true},
        {"position not a number", {52, 50, 1, -1}, kNaN, 0, false},
        {"longitude not a number", {52, 50, 1, -1}, 51, kNaN, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KVPlaneList::boundsContain(c.bounds, c.lat, c.lon), c.inside) << c.name;
}

// A lies inside and C sits on the south and west edges; B is too far south and D too far east.
// Both nearby and all drop the null entry, and unusable bounds give nothing rather than
// everything.
TEST(PlaneListBounds, NearbyKeepsTheListOrderAndNeedsUsableBounds)
{
    const QList<PlanePtr> planes = {planeAt("A", 51, 0), planeAt("B", 40, 0), planeAt("C", 50, -1),
                                    planeAt("D", 51, 2), nullptr};
    EXPECT_EQ(hexes(KVPlaneList::nearby(planes, GeoBounds{52, 50, 1, -1})), (QStringList{"A", "C"}));
    EXPECT_TRUE(KVPlaneList::nearby(planes, std::nullopt).empty());
    EXPECT_TRUE(KVPlaneList::nearby(planes, GeoBounds{52, 50, kNaN, -1}).empty());
    EXPECT_EQ(hexes(KVPlaneList::all(planes)), (QStringList{"A", "B", "C", "D"}));
}

// Five aircraft whose value in the sorted column is, in list order, 10, 9, -1, 9, 100 for a
// number and "b", "B", "a", "B", "Z" for a text: numbers by value (not "10" < "9"), texts by
// their characters (capitals first), equal values in their earlier order both ways.
void setField(FeedRow &row, Field field, double number, const QString &text)
{
    // Stores the number for numeric columns and the text for the rest, into the one field the
    // sorted column reads.
    switch (field) {
    case Field::AdsHex: row.adsHex = text; break;
    case Field::PlaneReg: row.planeReg = text; break;
    case Field::PlaneFlightNo: row.planeFlightNo = text; break;
    case Field::Lat: row.lat = number; break;
    case Field::Lon: row.lon = number; break;
    case Field::Altitude: row.altitude = number; break;
    case Field::Heading: row.heading = number; break;
    case Field::Speed: row.speed = number; break;
    case Field::PlaneType: row.planeType = text; break;
    case Field::PlaneRoute: row.planeRoute = text; break;
    case Field::Squawk: row.squawk = text; break;
    case Field::PlaneActualFlightNo: row.planeActualFlightNo = text; break;
    }
}

// Each of the twelve columns is sorted both ways. For the numbers 10, 9, -1, 9, 100 on P to T,
// ascending gives R(-1), Q(9), S(9), P(10), T(100), which is "RQSPT"; descending gives "TPQSR",
// with Q still ahead of S. For the texts "b", "B", "a", "B", "Z", capitals come first: Q, S, T, R,
// P, which is "QSTRP", and descending "PRTQS".
TEST(PlaneListSort, EveryColumnBothWaysWithEqualValuesKeepingTheirOrder)
{
    const double numbers[] = {10, 9, -1, 9, 100};
    const char *texts[] = {"b", "B", "a", "B", "Z"};
    const char *names[] = {"P", "Q", "R", "S", "T"}; // list order
    for (const QUILGridColumn &column : QUILGridColumn::populateColumns()) {
        const Field field = column.referenceObject();
        // Names the column in any failure from this iteration.
        SCOPED_TRACE(QUILGridColumn::propertyName(field).toStdString());
        std::vector<PlanePtr> planes;
        for (int i = 0; i < 5; ++i) {
            FeedRow row;
            row.adsHex = QString::fromLatin1(names[i]);
            row.planeRoute = QString::fromLatin1(names[i]); // who is who when the hex code is sorted
            // Sorting by route overwrites the route, so the registration carries each plane's
            // identity instead.
            if (field == Field::PlaneRoute)
                row.planeReg = QString::fromLatin1(names[i]);
            setField(row, field, numbers[i], QString::fromLatin1(texts[i]));
            planes.push_back(QUILPlane::create(row));
        }
        // Reads back the identity letters in sorted order, from whichever field the column did not
        // overwrite.
        auto who = [field](const std::vector<PlanePtr> &list) {
            QString out;
            for (const auto &p : list)
                out += field == Field::PlaneRoute ? p->planeReg() : p->planeRoute();
            return out;
        };
        // Picks which pair of expected orders applies.
        const bool numeric = QUILGridColumn::isNumeric(field);
        // Copying afresh for each direction means both sorts start from list order, so equal
        // values are checked against their original order each time.
        std::vector<PlanePtr> sorted = planes;
        KVPlaneList::sortBy(sorted, field, true);
        EXPECT_EQ(who(sorted), numeric ? "RQSPT" : "QSTRP");
        sorted = planes;
        KVPlaneList::sortBy(sorted, field, false);
        EXPECT_EQ(who(sorted), numeric ? "TPQSR" : "PRTQS");
    }
}

// With altitudes 5, NaN and 1 on A, B and C, ascending gives C, A, B and descending gives B, A, C.
// The second sort starts from the first sort's result.
TEST(PlaneListSort, ValuesThatAreNotNumbersGoLastAscendingAndFirstDescending)
{
    std::vector<PlanePtr> planes = {planeAt("A", 0, 0), planeAt("B", 0, 0), planeAt("C", 0, 0)};
    planes[0]->setAltitude(5);
    planes[1]->setAltitude(kNaN);
    planes[2]->setAltitude(1);
    KVPlaneList::sortBy(planes, Field::Altitude, true);
    EXPECT_EQ(hexes(planes), (QStringList{"C", "A", "B"}));
    KVPlaneList::sortBy(planes, Field::Altitude, false);
    EXPECT_EQ(hexes(planes), (QStringList{"B", "A", "C"}));
}

// The third argument of displayText selects units: 0 keeps feet and knots, and 1 converts, as in
// 35000 ft × 0.3048 = 10668 m and 450 kn × 1.852 = 833.4 km/h, shown as 833. Other fields read the
// same either way, and coordinates have no trailing zeros.
TEST(GridColumns, TwelveColumnsInOrderAndTheirCellTexts)
{
    const auto columns = QUILGridColumn::populateColumns();
    QStringList titles;
    for (const auto &c : columns)
        titles << c.columnTitle();
    EXPECT_EQ(titles, (QStringList{"ADSHEX", "Reg", "Callsign", "Lat", "Lon", "Altitude", "Heading", "Speed", "Type",
                                   "Route", "Squawk", "Flight No"}));

    FeedRow row;
    row.adsHex = "400A0B";
    row.planeReg = "G-EUPT";
    row.planeFlightNo = "BAW123A";
    row.planeActualFlightNo = "BA123";
    row.planeType = "A320";
    row.planeRoute = "LHR-JFK";
    row.squawk = "7000";
    row.lat = 51.5;
    row.lon = -0.25;
    row.altitude = 35000;
    row.heading = 271;
    row.speed = 450;
    const struct {
        Field field;
        const char *feetAndKnots;
        const char *metric;
    } cases[] = {
        {Field::AdsHex, "400A0B", "400A0B"},   {Field::PlaneReg, "G-EUPT", "G-EUPT"},
        {Field::PlaneFlightNo, "BAW123A", "BAW123A"}, {Field::Lat, "51.5", "51.5"},
        {Field::Lon, "-0.25", "-0.25"},        {Field::Altitude, "35000", "10668"},
        {Field::Heading, "271", "271"},        {Field::Speed, "450", "833"},
        {Field::PlaneType, "A320", "A320"},    {Field::PlaneRoute, "LHR-JFK", "LHR-JFK"},
        {Field::Squawk, "7000", "7000"},       {Field::PlaneActualFlightNo, "BA123", "BA123"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QUILGridColumn::propertyName(c.field).toStdString());
        EXPECT_EQ(QUILGridColumn::displayText(row, c.field, 0), c.feetAndKnots);
        EXPECT_EQ(QUILGridColumn::displayText(row, c.field, 1), c.metric);
    }
}

TEST(OlderSearchMatching, PrefixOfRegistrationFlightNumberOrCallsignInListOrderEachOnce)
{
    auto make = [](const char *hex, const QString &reg, const QString &flightNo, const QString &callsign) {
        FeedRow row;
        row.adsHex = QString::fromLatin1(hex);
        row.planeReg = reg;
        row.planeActualFlightNo = flightNo;
        row.planeFlightNo = callsign;
        return QUILPlane::create(row);
    };
    // Matching looks only at the start of the registration, flight number or callsign, ignoring
    // case and diacritics. "ba" finds BA-ONE, BA123, BAW9, BAE and BÄR-1, but not G-ABBA, which
    // holds BA later, nor "B", which is shorter than the text. A1 matches on all three fields and
    // appears once, and empty text finds nothing.
    const std::vector<PlanePtr> list = {
        make("R1", "BA-ONE", "", ""),              // registration
        make("F1", "G-EUPT", "BA123", "SHT1"),     // flight number
        make("C1", "G-XLEA", "", "BAW9"),          // callsign
        make("A1", "BAE", "BA1", "BAW1"),          // all three: listed once
        make("N1", "D-AIMA", "LH400", "DLH400"),   // none
        make("S1", "B", "", ""),                   // shorter than the text
        make("M1", "G-ABBA", "", ""),              // contains it, not at the start
        make("D1", QString::fromUtf8("BÄR-1"), "", ""), // diacritics ignored
    };
    const KVPlaneListSearch search(list);
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"ba", {"R1", "F1", "C1", "A1", "D1"}},
        {"BA1", {"F1", "A1"}},
        {"baw", {"C1", "A1"}},
        {"bä", {"R1", "F1", "C1", "A1", "D1"}},
        {"BAR", {"D1"}},
        {"g-", {"F1", "C1", "M1"}},
        {"zzz", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hexes(search.filter(QString::fromUtf8(c.text))), c.expected) << c.text;
}

// Keys are read when KVPlaneListSearch is built. After the plane is renamed, it is still found
// under its old registration and not under the new one.
TEST(OlderSearchMatching, KeysAreThoseOfWhenTheListWasMade)
{
    FeedRow row;
    row.adsHex = "X1";
    row.planeReg = "G-OLD";
    const PlanePtr plane = QUILPlane::create(row);
    const KVPlaneListSearch search({plane});
    plane->setPlaneReg("G-NEW");
    EXPECT_EQ(hexes(search.filter("G-OLD")), QStringList{"X1"});
    EXPECT_TRUE(search.filter("G-NEW").empty());
}

// foldKey must give the same key as KVSearchIndex::fold for mixed case, umlauts, ß, Å, digits and
// empty text, so both searches match in the same way.
TEST(OlderSearchMatching, QuickFoldAgreesWithTheFullFold)
{
    for (const char *text : {"ba123", "G-euPT", "zürich", "straße", "ÅLAND", "n12345", ""})
        EXPECT_EQ(KVPlaneListSearch::foldKey(QString::fromUtf8(text)), KVSearchIndex::fold(QString::fromUtf8(text)))
            << text;
}

} // namespace
