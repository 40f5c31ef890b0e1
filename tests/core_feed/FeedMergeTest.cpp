// Merging replies into the aircraft store: which replies remove aircraft, the notifications,
// the push and launch follow-ups, back-to-back replies and the readers.
#include "core/feed/kvLiveDataManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/model/KVSantaPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "tests/core_feed/FeedTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>

using feedtest::ManualWorld;
using feedtest::NotificationRecorder;
using feedtest::fixture;
using feedtest::mergeReply;
using feedtest::storedHexes;
using Kind = kvLiveDataManager::RequestKind;

namespace {

// Exercises kvLiveDataManager's merge of feed replies into its store of aircraft objects, driven
// by a ManualWorld whose executor holds queued tasks until a test runs them. Most tests call
// merge(), which hands a fixture or a literal body to mergeReply and runs it to the end. Others
// call setMainDictionary and parseLiveData directly, then run chosen queues with runAll, runAt or
// drain to stage how merge tasks, removal passes, completions and main-queue work interleave.
// NotificationRecorder captures posted names in order, so the kJson, kData and push or launch
// follow-ups can be compared as lists. The filter and settings singletons outlive each test, so
// tests that switch the filter on switch it off before returning.
const QString kJson = kvLiveDataManager::kJsonUpdatedNotification;
const QString kData = kvLiveDataManager::kDataUpdateNotification;
// Posted after kJson and kData when a pending push's hex code is in the reply.
const QString kApns = kvLiveDataManager::kAPNSProcessedNotification;
// Posted for a pending push whose hex code is missing from the reply, and for a pending launch
// whose flight number matches no stored callsign.
const QString kNotPresent = kvLiveDataManager::kAPNSNotPresentNotification;
// Posted when a pending launch's flight number matches a stored callsign exactly.
const QString kLaunch = kvLiveDataManager::kLaunchProcessedNotification;

class FeedMerge : public ::testing::Test
{
protected:
    // The log capture is shared, so it is cleared before each test so that logContains only sees
    // this test's lines.
    void SetUp() override { korvane::test::clearCapturedLog(); }

    // Overloads split on argument type: a QString names a fixture file that fixture() loads, and a
    // QByteArray is merged as the literal reply body; both run the reply through mergeReply with
    // this fixture's world and feed.
    void merge(Kind kind, const QString &fixtureName) { mergeReply(world, feed, kind, fixture(fixtureName)); }
    void merge(Kind kind, const QByteArray &body) { mergeReply(world, feed, kind, body); }

