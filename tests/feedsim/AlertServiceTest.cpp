/*
 * Drives the simulated alert service over HTTP and checks its plain-text "1"/"0" answers and its
 * JSON alert lists. A parameterised test starts from one well-formed form per request kind and
 * applies the case's edits, setting or dropping fields. It posts the form and compares the body.
 * On a "0" it also checks that the owner's list was left as it was and that a refused device
 * request registered nothing. The other tests cover a repeated field, reply content types, a full
 * register-change-edit-remove round trip ending with the reset endpoint, lists for unknown tokens,
 * and token masking in the request log. Each test gets a fresh server from the fixture, and the
 * expected alert ids count from 1 on that server.
 */
#include "tests/feedsim/AlertTestSupport.h"
#include "tools/feedsim/src/AlertStore.h"

#include <map>
#include <optional>

using namespace feedsim;
using namespace feedsim::test;

namespace {

using AlertServiceTest = AlertServiceFixture;

// ---------------------------------------------------------------------------------------------
// Every check of the service: the well-formed request is done ("1"), and each field that does
// not fit is refused ("0") without changing what is stored.

enum class Request { Register, Change, Create, Edit, Remove };

// One row of the table: a base request, the edits made to its form, and the body the service must
// answer. The name also becomes the test name, so it may hold only letters, digits and
// underscores.
struct FormCase {
    const char *name;
    Request request;
    // Edits are applied in order. A value replaces the field or adds it, so a case can test a
    // wrong field or a missing one.
    std::vector<std::pair<std::string, std::optional<std::string>>> changes; // nullopt removes
    const char *answer;
};

// GoogleTest calls this to print a parameter in failure messages, so a failing case shows by its
// name instead of a byte dump of the struct.
[[maybe_unused]] void PrintTo(const FormCase &c, std::ostream *os) { *os << c.name; }

class FormCheckTest : public AlertServiceTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormCheckTest, AnswersAsTheServiceDoes)
{
    // Both devices are registered first, so the cases that use kStranger are refused for not
    // owning alert 1 and not for an unknown token.
    const FormCase &c = GetParam();
    ASSERT_EQ(registerDevice(kOwner), "1");
    ASSERT_EQ(registerDevice(kStranger), "1");
    // The owner's alert 1, which the edit and remove requests name.
    ASSERT_EQ(send(kNewAlert, anywhereAlert("3", "7700", kOwner)), "1");
    // The owner's list as text, taken before the request so a refused request can be shown to have
    // stored nothing.
    const std::string before = list(kOwner);

    std::string path;
    Form form;
    // Each base form is well formed on its own: the *Good cases apply no edits and expect "1".
    switch (c.request) {
    case Request::Register:
        path = kNewDevice;
        // Token 9 is registered nowhere else, so the check after a refusal can tell whether the
        // request made it a device.
        form = registration(deviceToken(9));
        break;
    case Request::Change:
        path = kChangeDevice;
        // Moves the owner's device onto token 9 while keeping its alerts, as the round-trip test
        // shows.
        form = {{"cmd", "change"}, {"oldtoken", kOwner}, {"newtoken", deviceToken(9)}, {"name", "org.korvane.app"}};
        break;
    case Request::Create:
        path = kNewAlert;
        // The base area has maxlat 52 above minlat 51. The createAreaUpsideDown case lifts minlat
        // to 53 so that the minimum exceeds the maximum.
        form = {{"alerttype", "4"}, {"maxlat", "52.000000"}, {"maxlon", "0.900000"}, {"minlat", "51.000000"},
                {"minlon", "-1.100000"}, {"alertdata", "B74"}, {"token", kOwner}};
        break;
    case Request::Edit:
        path = kEditAlert;
        // The edit form names the alert by alertid and carries no alerttype, because an edit never
        // changes the kind.
        form = {{"alertid", "1"},          {"maxlat", "52.000000"}, {"maxlon", "0.900000"}, {"minlat", "51.000000"},
                {"minlon", "-1.100000"},   {"alertdata", "7600"},   {"token", kOwner}};
        break;
    case Request::Remove:
        path = kRemoveAlert;
        // The remove request names its device by "devicetoken", not "token", so removeWithoutToken
        // drops that key.
        form = {{"alertid", "1"}, {"devicetoken", kOwner}};
        break;
    }
    // Form is a map, so a set replaces the base value. For example, registerAgain puts kOwner back
    // as the token and re-registers a known device, which is still answered "1".
    for (const auto &[key, value] : c.changes) {
        if (value)
            form[key] = *value;
        else
            form.erase(key);
    }
    // send also expects status 200, so a refusal shows up only in the body.
    EXPECT_EQ(send(path, form), c.answer);

