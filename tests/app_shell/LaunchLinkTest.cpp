/*
 * Checks how AppDelegate turns launch links into app state. One table pins down how
 * parseQueryString decodes query strings. A second table drives handleOpenURL and openURL, then
 * reads back the feed's awaited flight, the hidden UserDefaults keys and the TARNTest setting. Two
 * fixture tests run the whole app against a FeedSimServer, so a named flight is seen selected on
 * the map or reported as absent. The table tests share the kvLiveDataManager and kvSettingsManager
 * singletons and the standard UserDefaults, so each case first clears all of that state before
 * calling the delegate.
 */
#include "app/AppDelegate.h"
#include "app/KVContainerViewController.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVAppleMapViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <optional>

using korvane::test::spinUntil;

namespace {

using Query = QMap<QString, QString>;

// A whole pair is dropped, rather than kept half-decoded, when its key is empty, it has no '=', or
// any escape in it is malformed or decodes to bytes that are not UTF-8; for example x=%FF%FE&y=2
// leaves only y=2. Only the first '=' splits key from value, '+' stays '+' rather than becoming a
// space, and a later duplicate key replaces the earlier value.
TEST(LaunchLink, QueryStringTable)
{
    struct Case {
        const char *name;
        QString query;
        Query expected;
    };
    const QList<Case> cases = {
        {"one", "flight=BAW12", {{"flight", "BAW12"}}},
        {"escapedSpace", "flight=BA%2012", {{"flight", "BA 12"}}},
        {"utf8", "name=S%C3%A3o", {{"name", QString::fromUtf8("São")}}},
        {"escapedKey", "fl%69ght=1", {{"flight", "1"}}},
        {"laterReplaces", "a=1&b=2&a=3", {{"a", "3"}, {"b", "2"}}},
        {"valueHoldsEquals", "t=abc=def", {{"t", "abc=def"}}},
        {"plusIsKept", "x=a+b", {{"x", "a+b"}}},
        {"emptyValue", "x=", {{"x", ""}}},
        {"partWithoutEqualsSkipped", "noequals&x=1", {{"x", "1"}}},
        {"emptyKeySkipped", "=v&x=1", {{"x", "1"}}},
        {"emptyPartsSkipped", "&&x=1&", {{"x", "1"}}},
        {"badEscapeSkipped", "x=%zz&y=2", {{"y", "2"}}},
        {"shortEscapeSkipped", "y=2&x=%4", {{"y", "2"}}},
        {"notUtf8Skipped", "x=%FF%FE&y=2", {{"y", "2"}}},
        {"badEscapeInKeySkipped", "%x=1&y=2", {{"y", "2"}}},
        {"empty", "", {}},
    };
    // The case name is streamed into each failure so that a mismatch points at its row.
    for (const Case &c : cases)
        EXPECT_EQ(AppDelegate::parseQueryString(c.query), c.expected) << c.name;
}

// What a launch link changed: the feed's awaited flight and the hidden choices.
struct Effects {
    QString flight;                        // "" : none taken
    // std::nullopt means the key is absent from UserDefaults, which the expectations keep apart
    // from a stored 0.
    std::optional<qint64> planeDetails;    // "kvPlaneDetailsScreen"
    std::optional<qint64> tarnTest;        // "kTARNBETA" (and the setting TARNTest)
    std::optional<qint64> v2Design;        // "useV2PlaneDetailDesign"
    std::optional<qint64> oldSearch;       // "useOldSearch"
};

// The keys a link may write. LinkTable removes each of them before every case, so a value left by
// an earlier case cannot satisfy a later expectation.
const QStringList kHiddenKeys = {"kvPlaneDetailsScreen", "kTARNBETA", "useV2PlaneDetailDesign", "useOldSearch"};

// Reads the integer only when the key is present, so an absent key and a stored 0 compare
// differently.
std::optional<qint64> stored(const QString &key)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    return defaults.hasKey(key) ? std::optional<qint64>(defaults.integerForKey(key)) : std::nullopt;
}