    // Declared before feed, so it is constructed before the manager and destroyed after it.
    ManualWorld world;
    // A fresh manager for each test; the notification center, filter and settings singletons it
    // works with are not reset between tests.
    kvLiveDataManager feed;
};

// The four hex codes stored after merging whole_world.json, in the form storedHexes reports them.
const QStringList kWholeWorld{"3C6444", "400A1B", "A1B2C3", "C0FFEE"};

// --- which replies remove -------------------------------------------------------------------------

struct RemovalCase {
    const char *name;
    Kind kind;
    // Fixture merged second, with this case's kind, on top of the whole-world reply.
    const char *second;
    // Hex codes storedHexes should report after the second merge.
    QStringList expected;
    // Hex codes getRemoveArray should hold after the second merge, compared sorted.
    QStringList removed;
};

// gtest calls this to print a failing parameter, so only the case name is shown instead of the
// struct's raw bytes.
void PrintTo(const RemovalCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplyRemoval : public FeedMerge, public ::testing::WithParamInterface<RemovalCase>
{
};

// Starts from the four whole-world aircraft and merges the case's second reply. For
// fastStartRemovesMissing, bounds_london.json lists 400A1B and 406B2A, so the other three are
// dropped and appear in getRemoveArray. With boundsKeepsMissing, the same reply keeps all four,
// adds 406B2A and removes nothing.
TEST_P(ReplyRemoval, WholeWorldAndFastStartRemoveBoundsKeeps)
{
    const RemovalCase c = GetParam();
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    ASSERT_EQ(storedHexes(feed), kWholeWorld);
    merge(c.kind, QString::fromUtf8(c.second));
    EXPECT_EQ(storedHexes(feed), c.expected) << c.name;
    // getRemoveArray order is not part of the contract, so the hex codes are sorted before the
    // comparison.
    QStringList removed;
    for (const auto &plane : feed.getRemoveArray())
        removed.append(plane->adsHex());
    removed.sort();
    EXPECT_EQ(removed, c.removed) << c.name;
}

// The name generator turns each case's name into the test name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyRemoval,
    ::testing::Values(RemovalCase{"wholeWorldRemovesMissing", Kind::WholeWorld, "whole_world_next.json",
                                  {"400A1B", "7C1234", "A1B2C3"}, {"3C6444", "C0FFEE"}},
                      RemovalCase{"boundsKeepsMissing", Kind::BoundsPoll, "bounds_london.json",
                                  {"3C6444", "400A1B", "406B2A", "A1B2C3", "C0FFEE"}, {}},
                      RemovalCase{"fastStartRemovesMissing", Kind::FastStart, "bounds_london.json",
                                  {"400A1B", "406B2A"}, {"3C6444", "A1B2C3", "C0FFEE"}}),
    [](const ::testing::TestParamInfo<RemovalCase> &info) { return std::string(info.param.name); });

// A later reply for a stored hex code updates the same object, so pointers held elsewhere stay
// valid. Position and altitude take the new values, but the threaded title keeps what it got at
// creation.
TEST_F(FeedMerge, AStoredAircraftIsUpdatedInPlace)
{
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    const auto before = feed.getPlaneObject(QStringLiteral("400A1B"));
    ASSERT_TRUE(before);
    const QString title = before->threadedTitle();
    merge(Kind::BoundsPoll, QStringLiteral("bounds_london.json"));
    const auto after = feed.getPlaneObject(QStringLiteral("400A1B"));
    EXPECT_EQ(after.get(), before.get());
    EXPECT_DOUBLE_EQ(after->altitude(), 14000);
    EXPECT_DOUBLE_EQ(after->lat(), 51.3);
    EXPECT_DOUBLE_EQ(after->threadedCoordinate().latitude, 51.3);
    EXPECT_DOUBLE_EQ(after->threadedCoordinate().longitude, -0.2);
    EXPECT_EQ(after->threadedTitle(), title); // texts are made at creation only
    EXPECT_TRUE(after->timestamp().isNull());
}

// A new aircraft copies every row field from the reply, and once the merge has run to the end both
// its coordinate and its threaded coordinate sit at the row's latitude and longitude.
TEST_F(FeedMerge, ANewAircraftCarriesItsRowAndPosition)
{
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    const auto plane = feed.getPlaneObject(QStringLiteral("A1B2C3"));
    ASSERT_TRUE(plane);
    const FeedRow row = plane->row();
    EXPECT_EQ(row.planeType, QStringLiteral("B738"));
    EXPECT_EQ(row.planeRoute, QStringLiteral("KJFK-KBOS"));
    EXPECT_EQ(row.planeReg, QStringLiteral("N12345"));
    EXPECT_EQ(row.planeFlightNo, QStringLiteral("AAL12"));
    EXPECT_EQ(row.squawk, QStringLiteral("2217"));
    EXPECT_EQ(row.dataType, 1);
    EXPECT_EQ(row.planeActualFlightNo, QStringLiteral("AA12"));
    EXPECT_DOUBLE_EQ(plane->coordinate().latitude, 40.6413);
    EXPECT_DOUBLE_EQ(plane->threadedCoordinate().longitude, -73.7781);
}

// Holds the main queue back while every other queue runs. It then checks that the finishing work
// for new aircraft is a single main-queue task queued ahead of the kJson delivery, so an observer
// on the main queue never sees an unfinished aircraft.
TEST_F(FeedMerge, NewAircraftAreFinishedByOneMainQueueTaskBeforeTheNotificationsReachTheMainQueue)
{
    // Label pendingLabels reports for the main queue; tasks with it are held back by the loop
    // below.
    const QString mainLabel = QStringLiteral("com.apple.main-thread");
    // What a map screen sees when the notification reaches it on the main queue.
    struct Seen {
        int deliveries = 0;
        bool allFinished = true;
    };
    // Held by shared_ptr because the observer lambda copies it and runs later, on the main queue
    // during drain.
    auto seen = std::make_shared<Seen>();
    auto &center = platform::NotificationCenter::defaultCenter();
    // For each stored aircraft, compares the snapshot's coordinate, threaded coordinate and map
    // point with the row position and checks both threaded texts are set; any mismatch clears
    // allFinished.
    const auto token = center.addObserver(kJson, platform::DispatchQueue::main(), [this, seen](const auto &) {
        ++seen->deliveries;
        for (const auto &plane : feed.getPlaneArray()) {
            const auto s = plane->snapshot();
            const platform::Coordinate position{s.row.lat, s.row.lon};
            if (s.coordinate != position || s.threadedCoordinate != position
                || s.mapPoint != platform::mapPointForCoordinate(position) || s.threadedTitle.isNull()
                || s.threadedSubtitle.isNull())
                seen->allFinished = false;
        }
    });

    feed.setMainDictionary(feedtest::parsedFixture(QStringLiteral("whole_world.json")));
    feed.parseLiveData(false, true);
    // Everything but the main queue: the merge, the removal pass and the completion.
    for (bool ran = true; ran;) {
        ran = false;
        const QStringList labels = world.executor->pendingLabels();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (labels[i] != mainLabel) {
                ran = world.executor->runAt(std::size_t(i));
                break;
            }
        }
    }
    // Four new aircraft, one creation task, queued ahead of the notification's delivery.
    EXPECT_EQ(world.executor->pendingLabels(), (QStringList{mainLabel, mainLabel}));
    // The aircraft is already in the store before the main-queue task runs, yet it has no threaded
    // title and a default coordinate.
    const auto plane = feed.getPlaneObject(QStringLiteral("A1B2C3"));
    ASSERT_TRUE(plane);
    EXPECT_TRUE(plane->threadedTitle().isNull());
    EXPECT_EQ(plane->coordinate(), platform::Coordinate{});

