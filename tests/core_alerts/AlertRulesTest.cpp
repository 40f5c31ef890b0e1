/*
 * Checks how entries of an alerts reply become AlertObject values and the texts shown for them,
 * and the KVAlertRules helpers used when an alert is edited. listFromReply walks the reply's
 * "alerts" array in order, keeps each entry whose alert id can be read, and reports through
 * optional out-pointers how many were skipped and how many were kept with fields that could not be
 * read. detailText joins a kind, taken from the type code, with " - location specific" when the
 * bounds name a real area. The rule helpers map free-text segments to type codes, trim, upper-case
 * and check typed values, and convert a map region into an alert area and back.
 */
#include "core/alerts/AlertObject.h"
#include "core/alerts/KVAlertRules.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Builds an alert with id "7" and value "7700", taking the type and the four bounds as text in the
// order maxlat, maxlon, minlat, minlon, so each case varies only the kind and the area.
AlertObject alert(const char *type, const char *maxlat, const char *maxlon, const char *minlat, const char *minlon)
{
    return {QStringLiteral("7"), QString::fromLatin1(type), QStringLiteral("7700"), QString::fromLatin1(maxlat),
            QString::fromLatin1(maxlon), QString::fromLatin1(minlat), QString::fromLatin1(minlon)};
}

} // namespace

// Every entry with an alert id is kept, so that an alert still sending pushes can be seen and
// deleted; what cannot be read is left empty and shown as the list's default texts.
TEST(AlertObjectTest, ListReplyKeepsOrderAndEveryEntryWithAnAlertId)
{
    // Twelve entries: six have no usable id (an empty string, null, an array, a missing key, or no
    // alert object at all) and are dropped, while an id given as a JSON number, as for "5", is
    // kept as its text.
    const QByteArray body = R"({"alerts":[
        {"alert":{"alertid":"1","alerttype":"3","alertvalue":"7700","maxlat":"180.000000","maxlon":"180.000000","minlat":"-180.000000","minlon":"-180.000000"}},
        {"alert":{"alertid":"2","alerttype":"x","alertvalue":"G-ABCD","maxlat":"1","maxlon":"1","minlat":"0","minlon":"0"}},
        {"alert":{"alertid":"","alerttype":"0","alertvalue":"G-ABCD","maxlat":"1","maxlon":"1","minlat":"0","minlon":"0"}},
        {"alert":{"alertid":"4","alerttype":"0","alertvalue":["G"],"maxlat":"1","maxlon":"1","minlat":"0","minlon":"0"}},
        {"alert":"not an object"},
        17,
        {"alert":{"alertid":5,"alerttype":0,"alertvalue":"G-EFGH","maxlat":51.6,"maxlon":0.2,"minlat":51.3,"minlon":-0.5}},
        {"alert":{"alertid":null,"alerttype":"3","alertvalue":"7600","maxlat":"1","maxlon":"1","minlat":"0","minlon":"0"}},
        {"alert":{"alertid":["8"],"alerttype":"3","alertvalue":"7600"}},
        {"alert":{"alerttype":"3","alertvalue":"7600"}},
        {"alert":{"alertid":"9","alerttype":null,"alertvalue":{"v":"BAW"},"maxlat":"north"}},
        {"alert":{"alertid":"10","alerttype":"1","alertvalue":"BAW1","maxlat":true,"maxlon":"1","minlat":"0","minlon":"0"}}
    ]})";
    // Both counters start at -1, so the checks below prove that listFromReply writes them.
    int skipped = -1;
    int incomplete = -1;
    const QList<AlertObject> list = AlertObject::listFromReply(QJsonDocument::fromJson(body), &skipped, &incomplete);
    QStringList ids;
    for (const AlertObject &a : list)
        ids << a.alertid;
    EXPECT_EQ(ids, QStringList({"1", "2", "4", "5", "9", "10"}));
    EXPECT_EQ(skipped, 6);
    // Four of the six kept entries have fields that could not be read; they are counted but still
    // listed.
    EXPECT_EQ(incomplete, 4);
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list[3].alertvalue, QStringLiteral("G-EFGH"));
    // A JSON number becomes text with 17 significant digits, so 51.6 reads back as
    // 51.600000000000001 rather than 51.6.
    EXPECT_EQ(list[3].maxlat, QStringLiteral("51.600000000000001"));

    // What each row shows: the value (or "N/A") and the kind, alone when the area cannot be read.
    const struct {
        const char *value;
        // Row 5 (id "10") has maxlat true, so its area cannot be read and the kind stands alone;
        // row 4 (id "9") has no kind either and shows nothing at all.
        const char *detail;
    } shown[] = {
        {"7700", "Squawk alert"},
        {"G-ABCD", " - location specific"}, // a type that is no code has no kind
        {"N/A", "Aircraft registration alert - location specific"},
        {"G-EFGH", "Aircraft registration alert - location specific"},
        {"N/A", ""},
        {"BAW1", "Flight number alert"},
    };
    // Rows are matched to the kept alerts by index, so the table follows the order of the ids
    // checked above.
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].valueText(), QString::fromLatin1(shown[i].value));
        EXPECT_EQ(list[i].detailText(), QString::fromLatin1(shown[i].detail));
    }
    // Entry "9" has a null alerttype, which gives type code -1, and no minlon key, which leaves
    // that field empty.
    EXPECT_EQ(list[4].typeCode(), -1);
    EXPECT_TRUE(list[4].minlon.isEmpty());

    // An empty array, a missing "alerts" key and an "alerts" value that is not an array all give
    // an empty list; the counters are optional and left out here.
    EXPECT_TRUE(AlertObject::listFromReply(QJsonDocument::fromJson(R"({"alerts":[]})")).isEmpty());
    EXPECT_TRUE(AlertObject::listFromReply(QJsonDocument::fromJson(R"({"other":1})")).isEmpty());
    EXPECT_TRUE(AlertObject::listFromReply(QJsonDocument::fromJson(R"({"alerts":"x"})")).isEmpty());
}