    // Only refused cases are checked further, because an accepted one changes the list on purpose.
    if (std::string(c.answer) == "0") {
        EXPECT_EQ(list(kOwner), before) << "a refused request changed the owner's alerts";
        // Creating an alert is refused for a token the service does not know, so a "0" here shows
        // token 9 stayed unknown.
        if (c.request == Request::Change || c.request == Request::Register) {
            // The new token did not become a device.
            EXPECT_EQ(send(kNewAlert, anywhereAlert("3", "7700", deviceToken(9))), "0");
        }
    }
}

// The table pins edge values. A 63-character or upper-case token is refused. A 33-character value
// is refused. Types 0 and 5 are accepted, while 6, -1 and text are refused. Bounds of ±180 are
// accepted, but 500, nan, -inf and text are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormCheckTest,
    ::testing::Values(
        FormCase{"registerGood", Request::Register, {}, "1"},
        FormCase{"registerAgain", Request::Register, {{"token", kOwner}, {"appversion", "3.5.0"}}, "1"},
        FormCase{"registerUpperCaseToken", Request::Register, {{"token", std::string(64, 'A')}}, "0"},
        FormCase{"registerShortToken", Request::Register, {{"token", std::string(63, 'a')}}, "0"},
        FormCase{"registerWrongCommand", Request::Register, {{"cmd", "change"}}, "0"},
        FormCase{"registerWithoutName", Request::Register, {{"name", std::nullopt}}, "0"},
        FormCase{"registerControlCharacter", Request::Register, {{"deviceversion", "12\n"}}, "0"},
        FormCase{"changeGood", Request::Change, {}, "1"},
        FormCase{"changeUnknownOldToken", Request::Change, {{"oldtoken", kUnregistered}}, "0"},
        FormCase{"changeBadNewToken", Request::Change, {{"newtoken", "abc"}}, "0"},
        FormCase{"changeWrongCommand", Request::Change, {{"cmd", "reg"}}, "0"},
        FormCase{"createGood", Request::Create, {}, "1"},
        FormCase{"createAnywhere", Request::Create,
                 {{"maxlat", "180.000000"}, {"maxlon", "180.000000"}, {"minlat", "-180.000000"}, {"minlon", "-180.000000"}},
                 "1"},
        FormCase{"createTypeZero", Request::Create, {{"alerttype", "0"}, {"alertdata", "G-VSUN"}}, "1"},
        FormCase{"createTypeFive", Request::Create, {{"alerttype", "5"}, {"alertdata", "BAW"}}, "1"},
        FormCase{"createTypeSix", Request::Create, {{"alerttype", "6"}}, "0"},
        FormCase{"createTypeNegative", Request::Create, {{"alerttype", "-1"}}, "0"},
        FormCase{"createTypeText", Request::Create, {{"alerttype", "squawk"}}, "0"},
        FormCase{"createWithoutType", Request::Create, {{"alerttype", std::nullopt}}, "0"},
        FormCase{"createEmptyValue", Request::Create, {{"alertdata", ""}}, "0"},
        FormCase{"createBlankValue", Request::Create, {{"alertdata", "   "}}, "0"},
        FormCase{"createWithoutValue", Request::Create, {{"alertdata", std::nullopt}}, "0"},
        FormCase{"createLongValue", Request::Create, {{"alertdata", std::string(33, 'A')}}, "0"},
        FormCase{"createValueWithLineBreak", Request::Create, {{"alertdata", "77\n00"}}, "0"},
        FormCase{"createBoundText", Request::Create, {{"maxlat", "north"}}, "0"},
        FormCase{"createBoundEmpty", Request::Create, {{"minlon", ""}}, "0"},
        FormCase{"createBoundNotANumber", Request::Create, {{"maxlon", "nan"}}, "0"},
        FormCase{"createBoundInfinite", Request::Create, {{"minlat", "-inf"}}, "0"},
        FormCase{"createBoundOutOfReach", Request::Create, {{"maxlon", "500.000000"}}, "0"},
        FormCase{"createWithoutBound", Request::Create, {{"minlat", std::nullopt}}, "0"},
        FormCase{"createAreaUpsideDown", Request::Create, {{"minlat", "53.000000"}}, "0"},
        FormCase{"createUnknownToken", Request::Create, {{"token", kUnregistered}}, "0"},
        FormCase{"createMalformedToken", Request::Create, {{"token", "token"}}, "0"},
        FormCase{"createWithoutToken", Request::Create, {{"token", std::nullopt}}, "0"},
        FormCase{"editGood", Request::Edit, {}, "1"},
        FormCase{"editByAnotherDevice", Request::Edit, {{"token", kStranger}}, "0"},
        FormCase{"editUnknownId", Request::Edit, {{"alertid", "2"}}, "0"},
        FormCase{"editIdText", Request::Edit, {{"alertid", "one"}}, "0"},
        FormCase{"editEmptyValue", Request::Edit, {{"alertdata", ""}}, "0"},
        FormCase{"editBoundText", Request::Edit, {{"minlon", "west"}}, "0"},
        FormCase{"editWithoutToken", Request::Edit, {{"token", std::nullopt}}, "0"},
        FormCase{"removeGood", Request::Remove, {}, "1"},
        FormCase{"removeByAnotherDevice", Request::Remove, {{"devicetoken", kStranger}}, "0"},
        FormCase{"removeUnknownId", Request::Remove, {{"alertid", "2"}}, "0"},
        FormCase{"removeIdZero", Request::Remove, {{"alertid", "0"}}, "0"},
        FormCase{"removeWithoutToken", Request::Remove, {{"devicetoken", std::nullopt}}, "0"}),
    [](const auto &info) { return std::string(info.param.name); });

