/*
 * Tests the push relay of the feed simulator, covering how stored alerts are matched against the
 * frozen world and how payloads reach devices through long polls. MatchTest runs every entry of
 * kMatchCases. Each case picks a target row from one server snapshot, registers a device, sends an
 * alert built from that row, and works out the expected aircraft with its own predicate. It then
 * checks that matchAlertsNow queues exactly those aircraft and that polling returns their
 * payloads. PushRelayTest drives the poll, inject, reset and match endpoints directly, using
 * helper threads that hold long polls open while the main thread waits on pollsWaiting.
 * PeriodicMatchTest shortens the match interval so that the simulation thread does the matching on
 * its own.
 */
#include "tests/feedsim/AlertTestSupport.h"
#include "tools/feedsim/src/AlertStore.h"
#include "tools/feedsim/src/PushRelay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace feedsim;
using namespace feedsim::test;

namespace {

using Ms = std::chrono::milliseconds;

// Whole milliseconds elapsed on the steady clock since start; duration_cast truncates, so 999.9 ms
// reads as 999.
Ms since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

// QString::fromStdString reads the bytes as UTF-8.
QString text(const std::string &s) { return QString::fromStdString(s); }

// What a payload for the alert value and the aircraft of row holds.
QJsonObject expectedPayload(const std::string &value, const Row &row)
{
    // row.leg is dereferenced without a check, so every row the feed serves must carry a leg and
    // an airframe.
    const Leg &leg = *row.leg;
    // The third argument falls back to the callsign when the flight number is empty, matching the
    // string concatenation in PayloadTextAndItsLifeWithTheAlert.
    const QJsonArray args{text(value), text(leg.airframe->reg), text(leg.flightNo.empty() ? leg.callsign : leg.flightNo)};
    const QJsonObject alert{{QStringLiteral("loc-key"), QStringLiteral("Alert for %@: aircraft %@, flight %@")},
                            {QStringLiteral("loc-args"), args}};
    // custom.adshex carries the airframe hex text, which the tests use to map a payload back to
    // its row.
    return QJsonObject{
        {QStringLiteral("aps"), QJsonObject{{QStringLiteral("alert"), alert}, {QStringLiteral("sound"), QStringLiteral("cabinbong.aiff")}}},
        {QStringLiteral("custom"), QJsonObject{{QStringLiteral("adshex"), text(leg.airframe->hexText)}}}};
}

// ---------------------------------------------------------------------------------------------
// Matching: each kind of alert against the frozen world. The expected aircraft are found here
// with plain text comparisons on the rows the feed serves.

struct Area {
    // The field order fixes how the brace initialisers below read: Area{north, east, south, west}.
    double maxLat, maxLon, minLat, minLon;
};

// One parameterised matching scenario; its name becomes the test suffix.
struct MatchCase {
    const char *name;
    // Sent as the alert type through anywhereAlert's first argument.
    int type;
    // The first row in snapshot order that passes this predicate becomes the target.
    std::function<bool(const Row &, const Snapshot &)> target; // the aircraft the case is about
    // The alert text, built from the target row.
    std::function<std::string(const Row &)> value;
    // When an area is returned, its four bounds overwrite the form's bounds.
    std::function<std::optional<Area>(const Row &)> area;    // none: the anywhere bounds
    // Given a row and the target, this says whether that row's hex should be among the payloads.
    std::function<bool(const Row &row, const Row &target)> expected;
    // A lower bound on the expected count, so that a case meant to hit aircraft cannot pass with
    // an empty result; 0 allows none.
    size_t atLeast;
};

// Makes gtest print a failing parameter by its name instead of as raw bytes.
[[maybe_unused]] void PrintTo(const MatchCase &c, std::ostream *os) { *os << c.name; }

// Whole-string comparison that ignores case, done through QString.
bool same(const std::string &a, const std::string &b) { return text(a).compare(text(b), Qt::CaseInsensitive) == 0; }
// Prefix test that ignores case; an empty prefix matches any string.
bool startsWith(const std::string &s, const std::string &prefix)
{
    return text(s).startsWith(text(prefix), Qt::CaseInsensitive);
}
// Cases feed lowered text so that the relay has to match regardless of case.
std::string lowered(const std::string &s) { return text(s).toLower().toStdString(); }

bool anyRow(const Row &) { return true; }
// Requires a non-empty flight number as well as the airline kind, so cases built on flightNo never
// send an empty value.
bool airline(const Row &r) { return r.leg->airframe->kind == OperatorKind::Airline && !r.leg->flightNo.empty(); }
// Keeps targets inside longitude (-170, -10) and latitude (-60, 60). That way boxes of up to 4
// degrees around them never cross ±180 longitude or the poles, and lon+358 always lands past 180
// (for example -100+358 = 258).
bool westOfGreenwich(const Row &r) { return r.state.lon > -170 && r.state.lon < -10 && std::fabs(r.state.lat) < 60; }
// Compares the numeric hex, not its text.
bool sameAircraft(const Row &r, const Row &t) { return r.leg->airframe->hex == t.leg->airframe->hex; }
// Expected set for cases that must send nothing.
bool none(const Row &, const Row &) { return false; }

// Leaves the bounds anywhereAlert put in the form untouched.
std::optional<Area> anywhere(const Row &) { return std::nullopt; }
// A square of ±d degrees around the row; for example lat 40, lon -100 and d 0.5 give 40.5, -99.5,
// 39.5, -100.5.
std::optional<Area> around(const Row &r, double d)
{
    // Built with the field order maxLat, maxLon, minLat, minLon.
    return Area{r.state.lat + d, r.state.lon + d, r.state.lat - d, r.state.lon - d};
}
// Inclusive on all four edges with no longitude wrap; it is only used with around() boxes near
// targets kept off the antimeridian.
bool inside(const Row &r, const Area &a)
{
    return r.state.lat <= a.maxLat && r.state.lat >= a.minLat && r.state.lon <= a.maxLon && r.state.lon >= a.minLon;
}

// An aircraft whose text key (a start of its squawk, type or callsign) at least two aircraft
// in the air share, but not more than the relay keeps for one device.
bool shared(const Row &r, const Snapshot &snap, const std::function<std::string(const Row &)> &key)
{
    // Counts exact key equality across all rows, the row itself included.
    const std::string mine = key(r);
    const auto n = std::count_if(snap.rows.begin(), snap.rows.end(), [&](const Row &o) { return key(o) == mine; });
    // At least two, so a prefix really selects several aircraft. At most kMaxPending, so no
    // payload is dropped from the device queue, which keeps only the newest (see
    // KeepsTheNewestPayloadsInOrder).
    return n >= 2 && size_t(n) <= PushRelay::kMaxPending;
}
// substr(0, 2) returns the whole squawk if it is shorter than two characters.
std::string squawkStart(const Row &r) { return r.leg->squawk.substr(0, 2); }
std::string typeStart(const Row &r) { return r.leg->airframe->type.substr(0, 2); }
// Rows that are not airlines all share the empty key; the airlineCode case also requires
// airline(r), so the empty key is never chosen.
std::string airlineCode(const Row &r) { return airline(r) ? r.leg->airframe->callsignPrefix : std::string(); }

// Each line reads: name, type, target, value, area, expected, atLeast.
const MatchCase kMatchCases[] = {
    {"registrationWhole", 0,
     [](const Row &r, const Snapshot &) { return r.leg->airframe->reg.find('-') != std::string::npos; },
     [](const Row &r) { return lowered(r.leg->airframe->reg); }, anywhere,
     [](const Row &r, const Row &t) { return same(r.leg->airframe->reg, t.leg->airframe->reg); }, 1},
    {"registrationStartIsNotEnough", 0,
     [](const Row &r, const Snapshot &) { return r.leg->airframe->reg.find('-') != std::string::npos; },
     [](const Row &r) { return r.leg->airframe->reg.substr(0, r.leg->airframe->reg.size() - 1); }, anywhere,
     [](const Row &r, const Row &t) {
         // The value is the registration minus its last character. Only a row whose whole
         // registration equals that shortened text may match, so a bare prefix of the target's
         // registration is not enough.
         return same(r.leg->airframe->reg, t.leg->airframe->reg.substr(0, t.leg->airframe->reg.size() - 1));
     },
     0},
    {"flightNumberWhole", 1, [](const Row &r, const Snapshot &) { return airline(r); },
     [](const Row &r) { return lowered(r.leg->flightNo); }, anywhere,
     [](const Row &r, const Row &t) { return same(r.leg->flightNo, t.leg->flightNo) || same(r.leg->callsign, t.leg->flightNo); },
     1},
    {"flightNumberAsCallsign", 1,
     [](const Row &r, const Snapshot &) { return r.leg->airframe->kind == OperatorKind::Operator; },
     [](const Row &r) { return r.leg->callsign; }, anywhere,
     [](const Row &r, const Row &t) { return same(r.leg->callsign, t.leg->callsign) || same(r.leg->flightNo, t.leg->callsign); },
     1},
    {"hexWholeInLowerCase", 2, [](const Row &r, const Snapshot &) { return anyRow(r); },
     [](const Row &r) { return lowered(r.leg->airframe->hexText); }, anywhere, sameAircraft, 1},
    {"hexStartIsNotEnough", 2, [](const Row &r, const Snapshot &) { return anyRow(r); },
     [](const Row &r) { return r.leg->airframe->hexText.substr(0, 5); }, anywhere, none, 0},
    {"squawkStart", 3, [](const Row &r, const Snapshot &snap) { return shared(r, snap, squawkStart); },
     [](const Row &r) { return r.leg->squawk.substr(0, 2); }, anywhere,
     [](const Row &r, const Row &t) { return startsWith(r.leg->squawk, t.leg->squawk.substr(0, 2)); }, 2},
    {"squawkWhole", 3, [](const Row &r, const Snapshot &) { return anyRow(r); },
     [](const Row &r) { return r.leg->squawk; }, anywhere,
     [](const Row &r, const Row &t) { return r.leg->squawk == t.leg->squawk; }, 1},
    {"typeStartInLowerCase", 4, [](const Row &r, const Snapshot &snap) { return shared(r, snap, typeStart); },
     [](const Row &r) { return lowered(r.leg->airframe->type.substr(0, 2)); }, anywhere,
     [](const Row &r, const Row &t) { return startsWith(r.leg->airframe->type, t.leg->airframe->type.substr(0, 2)); },
     2},
    {"airlineCode", 5, [](const Row &r, const Snapshot &snap) { return airline(r) && shared(r, snap, airlineCode); },
     [](const Row &r) { return r.leg->airframe->callsignPrefix; }, anywhere,
     [](const Row &r, const Row &t) {
         // The code counts as a match when it starts either the callsign or the flight number,
         // ignoring case.
         const std::string &code = t.leg->airframe->callsignPrefix;
         return startsWith(r.leg->callsign, code) || startsWith(r.leg->flightNo, code);
     },
     2},
    {"airlineFlightDesignator", 5, [](const Row &r, const Snapshot &) { return airline(r); },
     [](const Row &r) { return r.leg->flightNo; }, anywhere,
     [](const Row &r, const Row &t) {
         // A designator also matches longer ones it starts; for example AB12 would match AB123.
         return startsWith(r.leg->callsign, t.leg->flightNo) || startsWith(r.leg->flightNo, t.leg->flightNo);
     },
     1},
    {"areaAroundTheAircraft", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; }, [](const Row &r) { return around(r, 0.5); },
     sameAircraft, 1},
    {"areaBesideTheAircraft", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) {
         // A box from 1 to 2 degrees north of the aircraft, so the aircraft lies outside it.
         return std::optional<Area>(Area{r.state.lat + 2, r.state.lon + 0.5, r.state.lat + 1, r.state.lon - 0.5});
     },
     none, 0},
    {"oneAnywhereBoundMeansNoArea", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) {
         // The north bound is 180 and the south bound lat+1 lies above the aircraft, yet a match
         // is expected: the test expects that bound to turn the whole area off.
         return std::optional<Area>(Area{180.0, r.state.lon + 0.5, r.state.lat + 1, r.state.lon - 0.5});
     },
     sameAircraft, 1},
    {"anywhereSouthBoundMeansNoArea", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) {
         // Sends -180 as the south bound; a match is expected.
         return std::optional<Area>(Area{r.state.lat + 2, r.state.lon + 0.5, -180.0, r.state.lon - 0.5});
     },
     sameAircraft, 1},
    // East or west edges on the antimeridian are an area's edges, not the anywhere bounds.
    {"eastEdgeOnTheAntimeridianIsAnEdge", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) { return std::optional<Area>(Area{r.state.lat + 1, 180.0, r.state.lat - 1, r.state.lon + 1}); },
     none, 0},
    {"westEdgeOnTheAntimeridianIsAnEdge", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) { return std::optional<Area>(Area{r.state.lat + 1, r.state.lon - 1, r.state.lat - 1, -180.0}); },
     none, 0},
    {"wholeWorldBandKeepsItsLatitudes", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) { return std::optional<Area>(Area{r.state.lat - 1, 180.0, r.state.lat - 3, -180.0}); },
     none, 0},
    {"wholeWorldBandAroundTheAircraft", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) { return std::optional<Area>(Area{r.state.lat + 1, 180.0, r.state.lat - 1, -180.0}); },
     sameAircraft, 1},
    {"wideAreaWrapsPastTheAntimeridian", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) {
         // The east bound lon+358 lies past 180. For example, lon -100 gives a span from -101
         // eastward to 258, which is -102 once wrapped, and that span covers the aircraft.
         return std::optional<Area>(Area{r.state.lat + 1, r.state.lon + 358, r.state.lat - 1, r.state.lon - 1});
     },
     sameAircraft, 1},
    {"gapOfAWrappedArea", 2, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->hexText; },
     [](const Row &r) {
         // From lon+1 east to lon+359, which equals lon-1 once wrapped. The only gap is the 2
         // degrees around the aircraft, so nothing may match.
         return std::optional<Area>(Area{r.state.lat + 1, r.state.lon + 359, r.state.lat - 1, r.state.lon + 1});
     },
     none, 0},
    {"typeStartWithinAnArea", 4, [](const Row &r, const Snapshot &) { return westOfGreenwich(r); },
     [](const Row &r) { return r.leg->airframe->type.substr(0, 1); }, [](const Row &r) { return around(r, 4); },
     [](const Row &r, const Row &t) {
         // A one-letter type prefix limited to ±4 degrees around the target; each row must pass
         // both tests.
         return startsWith(r.leg->airframe->type, t.leg->airframe->type.substr(0, 1)) && inside(r, *around(t, 4));
     },
     1},
};