    // drain runs the two main-queue tasks in queue order, creation first, so the observer below
    // counts one delivery with everything finished.
    world.drain();
    // The default center is shared, so the observer is removed before the test ends.
    center.removeObserver(token);
    EXPECT_EQ(seen->deliveries, 1);
    EXPECT_TRUE(seen->allFinished);
    EXPECT_EQ(plane->title(), QStringLiteral("N12345 AA12"));
    EXPECT_EQ(plane->coordinate(), (platform::Coordinate{40.6413, -73.7781}));
}

// The serial queue runs after each parse while the main queue waits, so the creation step for
// ABCDEF is still pending when the second reply (altitude 2000) merges; a subtitle with 2000ft
// shows creation reads the aircraft's current values.
TEST_F(FeedMerge, ACreationStepAfterALaterReplyTakesTheLaterValues)
{
    // The main queue lags behind two replies: the aircraft ends at the second reply's position
    // and with titles from its values.
    feed.setMainDictionary(feedtest::parsedBody(feedtest::replyWithHexes({"ABCDEF"}, 1000.0)));
    feed.parseLiveData(true, false);
    // Runs only the serial queue's merge work; the main-queue creation step stays queued.
    world.executor->runAll(QStringLiteral("com.quillmere.serialqueue"));
    feed.setMainDictionary(feedtest::parsedBody(feedtest::replyWithHexes({"ABCDEF"}, 2000.0)));
    feed.parseLiveData(true, false);
    world.executor->runAll(QStringLiteral("com.quillmere.serialqueue"));
    world.drain();
    const auto plane = feed.getPlaneObject(QStringLiteral("ABCDEF"));
    ASSERT_TRUE(plane);
    EXPECT_TRUE(plane->subtitle().contains(QStringLiteral("2000ft"))) << plane->subtitle().toStdString();
    // The coordinate set by the late creation step matches the latest lat and lon.
    EXPECT_EQ(plane->coordinate(), (platform::Coordinate{plane->lat(), plane->lon()}));
}

// --- notifications and flags ----------------------------------------------------------------------

TEST_F(FeedMerge, ANonEmptyReplyPostsJsonUpdatedThenDataUpdate)
{
    // Created after the fixture's setup, so it records only this merge's posts, in posting order.
    NotificationRecorder notes;
    // Wall-clock seconds before the merge; the 0.001 s slack allows for millisecond rounding
    // between this reading and the manager's.
    const double before = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    EXPECT_EQ(notes.names(), (QStringList{kJson, kData}));
    ASSERT_TRUE(feed.timeStamp().has_value());
    EXPECT_GE(*feed.timeStamp(), before - 0.001);
    EXPECT_TRUE(feed.firstLoadComplete());
    EXPECT_TRUE(feed.hasGotGlobalData());
    EXPECT_TRUE(feed.hasLoadedData());
    EXPECT_FALSE(feed.alreadyLoading());
}

// Bounds and fast-start replies complete the first load, but hasLoadedData, which the whole-world
// reply in the previous test sets, stays false for both.
TEST_F(FeedMerge, BoundsAndFastStartRepliesDoNotCountAsWholeWorld)
{
    merge(Kind::BoundsPoll, QStringLiteral("bounds_london.json"));
    EXPECT_TRUE(feed.firstLoadComplete());
    EXPECT_FALSE(feed.hasLoadedData());
    merge(Kind::FastStart, QStringLiteral("bounds_london.json"));
    EXPECT_FALSE(feed.hasLoadedData());
}

struct EmptyCase {
    const char *name;
    // Raw body merged as a whole-world reply after a real one.
    QByteArray body;
};

void PrintTo(const EmptyCase &c, std::ostream *os)
{
    *os << c.name;
}

class EmptyReplies : public FeedMerge, public ::testing::WithParamInterface<EmptyCase>
{
};