// Only httplib::Params, a multimap, can carry the same key twice; Form, being a map, cannot.
TEST_F(AlertServiceTest, AFieldGivenTwiceIsRefused)
{
    ASSERT_EQ(registerDevice(kOwner), "1");
    httplib::Params twice = formParams(anywhereAlert("3", "7700", kOwner));
    // emplace adds a second "alertdata" value next to the first rather than replacing it.
    twice.emplace("alertdata", "7600");
    auto res = client->Post(kNewAlert, twice);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "0");
    // The list stays empty, so the refused request stored nothing.
    EXPECT_EQ(list(kOwner), "{\"alerts\":[]}");
}

TEST_F(AlertServiceTest, RepliesArePlainTextAndTheListIsJson)
{
    // A registration with only "cmd" is incomplete, yet the reply is still a plain-text "0", not
    // an error page.
    auto res = client->Post(kNewDevice, formParams({{"cmd", "reg"}}));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "0");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");
    // kOwner is unregistered in this test, and its empty list still comes back as JSON.
    res = client->Post(kListAlerts, formParams({{"devicetoken", kOwner}}));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
}

// ---------------------------------------------------------------------------------------------

TEST_F(AlertServiceTest, RegisterChangeListEditRemoveRoundTrip)
{
    // Before any registration the list is empty rather than refused.
    EXPECT_EQ(list(kOwner), "{\"alerts\":[]}");
    ASSERT_EQ(registerDevice(kOwner), "1");
    ASSERT_EQ(registerDevice(kStranger), "1");
    // The value " 7700 " is stored trimmed, as "7700" in the expected list below.
    ASSERT_EQ(send(kNewAlert, anywhereAlert("3", " 7700 ", kOwner)), "1");
    // The bounds are given with one decimal and come back with six, e.g. "51.6" becomes
    // "51.600000". The lower-case "b74" is kept as sent.
    ASSERT_EQ(send(kNewAlert, {{"alerttype", "4"},
                               {"maxlat", "51.6"},
                               {"maxlon", "0.2"},
                               {"minlat", "51.3"},
                               {"minlon", "-0.5"},
                               {"alertdata", "b74"},
                               {"token", kOwner}}),
              "1");
    // This third alert takes id 3 and belongs to the stranger only.
    ASSERT_EQ(send(kNewAlert, anywhereAlert("0", "G-VSUN", kStranger)), "1");

    // The owner sees its two alerts in the order made, every value a text, the bounds with six
    // decimals; the stranger sees only its own.
    const std::string squawk = "{\"alert\":{\"alertid\":\"1\",\"alerttype\":\"3\",\"alertvalue\":\"7700\","
                               "\"maxlat\":\"180.000000\",\"maxlon\":\"180.000000\",\"minlat\":\"-180.000000\","
                               "\"minlon\":\"-180.000000\"}}";
    const std::string type = "{\"alert\":{\"alertid\":\"2\",\"alerttype\":\"4\",\"alertvalue\":\"b74\","
                             "\"maxlat\":\"51.600000\",\"maxlon\":\"0.200000\",\"minlat\":\"51.300000\","
                             "\"minlon\":\"-0.500000\"}}";
    // This compares the whole text, so the key order inside each alert and the order of the alerts
    // are pinned as well.
    EXPECT_EQ(list(kOwner), "{\"alerts\":[" + squawk + "," + type + "]}");
    // The stranger's list is parsed instead of compared whole, so only its single alert's value is
    // pinned.
    const QJsonArray strangers = parseJson(list(kStranger)).object().value(QStringLiteral("alerts")).toArray();
    ASSERT_EQ(strangers.size(), 1);
    EXPECT_EQ(strangers[0].toObject().value(QStringLiteral("alert")).toObject().value(QStringLiteral("alertvalue")),
              QStringLiteral("G-VSUN"));

    // Editing changes the value and the area, never the kind.
    ASSERT_EQ(send(kEditAlert, {{"alertid", "1"},
                                {"maxlat", "180.000000"},
                                {"maxlon", "180.000000"},
                                {"minlat", "-180.000000"},
                                {"minlon", "-180.000000"},
                                {"alertdata", "7600"},
                                {"token", kOwner}}),
              "1");
    const std::string squawkEdited = "{\"alert\":{\"alertid\":\"1\",\"alerttype\":\"3\",\"alertvalue\":\"7600\","
                                     "\"maxlat\":\"180.000000\",\"maxlon\":\"180.000000\",\"minlat\":\"-180.000000\","
                                     "\"minlon\":\"-180.000000\"}}";
    // Alert 1 keeps its id, its type 3 and its first place in the list.
    EXPECT_EQ(list(kOwner), "{\"alerts\":[" + squawkEdited + "," + type + "]}");

    // A new token takes the device's alerts with it; the old one has none and may no longer
    // touch them.
    const std::string renewed = deviceToken(4);
    ASSERT_EQ(send(kChangeDevice,
                   {{"cmd", "change"}, {"oldtoken", kOwner}, {"newtoken", renewed}, {"name", "org.korvane.app"}}),
              "1");
    // After the change the old token is unknown and its list is empty.
    EXPECT_EQ(list(kOwner), "{\"alerts\":[]}");
    EXPECT_EQ(list(renewed), "{\"alerts\":[" + squawkEdited + "," + type + "]}");
    // The old token may no longer remove an alert it used to own.
    EXPECT_EQ(send(kRemoveAlert, {{"alertid", "2"}, {"devicetoken", kOwner}}), "0");
    // This create is refused, and it uses up no id: the next alert created is id 4, right after
    // the stranger's id 3.
    EXPECT_EQ(send(kNewAlert, anywhereAlert("3", "7500", kOwner)), "0");
    EXPECT_EQ(send(kNewAlert, anywhereAlert("3", "7500", renewed)), "1");

    // Removing the same id twice is answered "0" the second time.
    EXPECT_EQ(send(kRemoveAlert, {{"alertid", "2"}, {"devicetoken", renewed}}), "1");
    EXPECT_EQ(send(kRemoveAlert, {{"alertid", "2"}, {"devicetoken", renewed}}), "0");
    const QJsonArray left = parseJson(list(renewed)).object().value(QStringLiteral("alerts")).toArray();
    // Alert 1 and the new alert 4 remain, in the order they were made.
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].toObject().value(QStringLiteral("alert")).toObject().value(QStringLiteral("alertid")),
              QStringLiteral("1"));
    EXPECT_EQ(left[1].toObject().value(QStringLiteral("alert")).toObject().value(QStringLiteral("alertid")),
              QStringLiteral("4"));

    // The reset forgets devices and alerts.
    ASSERT_EQ(client->Post("/__feedsim/reset")->status, 200);
    // After the reset both the alerts and the registration of the renewed token are gone.
    EXPECT_EQ(list(renewed), "{\"alerts\":[]}");
    EXPECT_EQ(send(kNewAlert, anywhereAlert("3", "7700", renewed)), "0");
}