// A world of 3000 aircraft makes it likely that every target predicate, and shared() in
// particular, finds a row.
class MatchTest : public AlertServiceFixture, public ::testing::WithParamInterface<MatchCase> {
protected:
    ServerOptions options() const override
    {
        ServerOptions o = AlertServiceFixture::options();
        o.aircraft = 3000;
        return o;
    }
};

TEST_P(MatchTest, SendsOnePayloadPerMatchingAircraft)
{
    const MatchCase &c = GetParam();
    // One snapshot serves for choosing the target, for the expected set and for the payload
    // checks; the world is frozen, so the relay matches against the same rows.
    const auto snap = server->snapshot();
    const auto target = std::find_if(snap->rows.begin(), snap->rows.end(),
                                     [&](const Row &r) { return c.target(r, *snap); });
    // Fails when the generated world has no row that fits the case.
    ASSERT_NE(target, snap->rows.end()) << "no aircraft in the world fits the case";

    Form form = anywhereAlert(std::to_string(c.type), c.value(*target), kOwner);
    // std::to_string writes six decimals, for example 40.500000.
    if (const auto area = c.area(*target)) {
        form["maxlat"] = std::to_string(area->maxLat);
        form["maxlon"] = std::to_string(area->maxLon);
        form["minlat"] = std::to_string(area->minLat);
        form["minlon"] = std::to_string(area->minLon);
    }
    // The device is registered before the alert is sent; "1" is the success reply.
    ASSERT_EQ(registerDevice(kOwner), "1");
    ASSERT_EQ(send(kNewAlert, form), "1");

    std::vector<std::string> expected;
    // The stored pointers refer into snap->rows and stay valid while snap is held.
    std::map<std::string, const Row *> rows;
    for (const Row &r : snap->rows) {
        rows[r.leg->airframe->hexText] = &r;
        if (c.expected(r, *target))
            expected.push_back(r.leg->airframe->hexText);
    }
    // Guards against a case passing with nothing to check.
    ASSERT_GE(expected.size(), c.atLeast);

    // matchAlertsNow returns how many payloads it queued.
    EXPECT_EQ(server->matchAlertsNow(), expected.size());
    std::vector<std::string> sent;
    for (const QJsonValue &payload : poll(kOwner)) {
        const std::string hex =
            payload.toObject().value(QStringLiteral("custom")).toObject().value(QStringLiteral("adshex")).toString().toStdString();
        // A payload naming a hex that is absent from the snapshot fails at once.
        ASSERT_TRUE(rows.count(hex)) << hex;
        // The first loc-arg must echo alertdata exactly as sent, for example the lowered hex, not
        // the stored form.
        EXPECT_EQ(payload.toObject(), expectedPayload(form["alertdata"], *rows[hex]));
        sent.push_back(hex);
    }
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, expected);

    // Each (alert, aircraft) pair is sent once: the standing world gives nothing new.
    EXPECT_EQ(server->matchAlertsNow(), 0u);
    EXPECT_TRUE(poll(kOwner).isEmpty());
}