// A maxlat of 180 or a minlat of -180 on its own makes the alert count as anywhere, so no suffix
// is added; longitudes at ±180, as in the antimeridian cases, and a whole-world box at ±85
// latitude still count as an area, and a bound that is not a number gives the kind alone.
TEST(AlertObjectTest, DetailTextTellsAnywhereFromLocationSpecific)
{
    const struct {
        const char *name;
        AlertObject alert;
        const char *detail;
    } cases[] = {
        {"anywhere", alert("3", "180", "180", "-180", "-180"), "Squawk alert"},
        {"one anywhere bound", alert("0", "180", "0.2", "51.3", "-0.5"), "Aircraft registration alert"},
        {"anywhere south bound", alert("0", "51.6", "0.2", "-180", "-0.5"), "Aircraft registration alert"},
        {"area", alert("3", "51.6", "0.2", "51.3", "-0.5"), "Squawk alert - location specific"},
        {"east edge on the antimeridian", alert("3", "-12", "180", "-22", "170"), "Squawk alert - location specific"},
        {"across the antimeridian", alert("3", "-12", "189", "-22", "169"), "Squawk alert - location specific"},
        {"whole world", alert("3", "85", "180", "-85", "-180"), "Squawk alert - location specific"},
        {"bound not a number", alert("5", "north", "0.2", "51.3", "-0.5"), "Airline alert"},
        {"unknown type", alert("7", "180", "180", "-180", "-180"), ""},
        {"flight", alert("1", "180", "180", "-180", "-180"), "Flight number alert"},
        {"hex", alert("2", "180", "180", "-180", "-180"), "ADSHex code alert"},
        {"type", alert("4", "10", "10", "0", "0"), "Aircraft Type alert - location specific"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.alert.detailText(), QString::fromLatin1(c.detail));
    }
}

// Segments 0, 1 and 2 send 3, 4 and 5 and segment 3 sends 0; an index outside 0 to 3, such as -1
// or 4, falls back to 3, the same code as segment 0.
TEST(AlertRulesTest, FreeTextSegmentsSendTheirTypeCodes)
{
    const int expected[][2] = {{0, 3}, {1, 4}, {2, 5}, {3, 0}, {-1, 3}, {4, 3}};
    for (const auto &c : expected) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(KVAlertRules::freeTextTypeCode(c[0]), c[1]);
    }
}