// After a real whole-world merge and a pending push for 400A1B, each empty or unusable body must
// log the message, post nothing, keep all four aircraft and the timestamp, and leave the push
// pending even though 400A1B is stored.
TEST_P(EmptyReplies, AnEmptyReplyIsLoggedAndPostsNothing)
{
    const EmptyCase c = GetParam();
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    const auto ts = feed.timeStamp();
    feed.processAPNSWithAdsHex(QStringLiteral("400A1B"));
    NotificationRecorder notes;
    // Drops the first merge's log lines, so the check below only matches output from the empty
    // reply.
    korvane::test::clearCapturedLog();
    merge(Kind::WholeWorld, c.body);
    EXPECT_TRUE(korvane::test::logContains(
        QStringLiteral("We had an empty response, probably from a fast start operation")))
        << c.name;
    EXPECT_TRUE(notes.names().isEmpty()) << c.name;
    EXPECT_EQ(storedHexes(feed), kWholeWorld) << c.name;
    EXPECT_EQ(feed.timeStamp(), ts) << c.name;
    EXPECT_TRUE(feed.processAPNS()) << c.name; // still waiting for a non-empty reply
}

// Bodies with no usable rows: an empty planes object, no planes key, planes not an object, every
// row rejected, or a top-level array; the merge treats all of them as an empty reply.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptyReplies,
    ::testing::Values(EmptyCase{"planesEmpty", fixture(QStringLiteral("empty_planes.json"))},
                      EmptyCase{"noPlanes", fixture(QStringLiteral("no_planes.json"))},
                      EmptyCase{"planesNotObject", fixture(QStringLiteral("planes_not_object.json"))},
                      EmptyCase{"everyRowMalformed", R"({"planes":{"A":[1,2,3],"B":"x"}})"},
                      EmptyCase{"topLevelArray", "[]"}),
    [](const ::testing::TestParamInfo<EmptyCase> &info) { return std::string(info.param.name); });

// A fast start that returns no rows still ends the first load, but sets no timestamp and stores no
// aircraft.
TEST_F(FeedMerge, AnEmptyFirstReplyEndsTheFastStart)
{
    merge(Kind::FastStart, QStringLiteral("empty_planes.json"));
    EXPECT_TRUE(feed.firstLoadComplete());
    EXPECT_FALSE(feed.timeStamp().has_value());
    EXPECT_EQ(feed.planeCount(), 0);
}

// Rejected rows do not stop the merge: the three sound ones are stored, and the seven skipped are
// counted in the log.
TEST_F(FeedMerge, MalformedRowsAreSkippedCountedAndTheRestMerged)
{
    merge(Kind::WholeWorld, QStringLiteral("malformed_rows.json"));
    // LONG01 carries a value after its 13 sound ones: it is merged.
    EXPECT_EQ(storedHexes(feed), (QStringList{"GOOD01", "GOOD02", "LONG01"}));
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Skipped 7 feed rows")));
}

// --- data type 99 ---------------------------------------------------------------------------------

TEST_F(FeedMerge, DataType99MakesASantaPlaneAndTheClassStays)
{
    // A new row with data type 99 creates a KVSantaPlane, while an ordinary row creates the base
    // class. The class is fixed at creation: later data types change dataType() but never replace
    // the object.
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    merge(Kind::BoundsPoll, QStringLiteral("santa.json"));
    const auto santa = feed.getPlaneObject(QStringLiteral("5A17A0"));
    ASSERT_TRUE(santa);
    EXPECT_TRUE(std::dynamic_pointer_cast<KVSantaPlane>(santa));
    EXPECT_FALSE(std::dynamic_pointer_cast<KVSantaPlane>(feed.getPlaneObject(QStringLiteral("400A1B"))));

    // An existing ordinary aircraft that turns 99 stays ordinary; the seasonal one that turns 0
    // stays seasonal.
    merge(Kind::BoundsPoll,
          feedtest::replyJson({{"400A1B", feedtest::rowJson("A320", "R", "G-EUUA", "BAW304", 1, 2, 3, 4, 5, 6, "1", 99, "BA304")},
                               {"5A17A0", feedtest::rowJson("SLGH", "R", "z.NO-REG", "SANTA1", 1, 2, 3, 4, 5, 6, "1", 0, "HO")}}));
    const auto ordinary = feed.getPlaneObject(QStringLiteral("400A1B"));
    EXPECT_EQ(ordinary->dataType(), 99);
    EXPECT_FALSE(std::dynamic_pointer_cast<KVSantaPlane>(ordinary));
    const auto stillSanta = feed.getPlaneObject(QStringLiteral("5A17A0"));
    // Same pointer: the KVSantaPlane was updated in place, not rebuilt as an ordinary aircraft.
    EXPECT_EQ(stillSanta.get(), santa.get());
    EXPECT_EQ(stillSanta->dataType(), 0);
}

// --- push and launch follow-ups -------------------------------------------------------------------