// Test names come from MatchCase::name.
INSTANTIATE_TEST_SUITE_P(Kinds, MatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// The longest wait a poll may ask for: a poll that ends before it was woken, not timed out.
constexpr std::chrono::seconds kLongWait{25};

class PushRelayTest : public AlertServiceFixture
{
protected:
    // Waits until that many polls wait in the relay.
    bool pollsWaiting(int count)
    {
        // Returns spinUntil's result, which is false if the count is never reached.
        return korvane::test::spinUntil([&] { return server->waitingPushPolls() == count; });
    }
};

TEST_F(PushRelayTest, PayloadTextAndItsLifeWithTheAlert)
{
    const Row &row = server->snapshot()->rows.front();
    const std::string hex = row.leg->airframe->hexText;
    ASSERT_EQ(registerDevice(kOwner), "1");
    ASSERT_EQ(send(kNewAlert, anywhereAlert("2", hex, kOwner)), "1");
    // A whole hex alert matches exactly one aircraft.
    ASSERT_EQ(server->matchAlertsNow(), 1u);
    // A raw request with wait=0 answers at once; the body is compared as text, not as parsed JSON.
    auto res = client->Get("/__feedsim/push/poll?wait=0&token=" + kOwner);
    ASSERT_TRUE(res);
    const Leg &leg = *row.leg;
    // Byte-exact compact JSON: aps before custom, alert before sound, loc-key before loc-args.
    EXPECT_EQ(res->body, "[{\"aps\":{\"alert\":{\"loc-key\":\"Alert for %@: aircraft %@, flight %@\",\"loc-args\":[\"" + hex
                             + "\",\"" + leg.airframe->reg + "\",\""
                             + (leg.flightNo.empty() ? leg.callsign : leg.flightNo)
                             + "\"]},\"sound\":\"cabinbong.aiff\"},\"custom\":{\"adshex\":\"" + hex + "\"}}]");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");

    // An edit is a new watch: the aircraft is named again. A removed alert names nothing.
    Form edit = anywhereAlert("2", hex, kOwner);
    // An edit names its alert by alertid and carries no alerttype.
    edit.erase("alerttype");
    edit["alertid"] = "1";
    ASSERT_EQ(send(kEditAlert, edit), "1");
    // The edited alert matches the same aircraft once more.
    EXPECT_EQ(server->matchAlertsNow(), 1u);
    EXPECT_EQ(poll(kOwner).size(), 1);
    ASSERT_EQ(send(kRemoveAlert, {{"alertid", "1"}, {"devicetoken", kOwner}}), "1");
    // Once the alert is removed, the same world queues nothing.
    EXPECT_EQ(server->matchAlertsNow(), 0u);

    // The control endpoint matches on demand too; after a device change the payloads go to the
    // new token.
    const std::string renewed = deviceToken(8);
    ASSERT_EQ(send(kNewAlert, anywhereAlert("2", hex, kOwner)), "1");
    ASSERT_EQ(send(kChangeDevice,
                   {{"cmd", "change"}, {"oldtoken", kOwner}, {"newtoken", renewed}, {"name", "org.korvane.app"}}),
              "1");
    // The control endpoint reports its queued count as JSON.
    res = client->Post("/__feedsim/push/match");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "{\"queued\":1}");
    // The old token gets nothing after the device change.
    EXPECT_TRUE(poll(kOwner).isEmpty());
    EXPECT_EQ(poll(renewed).size(), 1);
}

