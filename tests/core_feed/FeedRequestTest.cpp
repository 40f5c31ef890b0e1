// Feed requests and timers: the request paths, the 120 s and 20 s timers, the fast start, the
// single request in flight. Every timer and queue runs by hand.
#include "core/feed/kvFeedRequest.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "tests/core_feed/FeedTestSupport.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/ServiceAddresses.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cmath>
#include <limits>

using feedtest::FakeTransport;
using feedtest::ManualWorld;
using feedtest::fixture;
using Kind = kvLiveDataManager::RequestKind;
using Bounds = platform::GeoBounds;

namespace {

// The London bounds path under the settings SetUp chooses (ICAO type 1 gives IATA, FAA 1). The
// query runs routetype, bounds, FAA and has no ts, unlike the whole-world path.
const QString kLondonBoundsPath = QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&bounds=51.6,51.3,0.3,-0.5&FAA=1");
// Four edges in the order north, south, east, west, as the fourth value is the one "westNotFinite"
// makes infinite. The bounds text keeps this order.
const Bounds kLondon{51.6, 51.3, 0.3, -0.5};

// Each test gets its own hand-run world, feed and fake transport. Requests go out only when the
// world is drained, and timers fire only when its clock is advanced.
class FeedRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings object is shared by every test, and WholeWorldPaths changes it without
        // restoring it. SetUp therefore puts back IATA, FAA 1 and auto refresh on before each
        // fixture test.
        auto &settings = kvSettingsManager::sharedInstance();
        settings.setICAOType(1);
        settings.setFAAData(1);
        settings.setAutoRefresh(1);
        // Sends the fixture feed's requests to the fake transport, so transport.last() and paths()
        // see them. It needs feed already built, which member order ensures.
        transport.install(feed);
        // Clears log lines from earlier tests, so logContains and ExpectWarning match only what
        // this test produced.
        korvane::test::clearCapturedLog();
    }

    // Lets the operation queue start what it holds, answers the newest request, and runs the
    // parse and the merge that follow.
    void answerLast(const QByteArray &body)
    {
        // The first drain lets the queue start the operation. Without it the newest operation may
        // not have started when it is answered.
        world.drain();
        auto op = transport.last();
        // In gtest a fatal assertion inside a void helper returns only from the helper, so the
        // calling test goes on and fails on its own later checks.
        ASSERT_TRUE(op);
        // reply returns false for an operation that was cancelled, which is why
        // ACancelledRequestNeverReachesTheMerge expects false.
        ASSERT_TRUE(op->reply(body));
        world.drain();
    }

    // Declared first, so it is built before feed and transport and destroyed after them.
    ManualWorld world;
    kvLiveDataManager feed;
    FakeTransport transport;
};

// --- request paths --------------------------------------------------------------------------------

struct WholeWorldCase {
    const char *name;
    int icaoType;
    int faaData;
    // nullopt stands for a feed that has had no reply yet; the "noTimeStampYet" row shows it sends
    // ts=0.
    std::optional<double> timeStamp;
    const char *expected;
};

// gtest uses this to print a parameter, so a failure shows the case name rather than raw bytes.
void PrintTo(const WholeWorldCase &c, std::ostream *os)
{
    *os << c.name;
}

class WholeWorldPaths : public ::testing::TestWithParam<WholeWorldCase>
{
};

TEST_P(WholeWorldPaths, PathFollowsSettingsAndTimeStamp)
{
    // Worked rows: 700.9 becomes ts=700 and 1700000123.999 becomes ts=1700000123, so the seconds
    // are cut, not rounded. ICAO type 1 gives IATA and any other value, 2 included, gives ICAO.
    // The FAA value is printed as the integer given, so 3 gives FAA=3.
    const WholeWorldCase c = GetParam();
    auto &settings = kvSettingsManager::sharedInstance();
    settings.setICAOType(c.icaoType);
    settings.setFAAData(c.faaData);
    // A local manager, not the fixture's, so no transport is involved; only the path text is
    // built.
    kvLiveDataManager feed;
    feed.setTimeStamp(c.timeStamp);
    EXPECT_EQ(feed.wholeWorldPath(), QString::fromUtf8(c.expected)) << c.name;
}