// Every URL returns true, even one with another scheme or a rejected value; only the empty QUrl
// returns false. A bad flight or oldsearch value, such as the eleven characters of ABCDEFGHIJK or
// oldsearch=100, leaves every effect at its cleared state. A bad screen value only falls back to
// 0.
TEST(LaunchLink, LinkTable)
{
    struct Case {
        const char *name;
        QUrl url;
        bool answer;
        Effects effects;
    };
    // Effects lists flight, screen, tarntest, v2design and oldsearch in that order, and {} means
    // none of them changed.
    const QList<Case> cases = {
        {"flight", QUrl("kvkorvane://open?flight=BAW12"), true, {"BAW12", {}, {}, {}, {}}},
        {"flightWithSpace", QUrl("kvkorvane://open?flight=BA%2012"), true, {"BA 12", {}, {}, {}, {}}},
        {"noSlashes", QUrl("kvkorvane:open?flight=EZY1"), true, {"EZY1", {}, {}, {}, {}}},
        {"unknownKeysIgnored", QUrl("kvkorvane://x?unknown=1&flight=DLH4"), true, {"DLH4", {}, {}, {}, {}}},
        {"flightWithOtherCharacters", QUrl("kvkorvane://open?flight=BAW12%3Bx"), true, {}},
        {"flightTooLong", QUrl("kvkorvane://open?flight=ABCDEFGHIJK"), true, {}},
        {"flightEmpty", QUrl("kvkorvane://open?flight="), true, {}},
        {"oldSearchOn", QUrl("kvkorvane://x?oldsearch=1"), true, {"", {}, {}, {}, 1}},
        {"oldSearchOff", QUrl("kvkorvane://x?oldsearch=0"), true, {"", {}, {}, {}, 0}},
        {"oldSearchWord", QUrl("kvkorvane://x?oldsearch=yes"), true, {}},
        {"oldSearchTooLarge", QUrl("kvkorvane://x?oldsearch=100"), true, {}},
        {"oldSearchNegative", QUrl("kvkorvane://x?oldsearch=-1"), true, {}},
        {"v2DesignWithoutScreen", QUrl("kvkorvane://x?v2design=1"), true, {"", 0, {}, 1, {}}},
        {"v2DesignWithScreen", QUrl("kvkorvane://x?screen=1&v2design=1"), true, {"", 1, {}, 1, {}}},
        {"v2DesignWithBadScreen", QUrl("kvkorvane://x?v2design=1&screen=abc"), true, {"", 0, {}, 1, {}}},
        {"screen", QUrl("kvkorvane://x?screen=2"), true, {"", 2, {}, {}, {}}},
        {"tarnTest", QUrl("kvkorvane://x?tarntest=1"), true, {"", {}, 1, {}, {}}},
        {"allKeys", QUrl("kvkorvane://x?flight=AFR7&screen=1&tarntest=1&v2design=0&oldsearch=1"), true,
         {"AFR7", 1, 1, 0, 1}},
        {"otherScheme", QUrl("https://example.org/?flight=BAW12&oldsearch=1"), true, {}},
        {"noAddress", QUrl(), false, {}},
    };
    // One delegate serves all cases, so the resets below are what keeps the cases independent of
    // each other.
    AppDelegate delegate;
    kvLiveDataManager &feed = kvLiveDataManager::sharedInstance();
    kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    for (const Case &c : cases) {
        for (const QString &key : kHiddenKeys)
            platform::UserDefaults::standard().removeObjectForKey(key);
        // The setting is compared with the stored kTARNBETA value, so it is reset together with
        // the keys.
        settings.setTARNTest(0);
        // An empty flight number clears what the feed awaits, giving the baseline that
        // flightnoAPNS() is compared against.
        feed.processLaunchWithFlightNo(QString());

        EXPECT_EQ(delegate.handleOpenURL(c.url), c.answer) << c.name;
        EXPECT_EQ(feed.flightnoAPNS(), c.effects.flight) << c.name;
        // "v2design" writes the plane details choice even where "screen" was skipped.
        EXPECT_EQ(stored("kvPlaneDetailsScreen"), c.effects.planeDetails) << c.name;
        EXPECT_EQ(stored("kTARNBETA"), c.effects.tarnTest) << c.name;
        // With no kTARNBETA stored, value_or(0) expects the setting to be back at the 0 it was
        // reset to.
        EXPECT_EQ(settings.TARNTest(), c.effects.tarnTest.value_or(0)) << c.name;
        EXPECT_EQ(stored("useV2PlaneDetailDesign"), c.effects.v2Design) << c.name;
        EXPECT_EQ(stored("useOldSearch"), c.effects.oldSearch) << c.name;
        // openURL, which also takes a source application, must give the same answer as
        // handleOpenURL. It runs after the effects have been read, so whatever it writes is not
        // checked.
        EXPECT_EQ(delegate.openURL(c.url, QStringLiteral("org.example.source")), c.answer) << c.name;
    }
}