TEST_F(PushRelayTest, ResetDropsPendingPayloads)
{
    // inject returns the HTTP status.
    ASSERT_EQ(inject("{\"token\":\"" + kOwner + "\",\"payload\":{\"aps\":{\"alert\":\"x\"}}}"), 200);
    ASSERT_EQ(client->Post("/__feedsim/reset")->status, 200);
    EXPECT_TRUE(poll(kOwner).isEmpty());
}

TEST_F(PushRelayTest, LongPollReturnsAnInjectedPayloadAtOnce)
{
    // The relay passes an arbitrary object through; the check below compares it whole.
    const QJsonObject chart{
        {QStringLiteral("aps"), QJsonObject{{QStringLiteral("alert"), QStringLiteral("New charts")}}},
        {QStringLiteral("custom"),
         QJsonObject{{QStringLiteral("chart"), 1}, {QStringLiteral("message"), QStringLiteral("Charts updated")}}}};
    QJsonArray received;
    Ms waited{};
    // The long poll needs its own client and thread, because the call blocks.
    std::thread waiting([&, port = server->port()] {
        httplib::Client c("127.0.0.1", port);
        // 60 s exceeds kLongWait, so the client never gives up before the relay does.
        c.set_read_timeout(std::chrono::seconds(60));
        const auto start = std::chrono::steady_clock::now();
        auto res = c.Get("/__feedsim/push/poll?token=" + kOwner + "&wait=" + std::to_string(kLongWait.count()));
        // Written on the thread and read after join(), which orders the two.
        waited = since(start);
        if (res)
            received = parseJson(res->body).array();
    });
    // The payload is injected only once the poll waits in the relay (a payload already queued
    // would be handed out without any wait).
    EXPECT_TRUE(pollsWaiting(1));
    const QJsonObject body{{QStringLiteral("token"), text(kOwner)}, {QStringLiteral("payload"), chart}};
    EXPECT_EQ(inject(QJsonDocument(body).toJson().toStdString()), 200);
    waiting.join();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].toObject(), chart);
    // Ending before kLongWait shows that the injection woke the poll.
    EXPECT_LT(waited.count(), Ms(kLongWait).count()) << "the poll was not woken by the payload";
    // An answered poll no longer counts as waiting.
    EXPECT_EQ(server->waitingPushPolls(), 0);
    // Taken once: the next poll finds nothing.
    EXPECT_TRUE(poll(kOwner).isEmpty());
}