// The lambda names each instance after the case's name field, so those names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeWorldPaths,
    ::testing::Values(
        WholeWorldCase{"iataScheduledTimeCut", 1, 1, 700.9, "/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=700"},
        WholeWorldCase{"icao", 0, 1, 700.9, "/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=1&ts=700"},
        WholeWorldCase{"noTimeStampYet", 1, 0, std::nullopt, "/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=0&ts=0"},
        WholeWorldCase{"icaoTypeNotExactlyOne", 2, 0, 0.0, "/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=0&ts=0"},
        WholeWorldCase{"faaIntValue", 1, 3, 1.0, "/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=3&ts=1"},
        WholeWorldCase{"realTime", 0, 0, 1700000123.999, "/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=0&ts=1700000123"}),
    [](const ::testing::TestParamInfo<WholeWorldCase> &info) { return std::string(info.param.name); });

struct BoundsCase {
    const char *name;
    Bounds bounds;
    const char *text;
};

void PrintTo(const BoundsCase &c, std::ostream *os)
{
    *os << c.name;
}

class BoundsTexts : public ::testing::TestWithParam<BoundsCase>
{
};

// Each number comes out in its shortest plain form with no exponent. 60 becomes "60", and
// 51.123456789 keeps all nine decimals. The edges stay in the order given: {4,3,2,1} gives
// "4,3,2,1".
TEST_P(BoundsTexts, EachNumberInItsPlainForm)
{
    const BoundsCase c = GetParam();
    EXPECT_EQ(kvFeedRequest::boundsText(c.bounds), QString::fromUtf8(c.text)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoundsTexts,
    ::testing::Values(BoundsCase{"london", {51.6, 51.3, 0.3, -0.5}, "51.6,51.3,0.3,-0.5"},
                      BoundsCase{"wholeDegrees", {60, 40, 10, -10}, "60,40,10,-10"},
                      BoundsCase{"manyDecimals", {51.123456789, -33.9, 151.2093, -179.99999}, "51.123456789,-33.9,151.2093,-179.99999"},
                      BoundsCase{"edgesInTheirOrder", {4, 3, 2, 1}, "4,3,2,1"}),
    [](const ::testing::TestParamInfo<BoundsCase> &info) { return std::string(info.param.name); });

TEST_F(FeedRequests, BoundsPathUsesTheBoundsText)
{
    EXPECT_EQ(feed.boundsPath(kLondon), kLondonBoundsPath);
    // Changing the shared settings right away changes the next bounds path to ICAO and FAA=0. The
    // path is built from the settings at call time.
    kvSettingsManager::sharedInstance().setICAOType(0);
    kvSettingsManager::sharedInstance().setFAAData(0);
    EXPECT_EQ(feed.boundsPath(kLondon),
              QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=ICAO&bounds=51.6,51.3,0.3,-0.5&FAA=0"));
}

TEST_F(FeedRequests, PathsIgnoreACommaDecimalLocale)
{
    // A default-constructed QLocale copies the current default so it can be restored at the end.
    // EXPECT failures do not stop the test, so the restore still runs.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // setlocale fails when the German locale is not installed. The Qt default is still German, so
    // the check still covers the Qt side.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when installed; the Qt default is set either way
    feed.setTimeStamp(700.9);
    // Even under a comma-decimal locale, 700.9 gives ts=700 and the bounds keep their decimal
    // points.
    EXPECT_EQ(feed.wholeWorldPath(), QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=700"));
    EXPECT_EQ(feed.boundsPath(kLondon), kLondonBoundsPath);
    // This resets the C numeric locale to "C" rather than to whatever was set before.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
}

TEST_F(FeedRequests, WholeWorldIsAPostToTheAppApiHostWithA20SecondTimeOut)
{
    feed.setTimeStamp(700.9);
    // The whole-world request is a POST with an empty body, a 20 s timeout and a 64 MiB cap. Its
    // host and port come from the AppApi base URL.
    feed.updateLiveDataFromServer();
    world.drain();
    auto op = transport.last();
    ASSERT_TRUE(op);
    EXPECT_TRUE(op->wasStarted());
    EXPECT_EQ(op->request().method, platform::HttpMethod::Post);
    EXPECT_TRUE(op->request().body.isEmpty());
    EXPECT_EQ(op->request().timeout, std::chrono::milliseconds(20000));
    EXPECT_EQ(op->request().maxBodySize, 64 * 1024 * 1024);
    const QUrl base = platform::ServiceAddresses::baseUrl(platform::Service::AppApi);
    EXPECT_EQ(op->request().url.host(), base.host());
    EXPECT_EQ(op->request().url.port(), base.port());
    EXPECT_EQ(op->pathAndQuery(), QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=700"));
}

TEST_F(FeedRequests, BoundsRequestKeepsThePlatformTimeOut)
{
    feed.updateLiveDataFromServerWithBounds(kLondon);
    world.drain();
    auto op = transport.last();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->pathAndQuery(), kLondonBoundsPath);
    // Only the whole-world request sets its own 20 s timeout; the bounds request keeps the
    // platform default.
    EXPECT_EQ(op->request().timeout, platform::HttpRequest::kDefaultTimeout);
    EXPECT_EQ(op->request().maxBodySize, 64 * 1024 * 1024);
}

// --- one request in flight ------------------------------------------------------------------------

TEST_F(FeedRequests, ANewRequestCancelsThePendingOneBeforeItIsQueued)
{
    feed.updateLiveDataFromServer();
    world.drain();
    // Starting a second request cancels the first one. Both reach the transport, but the shared
    // queue then holds one operation.
    feed.updateLiveDataFromServer();
    world.drain();
    ASSERT_EQ(transport.count(), 2u);
    auto first = transport.operations()[0];
    auto second = transport.operations()[1];
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(second->isCancelled());
    EXPECT_EQ(feed.sharedQueue()->operationCount(), 1);
}

TEST_F(FeedRequests, ACancelledRequestNeverReachesTheMerge)
{
    feed.updateLiveDataFromServer();
    world.drain();
    auto first = transport.last();
    feed.updateLiveDataFromServerWithBounds(kLondon);
    world.drain();
    // The answer to the cancelled whole-world request is refused, so no planes are merged and the
    // global-data flag stays false.
    EXPECT_FALSE(first->reply(fixture(QStringLiteral("whole_world.json"))));
    world.drain();
    EXPECT_EQ(feed.planeCount(), 0);
    EXPECT_FALSE(feed.hasGotGlobalData());
}

TEST_F(FeedRequests, StopTimerLetsTheRequestInFlightMerge)
{
    feedtest::NotificationRecorder notes;
    feed.startTimer();
    // stopTimer drops both timers but not the request already sent. Its reply still merges the
    // fixture's 4 planes and posts each notification once.
    feed.stopTimer();
    EXPECT_FALSE(feed.pollTimer());
    EXPECT_FALSE(feed.deltaTimer());
    answerLast(fixture(QStringLiteral("whole_world.json")));
    EXPECT_EQ(feed.planeCount(), 4);
    EXPECT_EQ(notes.count(kvLiveDataManager::kJsonUpdatedNotification), 1);
    EXPECT_EQ(notes.count(kvLiveDataManager::kDataUpdateNotification), 1);
}

// The failure is a warning that names the request without its query.
TEST_F(FeedRequests, AFailedRequestIsLoggedAndChangesNothing)
{
    // The path is appended without a slash, so the base URL's string form ends in one. The logged
    // address has no query, which the regular expression in AFailedFastStartIsLoggedAsOne also
    // requires with [^?]*.
    const QString address = platform::ServiceAddresses::baseUrl(platform::Service::AppApi).toString()
        + QStringLiteral("APPAPI/planeUpdateFAA.php");
    korvane::test::ExpectWarning failed(QStringLiteral("Failed: The request timed out. (live feed whole-world "
                                                       "request, POST %1)").arg(address));
    feed.startTimer();
    world.drain();
    ASSERT_TRUE(transport.last()->fail(QStringLiteral("The request timed out.")));
    world.drain();
    EXPECT_EQ(failed.matched(), 1) << korvane::test::capturedLog().join('\n').toStdString();
    // A failed request leaves first load incomplete and the store empty. Both timers stay valid,
    // so later ticks still poll.
    EXPECT_FALSE(feed.firstLoadComplete());
    EXPECT_EQ(feed.planeCount(), 0);
    EXPECT_TRUE(feed.pollTimer() && feed.pollTimer()->isValid());
    EXPECT_TRUE(feed.deltaTimer() && feed.deltaTimer()->isValid());
}

TEST_F(FeedRequests, AFailedFastStartIsLoggedAsOne)
{
    korvane::test::ExpectWarning failed(
        QRegularExpression(QStringLiteral("^Failed: Refused \\(live feed fast-start request, POST http://[^?]*/APPAPI/planeUpdateFAA.php\\)$")));
    feed.updateLiveDataFromServerWithBounds(kLondon);
    // The fast-start request is failed without a drain first. Its warning calls it a fast-start
    // request, unlike the whole-world one.
    ASSERT_TRUE(transport.last()->fail(QStringLiteral("Refused")));
    world.drain();
    EXPECT_EQ(failed.matched(), 1) << korvane::test::capturedLog().join('\n').toStdString();
}

TEST_F(FeedRequests, ABodyThatIsNotJsonIsAFailure)
{
    korvane::test::ExpectWarning failed(QRegularExpression(
        QStringLiteral("^Failed: The feed reply is not valid JSON.* \\(live feed whole-world request, POST .*/APPAPI/planeUpdateFAA.php\\)$")));
    feed.updateLiveDataFromServer();
    // A body that does not parse as JSON is logged as a failure, and no main dictionary is kept.
    answerLast("<html>502</html>");
    EXPECT_EQ(failed.matched(), 1) << korvane::test::capturedLog().join('\n').toStdString();
    EXPECT_FALSE(feed.firstLoadComplete());
    EXPECT_FALSE(feed.mainDictionary());
}

TEST_F(FeedRequests, RowsWithImpossiblePositionsAreSkippedAndCounted)
{
    feed.updateLiveDataFromServer();
    // Only GOOD01 survives. NORTH9 has latitude 95.2, above 90, and EAST99 has longitude 181,
    // above 180. SHORT1 has 6 of the 13 values. That makes 3 skipped rows in the single log line.
    answerLast(R"({"planes":{
        "GOOD01":["A320","EGLL-LFPG","G-EUUA","BAW304",51.47,-0.46,12000,135,310,1700000000,"4521",0,"BA304"],
        "NORTH9":["A320","EGLL-LFPG","G-EUUB","BAW305",95.2,-0.46,12000,135,310,1700000000,"4522",0,"BA305"],
        "EAST99":["A320","EGLL-LFPG","G-EUUC","BAW306",51.47,181,12000,135,310,1700000000,"4523",0,"BA306"],
        "SHORT1":["A320","EGLL-LFPG","G-EUUD","BAW307",51.47,-0.46]}})");
    EXPECT_EQ(feed.planeCount(), 1);
    EXPECT_TRUE(feed.doesPlaneExist(QStringLiteral("GOOD01")));
    EXPECT_FALSE(feed.doesPlaneExist(QStringLiteral("NORTH9")));
    EXPECT_FALSE(feed.doesPlaneExist(QStringLiteral("EAST99")));
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Skipped 3 feed rows without 13 values of the right "
                                                          "kinds or have an impossible position")));
}