// A list request is never refused. An unknown token, a missing field and a malformed 64-character
// upper-case token all get the empty list.
TEST_F(AlertServiceTest, ListOfAnUnknownOrMissingTokenIsEmpty)
{
    ASSERT_EQ(registerDevice(kOwner), "1");
    ASSERT_EQ(send(kNewAlert, anywhereAlert("3", "7700", kOwner)), "1");
    EXPECT_EQ(list(kUnregistered), "{\"alerts\":[]}");
    EXPECT_EQ(send(kListAlerts, {}), "{\"alerts\":[]}");
    EXPECT_EQ(list(std::string(64, 'A')), "{\"alerts\":[]}");
}

TEST_F(AlertServiceTest, TheLogNeverShowsATokenWhole)
{
    // maskTokens keeps the first four characters and everything from index 60 of the token, and
    // leaves the rest of the query as it was.
    EXPECT_EQ(maskTokens("/x?token=" + kOwner + "&wait=0"), "/x?token=" + kOwner.substr(0, 4) + "..."
                                                                 + kOwner.substr(60) + "&wait=0");
    // A path with no token passes through unchanged.
    EXPECT_EQ(maskTokens("/APPAPI/planeFlightPath.php?adshex=4CA2B1"), "/APPAPI/planeFlightPath.php?adshex=4CA2B1");

    // A real request carrying the token in its query, so the server's own request log can be
    // checked.
    client->Get("/__feedsim/push/poll?wait=0&token=" + kOwner);
    const std::string requests = client->Get("/__feedsim/requests")->body;
    // The log must not hold the whole token anywhere, yet must hold its masked form.
    EXPECT_EQ(requests.find(kOwner), std::string::npos);
    EXPECT_NE(requests.find("token=" + kOwner.substr(0, 4) + "..."), std::string::npos) << requests;
}

} // namespace