TEST_F(PushRelayTest, PollWaitsItsTimeAndOnlyForItsOwnToken)
{
    // Queued for another token, so the owner's poll has nothing to take.
    ASSERT_EQ(inject("{\"token\":\"" + kStranger + "\",\"payload\":{\"aps\":{}}}"), 200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(poll(kOwner, 1).isEmpty());
    // Allows 100 ms of timer slack below the 1 s wait.
    EXPECT_GE(since(start).count(), 900);
    // The stranger's payload survived the owner's poll.
    EXPECT_EQ(poll(kStranger).size(), 1);
}

TEST_F(PushRelayTest, KeepsTheNewestPayloadsInOrder)
{
    // Five more than the queue holds.
    for (size_t i = 0; i < PushRelay::kMaxPending + 5; ++i)
        ASSERT_EQ(inject("{\"token\":\"" + kOwner + "\",\"payload\":{\"n\":" + std::to_string(i) + "}}"), 200);
    const QJsonArray all = poll(kOwner);
    ASSERT_EQ(size_t(all.size()), PushRelay::kMaxPending);
    // The oldest five (n = 0 to 4) were dropped, so the first kept is n = 5 and the last is
    // kMaxPending+4, in injection order.
    EXPECT_EQ(all.first().toObject().value(QStringLiteral("n")).toInt(), 5);
    EXPECT_EQ(all.last().toObject().value(QStringLiteral("n")).toInt(), int(PushRelay::kMaxPending) + 4);
}

TEST_F(PushRelayTest, OnlyAFewPollsWaitAtOnce)
{
    std::vector<std::thread> waiting;
    // Each thread uses its own token, deviceToken(100+i), so a payload wakes exactly one poll.
    for (int i = 0; i < PushRelay::kMaxWaiting; ++i) {
        waiting.emplace_back([i, port = server->port()] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(std::chrono::seconds(60));
            c.Get("/__feedsim/push/poll?wait=" + std::to_string(kLongWait.count()) + "&token=" + deviceToken(100 + i));
        });
    }
    EXPECT_TRUE(pollsWaiting(PushRelay::kMaxWaiting));
    // One more poll is answered at once, empty, instead of waiting its time.
    const auto start = std::chrono::steady_clock::now();
    // A poll over the limit must be answered empty at once.
    EXPECT_TRUE(poll(kOwner, int(kLongWait.count())).isEmpty());
    EXPECT_LT(since(start).count(), Ms(kLongWait).count()) << "a poll over the limit waited";
    // The refused poll did not join the waiting ones.
    EXPECT_EQ(server->waitingPushPolls(), PushRelay::kMaxWaiting);
    // The feed still answers while the polls wait.
    EXPECT_EQ(client->Get(kWorldIcao)->status, 200);
    // One payload per waiting token releases every thread; the status is not checked here.
    for (int i = 0; i < PushRelay::kMaxWaiting; ++i)
        inject("{\"token\":\"" + deviceToken(100 + i) + "\",\"payload\":{}}");
    for (std::thread &t : waiting)
        t.join();
    EXPECT_EQ(server->waitingPushPolls(), 0);
}