TEST(AlertRulesTest, ValuesAreTrimmedUpperCasedAndChecked)
{
    const struct {
        const char *typed;
        int type;
        const char *value;
        bool ok;
    } cases[] = {
        {"  g-abcd ", 0, "G-ABCD", true},
        {"7700", 3, "7700", true},
        {"7", 3, "7", true},
        {"7800", 3, "7800", false},
        {"77001", 3, "77001", false},
        {"77a", 3, "77A", false},
        {"   ", 0, "", false},
        {"", 4, "", false},
        {"b74", 4, "B74", true},
        {"baw", 5, "BAW", true},
        {"0123456789ABCDEF0123456789ABCDEF", 5, "0123456789ABCDEF0123456789ABCDEF", true},
        {"0123456789ABCDEF0123456789ABCDEFX", 5, "0123456789ABCDEF0123456789ABCDEFX", false},
    };
    // The value comes back trimmed and upper-cased even when the check fails, as "77A" shows; for
    // type 3 "7" and "7700" pass while "7800" and "77001" fail, and for type 5 thirty-two
    // characters pass and thirty-three fail.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto checked = KVAlertRules::checkValue(QString::fromLatin1(c.typed), c.type);
        EXPECT_EQ(checked.value, QString::fromLatin1(c.value));
        EXPECT_EQ(checked.ok(), c.ok) << checked.error.toStdString();
    }
    // A null string is refused with this message.
    EXPECT_EQ(KVAlertRules::checkValue(QString(), 0).error,
              QStringLiteral("Cannot create an alert with no content, please fill in the text field with some data."));
}

// North and south lie half the latitude span from the centre, east and west half the longitude
// span: London at 51.5, -0.1 with a span of 1 by 2 gives 52, 51, 0.9 and -1.1.
TEST(AlertRulesTest, AreaOfTheMapRegionKeepsItsLongitudesAndIsNeverEmpty)
{
    // Arguments follow APNSAlertArea's order: north, south, east, west.
    const auto area = [](double north, double south, double east, double west) {
        return APNSAlertArea{north, south, east, west};
    };
    const struct {
        const char *name;
        platform::CoordinateRegion region;
        std::optional<APNSAlertArea> area;
    } cases[] = {
        {"london", {{51.5, -0.1}, {1.0, 2.0}}, area(52.0, 51.0, 0.9, -1.1)},
        {"whole world", {{0.0, 0.0}, {200.0, 400.0}}, area(90.0, -90.0, 180.0, -180.0)},
        {"across the antimeridian", {{-17.0, 179.0}, {10.0, 20.0}}, area(-12.0, -22.0, 189.0, 169.0)},
        {"west of the antimeridian", {{-17.0, -179.0}, {10.0, 20.0}}, area(-12.0, -22.0, -169.0, -189.0)},
        {"centre past the antimeridian", {{10.0, 181.0}, {2.0, 4.0}}, area(11.0, 9.0, -177.0, -181.0)},
        {"no size", {{10.0, 10.0}, {0.0, 1.0}}, std::nullopt},
        {"beyond the pole", {{95.0, 0.0}, {2.0, 2.0}}, std::nullopt},
        {"not a number", {{std::nan(""), 0.0}, {1.0, 1.0}}, std::nullopt},
    };
    // A span of 200 by 400 is cut to ±90 and ±180; longitudes past ±180 are kept, so an area
    // across the antimeridian stays one box from 169 to 189, and a centre of 181 is first brought
    // to -179, giving -181 to -177. No latitude size, a centre beyond the pole or NaN gives no
    // area.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KVAlertRules::areaOfRegion(c.region), c.area);
    }
}

// The region is centred on the middle of the bounds and spans 0.999 of them: latitudes 52 and 51
// give 51.5 and 0.999, longitudes 0.9 and -1.1 give -0.1 and 1.998.
TEST(AlertRulesTest, EditorRegionShowsTheAlertsArea)
{
    const auto region = KVAlertRules::regionForAlert(alert("3", "52", "0.9", "51", "-1.1"));
    EXPECT_DOUBLE_EQ(region.center.latitude, 51.5);
    EXPECT_NEAR(region.center.longitude, -0.1, 1e-12);
    EXPECT_NEAR(region.span.latitudeDelta, 0.999, 1e-12);
    EXPECT_NEAR(region.span.longitudeDelta, 1.998, 1e-12);
    // A maxlat of 180 marks an anywhere alert, which opens on the default region.
    EXPECT_EQ(KVAlertRules::regionForAlert(alert("3", "180", "0.9", "51", "-1.1")), KVAlertRules::defaultRegion());
    // An area across the antimeridian is centred on it, not on the anywhere region.
    const auto across = KVAlertRules::regionForAlert(alert("3", "-12", "189", "-22", "169"));
    EXPECT_DOUBLE_EQ(across.center.latitude, -17.0);
    EXPECT_DOUBLE_EQ(across.center.longitude, 179.0);
    // The longitudes 189 and 169 are 20 apart, and 20 times 0.999 is 19.98.
    EXPECT_NEAR(across.span.longitudeDelta, 19.98, 1e-9);
}