TEST_F(FeedMerge, APushedAircraftInTheReplyIsReportedOnce)
{
    // A push for A1B2C3 pending before the merge: the reply contains it, so kApns follows kJson
    // and kData, the push is cleared and the alert object is that aircraft. A second identical
    // reply posts no kApns, since nothing is pending any more.
    feed.processAPNSWithAdsHex(QStringLiteral("A1B2C3"));
    EXPECT_TRUE(feed.processAPNS());
    NotificationRecorder notes;
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    EXPECT_EQ(notes.names(), (QStringList{kJson, kData, kApns}));
    EXPECT_FALSE(feed.processAPNS());
    const auto alert = feed.getAlertObject();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->adsHex(), QStringLiteral("A1B2C3"));

    notes.clear();
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    EXPECT_EQ(notes.names(), (QStringList{kJson, kData}));
}

TEST_F(FeedMerge, APushedAircraftMissingFromTheReplyIsReportedNotPresentOnce)
{
    // FFFFFF is not in whole_world.json, so that reply answers the push with kNotPresent and sets
    // no alert object; the push is then consumed, and the next reply posts no kNotPresent.
    feed.processAPNSWithAdsHex(QStringLiteral("FFFFFF"));
    NotificationRecorder notes;
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    EXPECT_EQ(notes.names(), (QStringList{kJson, kData, kNotPresent}));
    EXPECT_FALSE(feed.getAlertObject());
    notes.clear();
    merge(Kind::WholeWorld, QStringLiteral("whole_world_next.json"));
    EXPECT_EQ(notes.count(kNotPresent), 0);
}

TEST_F(FeedMerge, APushArrivingDuringAMergeIsNotLost)
{
    // The push arrives after the serial queue has merged the reply but before its completion;
    // C0FFEE is in that reply, so it is answered there, once.
    NotificationRecorder notes;
    // The reply's merge tasks and removal pass run; the push arrives before the completion.
    feed.setMainDictionary(feedtest::parsedFixture(QStringLiteral("whole_world.json")));
    feed.parseLiveData(false, true);
    // Runs the merge tasks and removal pass only; the completion work on the other queues is still
    // pending when the push arrives.
    world.executor->runAll(QStringLiteral("com.quillmere.serialqueue"));
    feed.processAPNSWithAdsHex(QStringLiteral("C0FFEE"));
    world.drain();
    EXPECT_EQ(notes.count(kApns), 1);
    EXPECT_FALSE(feed.processAPNS());

    // A push after the completion waits for the next reply.
    feed.processAPNSWithAdsHex(QStringLiteral("3C6444"));
    EXPECT_TRUE(feed.processAPNS());
    notes.clear();
    // 3C6444 is missing from whole_world_next.json, so the push made after the previous completion
    // is answered by this reply, with one kNotPresent.
    merge(Kind::WholeWorld, QStringLiteral("whole_world_next.json"));
    EXPECT_EQ(notes.count(kNotPresent), 1);
}

struct LaunchCase {
    const char *name;
    // Flight number given to processLaunchWithFlightNo before the next reply.
    const char *flight;
    // Whether the launch should match 111111.
    bool found;
};

void PrintTo(const LaunchCase &c, std::ostream *os)
{
    *os << c.name;
}

class LaunchFlights : public FeedMerge, public ::testing::WithParamInterface<LaunchCase>
{
};

// Stores 111111 with callsign BAW12 and 222222 with baw12x. The launch is answered by the next
// reply, a bounds poll that keeps both aircraft, and matches only an exact callsign. A different
// case, a trailing space, the row's flight number BA12 or a prefix all post kNotPresent.
TEST_P(LaunchFlights, ALaunchFlightMatchesTheCallsignExactly)
{
    const LaunchCase c = GetParam();
    merge(Kind::WholeWorld,
          feedtest::replyJson({{"111111", feedtest::rowJson("A320", "R", "G-A", "BAW12", 1, 2, 3, 4, 5, 6, "1", 0, "BA12")},
                               {"222222", feedtest::rowJson("A320", "R", "G-B", "baw12x", 1, 2, 3, 4, 5, 6, "1", 0, "BA13")}}));
    feed.processLaunchWithFlightNo(QString::fromUtf8(c.flight));
    NotificationRecorder notes;
    merge(Kind::BoundsPoll, QStringLiteral("santa.json"));
    // Found or not, the launch gets one answer and is cleared.
    EXPECT_EQ(notes.names(), (QStringList{kJson, kData, c.found ? kLaunch : kNotPresent})) << c.name;
    EXPECT_FALSE(feed.processLaunch());
    const auto plane = feed.getFlightnoObject();
    EXPECT_EQ(bool(plane), c.found) << c.name;
    if (plane) {
        EXPECT_EQ(plane->adsHex(), QStringLiteral("111111"));
    }
    EXPECT_EQ(feed.flightNoExists(QString::fromUtf8(c.flight)), c.found);
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchFlights,
                         ::testing::Values(LaunchCase{"exact", "BAW12", true},
                                           LaunchCase{"lowerCase", "baw12", false},
                                           LaunchCase{"trailingSpace", "BAW12 ", false},
                                           LaunchCase{"flightNumberIsNotCallsign", "BA12", false},
                                           LaunchCase{"prefixOnly", "BAW1", false}),
                         [](const ::testing::TestParamInfo<LaunchCase> &info) { return std::string(info.param.name); });