// A link names a flight: after the next merged reply the map selects its aircraft, or says it
// is not there.
class LaunchLinkOnTheMap : public ::testing::Test
{
protected:
    // The order matters. The simulator must listen before ServiceAddresses points the app at it,
    // and the app must have launched and loaded a first reply before the map controller is looked
    // up.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The list has the shape of a command line: the program name, then --services, then the
        // simulator's base URL.
        platform::ServiceAddresses::configure(
            {QStringLiteral("korvane"), QStringLiteral("--services"), QString::fromStdString(server.baseUrl())});
        ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
        // Waits up to 20000 ms for the first reply, so the tests have planes to pick a flight
        // from.
        ASSERT_TRUE(spinUntil([] { return kvLiveDataManager::sharedInstance().hasLoadedData(); }, 20000));
        // qobject_cast gives null when the map controller is of another type, and the assert then
        // stops the test.
        screen = qobject_cast<KVAppleMapViewController *>(delegate.viewController()->mapController());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override { server.stop(); }

    feedsim::FeedSimServer server;
    AppDelegate delegate;
    KVAppleMapViewController *screen = nullptr;
};

TEST_F(LaunchLinkOnTheMap, TheNamedFlightIsSelectedAfterTheNextReply)
{
    kvLiveDataManager &feed = kvLiveDataManager::sharedInstance();
    // Only a flight number of 1 to 10 letters, digits, spaces or hyphens is picked. This keeps the
    // link out of the rejected cases in LinkTable, such as the 11 characters of flightTooLong.
    const QRegularExpression flightText(QStringLiteral("^[A-Za-z0-9 -]{1,10}$"));
    kvLiveDataManager::PlanePtr named;
    for (const auto &plane : feed.getPlaneArray()) {
        if (flightText.match(plane->planeFlightNo()).hasMatch()) {
            named = plane;
            break;
        }
    }
    ASSERT_TRUE(named);
    // The number is percent-encoded so that a space, as in BA 12, survives inside the URL.
    ASSERT_TRUE(delegate.handleOpenURL(QUrl("kvkorvane://open?flight=" + QUrl::toPercentEncoding(named->planeFlightNo()))));
    // Starting the timer brings the next poll, and the selection is only expected once that reply
    // has been merged.
    feed.startTimer();
    ASSERT_TRUE(spinUntil([&] {
        // dynamic_pointer_cast gives null when the selected marker is not a plane, and that counts
        // as not yet selected.
        const auto selected = std::dynamic_pointer_cast<QUILPlane>(screen->selectedMarker());
        return selected && selected->planeFlightNo() == named->planeFlightNo();
    }, 20000));
}

TEST_F(LaunchLinkOnTheMap, AFlightThatIsNotThereIsReported)
{
    int notPresent = 0;
    // The observer counts each not-present notification. The token is kept so the observer can be
    // removed before the captured local counter goes out of scope.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kvLiveDataManager::kAPNSNotPresentNotification, nullptr, [&](const platform::Notification &) { ++notPresent; });
    ASSERT_TRUE(delegate.handleOpenURL(QUrl(QStringLiteral("kvkorvane://open?flight=ZZZ9999"))));
    kvLiveDataManager::sharedInstance().startTimer();
    // The wait succeeds only while the count is exactly 1, so the flight must be reported once.
    EXPECT_TRUE(spinUntil([&] { return notPresent == 1; }, 20000));
    // When the flight is absent, nothing is left selected.
    EXPECT_EQ(screen->selectedMarker(), nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