TEST_F(PushRelayTest, StopEndsAWaitingPollPromptly)
{
    std::thread waiting([port = server->port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(std::chrono::seconds(60));
        c.Get("/__feedsim/push/poll?wait=" + std::to_string(kLongWait.count()) + "&token=" + kOwner);
    });
    EXPECT_TRUE(pollsWaiting(1));
    const auto start = std::chrono::steady_clock::now();
    // stop() must end the open poll; join() then returns.
    server->stop();
    waiting.join();
    EXPECT_LT(since(start).count(), Ms(kLongWait).count()) << "the poll waited its whole time";
}

TEST_F(PushRelayTest, RejectsMalformedPollsAndInjections)
{
    // Rejected queries: each lacks the token or the wait, has a token in a rejected form, asks for
    // a wait above 25, negative or not a number, or repeats the token.
    for (const std::string &query : std::vector<std::string>{"wait=1", "token=abc", "token=" + std::string(64, 'A'),
                                     "token=" + kOwner + "&wait=26", "token=" + kOwner + "&wait=-1",
                                     "token=" + kOwner + "&wait=soon", "token=" + kOwner + "&token=" + kStranger}) {
        auto res = client->Get("/__feedsim/push/poll?" + query);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << query;
        EXPECT_TRUE(parseJson(res->body).object().contains(QStringLiteral("error"))) << query;
    }
    // A field of exactly kMaxPayloadBytes, together with the JSON around it, pushes the payload
    // past the limit.
    const std::string big(PushRelay::kMaxPayloadBytes, 'x');
    for (const std::string &body : std::vector<std::string>{"not json", "[]", "{\"payload\":{}}",
                                    "{\"token\":\"" + std::string(64, 'A') + "\",\"payload\":{}}",
                                    "{\"token\":5,\"payload\":{}}",
                                    "{\"token\":\"" + kOwner + "\"}",
                                    "{\"token\":\"" + kOwner + "\",\"payload\":\"text\"}",
                                    "{\"token\":\"" + kOwner + "\",\"payload\":{\"m\":\"" + big + "\"}}"})
        EXPECT_EQ(inject(body), 400) << body.substr(0, 80);
    // None of the refused injections was queued.
    EXPECT_TRUE(poll(kOwner).isEmpty());
}

// The simulation thread matches on its own, every pushMatchMs.
class PeriodicMatchTest : public AlertServiceFixture {
protected:
    // A 50 ms match interval and a 20 ms tick let periodic matching happen within the 10 s poll.
    ServerOptions options() const override
    {
        ServerOptions o = AlertServiceFixture::options();
        o.pushMatchMs = 50;
        o.tickMs = 20;
        return o;
    }
};

TEST_F(PeriodicMatchTest, AStoredAlertReachesAWaitingPoll)
{
    const std::string hex = server->snapshot()->rows.back().leg->airframe->hexText;
    ASSERT_EQ(registerDevice(kOwner), "1");
    ASSERT_EQ(send(kNewAlert, anywhereAlert("2", hex, kOwner)), "1");
    // There is no matchAlertsNow call here, so the payload can only come from the simulation
    // thread's own matching.
    const QJsonArray payloads = poll(kOwner, 10);
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads[0].toObject().value(QStringLiteral("custom")).toObject().value(QStringLiteral("adshex")),
              text(hex));
    // The frozen world names it once only.
    EXPECT_TRUE(poll(kOwner, 1).isEmpty());
}

} // namespace