// With a push for a stored aircraft and a launch for an unknown flight both pending, the push's
// kApns is posted before the launch's kNotPresent.
TEST_F(FeedMerge, PushAndLaunchTogetherPostInOrder)
{
    feed.processAPNSWithAdsHex(QStringLiteral("400A1B"));
    feed.processLaunchWithFlightNo(QStringLiteral("NOSUCH"));
    NotificationRecorder notes;
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    EXPECT_EQ(notes.names(), (QStringList{kJson, kData, kApns, kNotPresent}));
}

// --- back-to-back replies -------------------------------------------------------------------------

TEST_F(FeedMerge, BackToBackRepliesMakeOneObjectPerHexCode)
{
    // Both replies are queued before any merge task runs.
    feed.setMainDictionary(feedtest::parsedFixture(QStringLiteral("whole_world.json")));
    feed.parseLiveData(false, true);
    feed.setMainDictionary(feedtest::parsedFixture(QStringLiteral("whole_world.json")));
    feed.parseLiveData(true, false);
    // Both merges run in turn during the drain; the second finds the objects the first created
    // instead of adding duplicates, so there are four aircraft.
    world.drain();
    EXPECT_EQ(storedHexes(feed), kWholeWorld);
    EXPECT_EQ(feed.planeCount(), 4);
}

// The default-qos queue's completions run first, yet reply A's removal pass still does not drop
// Y00002, which only B lists, so each reply's merge and removal finish before the next begins.
// Both replies post kJson.
TEST_F(FeedMerge, RepliesMergeStrictlyInTurn)
{
    NotificationRecorder notes;
    // Reply A lists X; reply B lists X and Y. A's removal pass must not run after B's merge.
    feed.setMainDictionary(feedtest::parsedBody(feedtest::replyWithHexes({"X00001"})));
    feed.parseLiveData(false, true);
    feed.setMainDictionary(feedtest::parsedBody(feedtest::replyWithHexes({"X00001", "Y00002"})));
    feed.parseLiveData(false, true);
    // The global queue's completions run first, then the serial queue.
    world.executor->runAll(QStringLiteral("com.apple.root.default-qos"));
    world.drain();
    EXPECT_EQ(storedHexes(feed), (QStringList{"X00001", "Y00002"}));
    EXPECT_EQ(notes.count(kJson), 2);

    // And the other way round: B without X removes X.
    feed.setMainDictionary(feedtest::parsedBody(feedtest::replyWithHexes({"X00001", "Y00002"})));
    feed.parseLiveData(false, true);
    feed.setMainDictionary(feedtest::parsedBody(feedtest::replyWithHexes({"Y00002"})));
    feed.parseLiveData(false, true);
    // Here B is merged last, and its removal pass drops X00001, which it does not list.
    world.drain();
    EXPECT_EQ(storedHexes(feed), (QStringList{"Y00002"}));
}

// Raw bodies go through handleReply; the two bodies for ABCDEF differ only in altitude, 1000
// against 2000. An altitude of 2000 after the drain shows the second body was merged last.
TEST_F(FeedMerge, RepliesArrivingTogetherMergeInArrivalOrder)
{
    // Two raw replies handed over before any parse runs: the later one's values win.
    platform::HttpResult first;
    first.success = true;
    first.body = feedtest::replyWithHexes({"ABCDEF"}, 1000.0);
    // The copy keeps success set; only the body is replaced.
    platform::HttpResult second = first;
    second.body = feedtest::replyWithHexes({"ABCDEF"}, 2000.0);
    feed.handleReply(Kind::WholeWorld, first);
    feed.handleReply(Kind::WholeWorld, second);
    world.drain();
    ASSERT_EQ(feed.planeCount(), 1);
    EXPECT_DOUBLE_EQ(feed.getPlaneObject(QStringLiteral("ABCDEF"))->altitude(), 2000.0);
}

// --- readers --------------------------------------------------------------------------------------

TEST_F(FeedMerge, ReadersAnswerNothingForUnknownCodes)
{
    // Hex-code lookups are case-sensitive: lowercase c0ffee is not found. Without a push or
    // launch, the alert and flight-number objects are null, and flightNoExists is false for a null
    // string but true for a stored callsign.
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    EXPECT_FALSE(feed.getPlaneObject(QStringLiteral("000000")));
    EXPECT_FALSE(feed.doesPlaneExist(QStringLiteral("000000")));
    EXPECT_TRUE(feed.doesPlaneExist(QStringLiteral("C0FFEE")));
    EXPECT_FALSE(feed.doesPlaneExist(QStringLiteral("c0ffee")));
    EXPECT_FALSE(feed.getAlertObject());
    EXPECT_FALSE(feed.getFlightnoObject());
    EXPECT_FALSE(feed.flightNoExists(QString()));
    EXPECT_TRUE(feed.flightNoExists(QStringLiteral("DLH430")));
}