// --- timers ---------------------------------------------------------------------------------------

TEST_F(FeedRequests, StartTimerSendsTheWholeWorldAndArmsBothTimers)
{
    feed.startTimer();
    world.drain();
    ASSERT_EQ(transport.count(), 1u);
    // With no reply yet the timestamp is unset, so the first whole-world path carries ts=0.
    EXPECT_EQ(transport.paths().front(), QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=0"));
    ASSERT_TRUE(feed.pollTimer());
    ASSERT_TRUE(feed.deltaTimer());
    EXPECT_DOUBLE_EQ(feed.pollTimer()->timeInterval(), 120.0);
    EXPECT_TRUE(feed.pollTimer()->repeats());
    EXPECT_DOUBLE_EQ(feed.deltaTimer()->timeInterval(), 20.0);
    EXPECT_TRUE(feed.deltaTimer()->repeats());

    // Starting again replaces both timers.
    auto oldPoll = feed.pollTimer();
    auto oldDelta = feed.deltaTimer();
    // A second startTimer invalidates both earlier timers and arms new ones.
    feed.startTimer();
    EXPECT_FALSE(oldPoll->isValid());
    EXPECT_FALSE(oldDelta->isValid());
    EXPECT_TRUE(feed.pollTimer()->isValid());
}

TEST_F(FeedRequests, TwentySecondTickWithoutBoundsSendsNothing)
{
    feed.startTimer();
    world.drain();
    // A 20 s tick with no stored bounds sends nothing, so the count stays at the one startTimer
    // request.
    world.clock->advance(20.0);
    world.drain();
    EXPECT_EQ(transport.count(), 1u);
}

TEST_F(FeedRequests, TwentySecondTickAsksForTheWholeWorldUntilItHasArrived)
{
    feed.startTimer();
    world.drain();
    // With bounds stored but no whole-world reply yet, the 20 s tick asks for the whole world
    // again. That cancels the first request.
    feed.setMainBoundsArray(kLondon);
    world.clock->advance(20.0);
    world.drain();
    ASSERT_EQ(transport.count(), 2u);
    EXPECT_TRUE(transport.operations()[0]->isCancelled());
    EXPECT_EQ(transport.paths()[1], QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=0"));

    answerLast(fixture(QStringLiteral("whole_world.json")));
    ASSERT_TRUE(feed.hasGotGlobalData());
    // Once whole-world data has arrived, the 20 s tick sends the bounds path instead.
    world.clock->advance(20.0);
    world.drain();
    ASSERT_EQ(transport.count(), 3u);
    EXPECT_EQ(transport.paths()[2], kLondonBoundsPath);

    // The bounds reply adds and updates, and removes nothing.
    answerLast(fixture(QStringLiteral("bounds_london.json")));
    // The whole-world fixture has 4 planes. The bounds fixture lists 2, only one of them new, and
    // removes nothing, so the count becomes 5.
    EXPECT_EQ(feed.planeCount(), 5);
}

TEST_F(FeedRequests, HundredTwentySecondTickRequestsTheWholeWorldAndRearmsTheBoundsTimer)
{
    feed.setMainBoundsArray(kLondon);
    feed.startTimer();
    answerLast(fixture(QStringLiteral("whole_world.json")));
    const double ts = *feed.timeStamp();
    // Ticks at 20, 40, 60, 80 and 100 s each send the bounds path. With the startTimer request
    // that makes 6.
    world.clock->advance(100.0); // five bounds polls
    world.drain();
    const std::size_t before = transport.count();
    EXPECT_EQ(before, 6u);
    auto deltaBefore = feed.deltaTimer();

    // At 120 s both the poll timer and the old 20 s timer are due, yet only one request goes out.
    // It is the whole world, with ts set to the reply's timestamp cut to whole seconds.
    world.clock->advance(20.0); // the 120 s tick (and not the old bounds tick)
    world.drain();
    EXPECT_EQ(transport.count(), before + 1);
    EXPECT_EQ(transport.paths().back(),
              QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=%1").arg(qint64(ts)));
    EXPECT_FALSE(deltaBefore->isValid());
    ASSERT_TRUE(feed.deltaTimer());
    EXPECT_TRUE(feed.deltaTimer()->isValid());
    // The 20 s timer is replaced, so the next bounds poll falls 20 s after the 120 s tick, at 140
    // s.
    EXPECT_DOUBLE_EQ(feed.deltaTimer()->fireDate(), world.clock->now() + 20.0);
}

TEST_F(FeedRequests, AutoRefreshOffStopsRequestsAfterTheFirstHundredTwentySecondTick)
{
    // With auto refresh off, the 20 s polls still run until the 120 s tick. At that tick nothing
    // is sent and the 20 s timer is dropped.
    kvSettingsManager::sharedInstance().setAutoRefresh(0);
    feed.setMainBoundsArray(kLondon);
    feed.startTimer();
    answerLast(fixture(QStringLiteral("whole_world.json")));
    world.clock->advance(119.0);
    world.drain();
    const std::size_t before = transport.count();
    world.clock->advance(1.0);
    world.drain();
    EXPECT_EQ(transport.count(), before);
    EXPECT_FALSE(feed.deltaTimer());
    world.clock->advance(600.0);
    world.drain();
    EXPECT_EQ(transport.count(), before);
    // The poll timer stays armed but sends nothing, even 600 s later. Only a new startTimer sends
    // again.
    EXPECT_TRUE(feed.pollTimer()->isValid());

    feed.startTimer();
    world.drain();
    EXPECT_EQ(transport.count(), before + 1);
}

TEST_F(FeedRequests, HundredTwentySecondTickBeforeAnyReplyStartsTheFastStart)
{
    feed.startTimer();
    world.drain();
    // No reply has come, so the 20 s ticks up to 100 s send nothing; no bounds are stored yet
    // either. The bounds set at 119 s are what the 120 s tick uses.
    world.clock->advance(119.0);
    world.drain();
    feed.setMainBoundsArray(kLondon);
    const std::size_t before = transport.count();
    world.clock->advance(1.0);
    world.drain();
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Not got it, starting fast start")));
    EXPECT_EQ(transport.count(), before + 1);
    EXPECT_EQ(transport.paths().back(), kLondonBoundsPath);
    EXPECT_FALSE(feed.deltaTimer());

    // The fast-start reply removes what it does not list and ends the fast start.
    answerLast(fixture(QStringLiteral("bounds_london.json")));
    EXPECT_TRUE(feed.firstLoadComplete());
    EXPECT_FALSE(feed.hasGotGlobalData());
    EXPECT_EQ(feed.planeCount(), 2);
}

// --- fast start -----------------------------------------------------------------------------------

TEST_F(FeedRequests, FastStartAsksForTheBoundsAndClearsTheWholeWorldFlag)
{
    feed.startTimer();
    // Even an empty reply completes the first load.
    answerLast(fixture(QStringLiteral("empty_planes.json"))); // an empty reply
    ASSERT_TRUE(feed.firstLoadComplete());

    // A new manager that has had no reply yet, so its fast start still sends.
    kvLiveDataManager fresh;
    transport.install(fresh);
    // A fast start stores its bounds as the main array and clears the whole-world flag before the
    // reply comes.
    fresh.updateLiveDataFromServerWithBounds(kLondon);
    world.drain();
    EXPECT_EQ(transport.paths().back(), kLondonBoundsPath);
    EXPECT_EQ(fresh.mainBoundsArray(), kLondon);
    EXPECT_FALSE(fresh.hasGotGlobalData());
}

TEST_F(FeedRequests, FastStartAfterTheFirstReplySendsNothing)
{
    const Bounds stored{10, 0, 10, 0};
    feed.setMainBoundsArray(stored);
    feed.updateLiveDataFromServer();
    answerLast(fixture(QStringLiteral("whole_world.json")));
    const std::size_t before = transport.count();
    // After the first reply a fast start sends nothing and leaves the stored bounds and the
    // global-data flag alone.
    feed.updateLiveDataFromServerWithBounds(kLondon);
    world.drain();
    EXPECT_EQ(transport.count(), before);
    EXPECT_EQ(feed.mainBoundsArray(), stored);
    EXPECT_TRUE(feed.hasGotGlobalData());
}

struct UnusableBoundsCase {
    const char *name;
    std::optional<Bounds> bounds;
    const char *logLine;
};

void PrintTo(const UnusableBoundsCase &c, std::ostream *os)
{
    *os << c.name;
}

// Derives from FeedRequests to get its SetUp and members, and WithParamInterface supplies
// GetParam.
class FastStartWithoutUsableBounds : public FeedRequests, public ::testing::WithParamInterface<UnusableBoundsCase>
{
};

TEST_P(FastStartWithoutUsableBounds, EndsTheFastStartAndKeepsTheStoredArray)
{
    const UnusableBoundsCase c = GetParam();
    // Missing bounds log "No array". Any NaN or infinite edge, the west one included, logs "Out of
    // bounds". Either way the fast start ends without a request and stores no array.
    feed.updateLiveDataFromServerWithBounds(c.bounds);
    world.drain();
    EXPECT_TRUE(korvane::test::logContains(QString::fromUtf8(c.logLine))) << c.name;
    EXPECT_TRUE(feed.firstLoadComplete());
    EXPECT_EQ(transport.count(), 0u);
    EXPECT_FALSE(feed.mainBoundsArray().has_value());

    // A later 20 s tick finds no usable array and does nothing.
    feed.updateLiveDataFromServerWithCurrentBounds();
    world.drain();
    EXPECT_EQ(transport.count(), 0u);

    // A fast start is over for good.
    feed.updateLiveDataFromServerWithBounds(kLondon);
    world.drain();
    EXPECT_EQ(transport.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FastStartWithoutUsableBounds,
    ::testing::Values(UnusableBoundsCase{"nil", std::nullopt, "No array"},
                      UnusableBoundsCase{"notFinite",
                                         Bounds{51.6, std::numeric_limits<double>::quiet_NaN(), 0.3, -0.5},
                                         "Out of bounds"},
                      UnusableBoundsCase{"infinite",
                                         Bounds{51.6, 51.3, std::numeric_limits<double>::infinity(), -0.5},
                                         "Out of bounds"},
                      UnusableBoundsCase{"westNotFinite",
                                         Bounds{51.6, 51.3, 0.3, -std::numeric_limits<double>::infinity()},
                                         "Out of bounds"}),
    [](const ::testing::TestParamInfo<UnusableBoundsCase> &info) { return std::string(info.param.name); });

TEST_F(FeedRequests, UnusableBoundsDoNotReplaceGoodOnes)
{
    feed.setMainBoundsArray(kLondon);
    // A NaN west edge is refused, and the London bounds already stored are kept.
    feed.updateLiveDataFromServerWithBounds(Bounds{1, 2, 3, std::numeric_limits<double>::quiet_NaN()});
    world.drain();
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Out of bounds")));
    EXPECT_EQ(feed.mainBoundsArray(), kLondon);
    // The next 20 s tick asks for the whole world (no whole-world data yet) and does not fail.
    feed.updateLiveDataFromServerWithCurrentBounds();
    world.drain();
    ASSERT_EQ(transport.count(), 1u);
    EXPECT_EQ(transport.paths().front(), QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=0"));
}

TEST_F(FeedRequests, MapScreensStoreOnlyFiniteBounds)
{
    // Every edge must be finite for the bounds to be stored. nullopt and an infinite east edge
    // both leave the earlier {1,2,3,4} in place.
    feed.setMainBoundsArray(Bounds{1, 2, 3, 4});
    EXPECT_EQ(feed.mainBoundsArray(), (Bounds{1, 2, 3, 4}));
    feed.setMainBoundsArray(std::nullopt);
    feed.setMainBoundsArray(Bounds{9, 9, std::numeric_limits<double>::infinity(), 9});
    EXPECT_EQ(feed.mainBoundsArray(), (Bounds{1, 2, 3, 4}));
}

} // namespace