// With the filter switched on, the type entries B73 and A32 let through 400A1B and A1B2C3. With a
// space after the comma, only A1B2C3 matches, so entries are matched with the space left in.
TEST_F(FeedMerge, GetPlaneArrayAppliesTheFilterOnlyWhenItIsOn)
{
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    auto &filter = kvFilterManager::sharedInstance();
    filter.setKvTypeFilter(QStringLiteral("B73,A32"));
    EXPECT_EQ(feed.getPlaneArray().size(), 4); // switched off: every aircraft

    filter.setKvFilterSet(true);
    EXPECT_EQ(storedHexes(feed), (QStringList{"400A1B", "A1B2C3"}));
    filter.setKvTypeFilter(QStringLiteral("B73, A32"));
    EXPECT_EQ(storedHexes(feed), (QStringList{"A1B2C3"}));
    filter.setKvTypeFilter(QString());
    kvSettingsManager::sharedInstance().setMeasureType(1);
    filter.setKvMinHeight(QStringLiteral("3000")); // metres: above 9842 ft
    EXPECT_EQ(storedHexes(feed), (QStringList{"3C6444", "400A1B", "C0FFEE"}));
    // Back to feet, so the next height filter and later tests read heights in feet.
    kvSettingsManager::sharedInstance().setMeasureType(0);
    filter.setKvMinHeight(QStringLiteral("13000"));
    filter.setKvAirlineFilter(QStringLiteral("lh,'"));
    // The height and airline filters apply together, leaving 3C6444 as the only match.
    EXPECT_EQ(storedHexes(feed), (QStringList{"3C6444"}));
    // Switched off so later tests start with every aircraft visible.
    filter.setKvFilterSet(false);
}

// The filter follows an aircraft whose texts change from one reply to the next: it starts
// matching the new texts and stops matching the old ones, whether one text changes or all of
// them, and whether the merge finds the aircraft by its row in the reply before or has to look
// it up by hex code.
TEST_F(FeedMerge, TheFilterFollowsTextsThatChangeBetweenReplies)
{
    // Default texts for AAAAA1; each case overrides only the fields it names with designated
    // initializers.
    struct Texts {
        const char *type = "A320";
        const char *route = "EGLL-LFPG";
        const char *callsign = "BAW304";
        const char *squawk = "4521";
        const char *flightNo = "BA304";
    };
    // Builds a reply with AAAAA1 from the given texts, plus a fixed BBBBB2 whose texts match none
    // of the cases' filter texts.
    const auto reply = [](const Texts &t) {
        return feedtest::replyJson(
            {{"AAAAA1", feedtest::rowJson(QString::fromLatin1(t.type), QString::fromLatin1(t.route), "G-EUUA",
                                          QString::fromLatin1(t.callsign), 51.4, -0.4, 12000, 90, 300, 1700000000,
                                          QString::fromLatin1(t.squawk), 0, QString::fromLatin1(t.flightNo))},
             {"BBBBB2", feedtest::rowJson("E190", "EGLC-EHAM", "G-LCYA", "CFE11", 51.5, 0.05, 8000, 80, 250,
                                          1700000000, "2201", 0, "BA4411")}});
    };
    using Setter = void (kvFilterManager::*)(const kvFilterManager::Text &);
    // Each case names a changed field, the setter for the filter that reads it, a text matching
    // only the old value and one matching only the new.
    const struct {
        const char *name;
        Texts after;
        Setter set;
        const char *oldText;
        const char *newText;
    } cases[] = {
        {"callsign", {.callsign = "DLH400"}, &kvFilterManager::setKvAirlineFilter, "baw", "dlh"},
        {"flight number", {.flightNo = "LH400"}, &kvFilterManager::setKvAirlineFilter, "ba30", "lh40"},
        {"type", {.type = "B738"}, &kvFilterManager::setKvTypeFilter, "a32", "b73"},
        {"route", {.route = "EDDF-KJFK"}, &kvFilterManager::setKvRouteFilter, "lfpg", "kjfk"},
        {"squawk", {.squawk = "7700"}, &kvFilterManager::setKvSquawkFilter, "452", "770"},
        {"callsign, type and route at once",
         {.type = "B738", .route = "EDDF-KJFK", .callsign = "DLH400", .flightNo = "LH400"},
         &kvFilterManager::setKvAirlineFilter, "baw", "dlh"},
        {"type with the others", {.type = "B738", .route = "EDDF-KJFK", .callsign = "DLH400", .flightNo = "LH400"},
         &kvFilterManager::setKvTypeFilter, "a32", "b73"},
        {"route with the others", {.type = "B738", .route = "EDDF-KJFK", .callsign = "DLH400", .flightNo = "LH400"},
         &kvFilterManager::setKvRouteFilter, "lfpg", "kjfk"},
    };
    auto &filter = kvFilterManager::sharedInstance();
    filter.setKvFilterSet(true);
    // Each case runs once through merge() and once through a direct parse.
    for (const bool linked : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (linked ? ", linked reply" : ", looked up"));
            // Resets AAAAA1 to the default texts, so one case's changes do not carry into the
            // next.
            merge(Kind::WholeWorld, reply(Texts{}));
            (filter.*c.set)(QString::fromLatin1(c.oldText));
            // Lowercase filter texts match the uppercase values, so before the change only the old
            // text finds AAAAA1.
            EXPECT_EQ(storedHexes(feed), QStringList{"AAAAA1"});
            (filter.*c.set)(QString::fromLatin1(c.newText));
            EXPECT_EQ(storedHexes(feed), QStringList{});

            if (linked) {
                merge(Kind::WholeWorld, reply(c.after));
            } else {
                // A reply read on its own, with no link to the one before.
                feed.setMainDictionary(feedtest::parsedBody(reply(c.after)));
                feed.parseLiveData(false, true);
                world.drain();
            }
            // After the new reply, the text that matches only the new value now finds AAAAA1.
            EXPECT_EQ(storedHexes(feed), QStringList{"AAAAA1"});
            (filter.*c.set)(QString::fromLatin1(c.oldText));
            // The old text no longer matches, so the filter is not reading texts from before the
            // change.
            EXPECT_EQ(storedHexes(feed), QStringList{});
            (filter.*c.set)(QString());
        }
    }
    filter.setKvFilterSet(false);
}

// Setters called on a stored aircraft outside any merge are seen by the filter at once:
// setPlaneType and setSpeed each make that aircraft the only match.
TEST_F(FeedMerge, TheFilterSeesValuesWrittenOutsideTheMerge)
{
    merge(Kind::WholeWorld, QStringLiteral("whole_world.json"));
    auto &filter = kvFilterManager::sharedInstance();
    filter.setKvFilterSet(true);
    filter.setKvTypeFilter(QStringLiteral("zz9"));
    EXPECT_EQ(storedHexes(feed), QStringList{});
    feed.getPlaneObject(QStringLiteral("C0FFEE"))->setPlaneType(QStringLiteral("ZZ99"));
    EXPECT_EQ(storedHexes(feed), (QStringList{"C0FFEE"}));
    filter.setKvTypeFilter(QString());
    filter.setKvMaxSpeed(QStringLiteral("5"));
    feed.getPlaneObject(QStringLiteral("400A1B"))->setSpeed(4);
    EXPECT_EQ(storedHexes(feed), (QStringList{"400A1B"}));
    filter.setKvMaxSpeed(QString());
    filter.setKvFilterSet(false);
}

TEST_F(FeedMerge, TheFilterMatchesTextsItCannotKeepCompactly)
{
    // Long and non-ASCII texts, and pieces of text that are not ASCII, are matched on the
    // aircraft's own values with the same rules.
    const QString longRoute = QStringLiteral("EGLL-LFPG-LIRF-LGAV-LLBG-OMDB");
    merge(Kind::WholeWorld,
          feedtest::replyJson({{"AAAAA1", feedtest::rowJson("A320", longRoute, "G-AAAA", "BAW1", 51, 0, 30000, 90,
                                                         400, 1700000000, "1234", 0, "BA1")},
                               {"AAAAA2", feedtest::rowJson(QStringLiteral("Ä320"), "EDDM-EDDH", "D-ÄÖÜ", "DLH2",
                                                         48, 11, 30000, 0, 400, 1700000000, "2345", 0, "LH2")}}));
    auto &filter = kvFilterManager::sharedInstance();
    filter.setKvFilterSet(true);
    // A piece from the middle of the long route matches when given in lowercase.
    filter.setKvRouteFilter(QStringLiteral("lgav-llbg"));
    EXPECT_EQ(storedHexes(feed), (QStringList{"AAAAA1"}));
    filter.setKvRouteFilter(QString());
    // Lowercase ä matches the uppercase Ä320, so case folding also covers letters that are not
    // ASCII.
    filter.setKvTypeFilter(QStringLiteral("ä32"));
    EXPECT_EQ(storedHexes(feed), (QStringList{"AAAAA2"}));
    // The piece 320 appears in both types, so both aircraft match.
    filter.setKvTypeFilter(QStringLiteral("320"));
    EXPECT_EQ(storedHexes(feed), (QStringList{"AAAAA1", "AAAAA2"}));
    filter.setKvTypeFilter(QString());
    filter.setKvFilterSet(false);
}

} // namespace
