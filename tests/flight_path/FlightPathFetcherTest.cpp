// The flight path fetcher: requests against the simulator on loopback, and how replies of every
// shape are read.
#include "core/path/kvFlightPathDataManager.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceAddresses.h"

#include "tools/feedsim/src/FeedSimServer.h"
#include "tools/feedsim/src/Render.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>

namespace {

using korvane::test::logContains;
using korvane::test::spinUntil;
using Path = kvFlightPathDataManager::Path;

// Counts "com.quillmere.pathupdated" and, on the posting thread, reads the path at that moment.
class PathObserver
{
public:
    // Registers for the path-updated notification from any sender. The callback copies the
    // fetcher's path at the moment of posting and then raises the atomic count, so a waiting loop
    // that sees the new count reads a path already stored.
    explicit PathObserver(kvFlightPathDataManager &fetcher)
    {
        m_token = platform::NotificationCenter::defaultCenter().addObserver(
            kvFlightPathDataManager::kPathUpdatedNotification, nullptr, [this, &fetcher](const platform::Notification &n) {
                // The notification carries no object; the path is read from the fetcher instead.
                EXPECT_TRUE(n.object.isNull());
                m_seen = fetcher.getPath();
                ++m_count;
            });
    }
    // Removing the observer here keeps a later post from calling into a destroyed PathObserver
    // through the captured this.
    ~PathObserver() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }

    int count() const { return m_count.load(); }
    // The path as read inside the last delivery.
    const Path &seen() const { return m_seen; }

private:
    // Returned by addObserver and needed to remove exactly this observer.
    platform::ObserverToken m_token;
    // Atomic because deliveries may happen on the posting thread while the case polls count() from
    // its own.
    std::atomic<int> m_count{0};
    Path m_seen;
};

// The simulator on a free loopback port, its world standing still, as the app API host.
class FlightPathFetch : public ::testing::Test
{
protected:
    // 400 aircraft on seed 11 with the clock frozen at 1700000000, then the app API base URL is
    // pointed at this server so every fetcher request in the case reaches it.
    void SetUp() override
    {
        feedsim::ServerOptions options;
        options.aircraft = 400;
        options.seed = 11;
        options.logToStderr = false;
        options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
        options.clock.frozenAt = 1700000000;
        server = std::make_unique<feedsim::FeedSimServer>(options);
        ASSERT_TRUE(server->start()) << server->errorString();
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi,
                                                           QString::fromStdString(server->baseUrl())));
    }
    // Stops the server so no request outlives the case; the null check covers a SetUp that failed
    // before creating it.
    void TearDown() override
    {
        if (server)
            server->stop();
    }

    // An airborne aircraft whose track has at least `minPoints` points.
    const feedsim::Row *aircraftWithTrack(std::size_t minPoints) const
    {
        // Returns the first row whose served track has at least minPoints points, or nullptr when
        // no row does.
        const auto snap = server->snapshot();
        for (const feedsim::Row &row : snap->rows) {
            if (snap->path(row.leg->airframe->hex).size() >= minPoints)
                return &row;
        }
        return nullptr;
    }

    // What the simulator serves for a hex code, read back from its own reply body.
    kvFlightPathDataManager::ParseResult served(std::uint32_t hex, std::optional<std::int64_t> end = {}) const
    {
        // Renders the path as the simulator would send it and reads it with the fetcher's own
        // parseReply, giving the expected points and heights for a hex code; end cuts the track at
        // that second.
        const std::string body = feedsim::renderPath(server->snapshot()->path(hex, end));
        return kvFlightPathDataManager::parseReply(QJsonDocument::fromJson(QByteArray::fromStdString(body)));
    }

    std::vector<feedsim::RequestRecord> pathRequests() const
    {
        // Keeps only log entries whose target starts with the flight path endpoint, in the order
        // the server logged them.
        std::vector<feedsim::RequestRecord> out;
        for (const auto &r : server->recentRequests()) {
            if (r.target.rfind("/APPAPI/planeFlightPath.php", 0) == 0)
                out.push_back(r);
        }
        return out;
    }

    std::unique_ptr<feedsim::FeedSimServer> server;
};

void expectSamePath(const Path &path, const kvFlightPathDataManager::ParseResult &expected)
{
    // Points and heights are parallel arrays of equal length, compared value by value.
    ASSERT_EQ(path.points.size(), expected.points.size());
    ASSERT_EQ(path.heights.size(), path.points.size());
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        EXPECT_DOUBLE_EQ(path.points[i].latitude, expected.points[i].latitude) << i;
        EXPECT_DOUBLE_EQ(path.points[i].longitude, expected.points[i].longitude) << i;
        EXPECT_DOUBLE_EQ(path.heights[i], expected.heights[i]) << i;
    }
}

TEST_F(FlightPathFetch, FetchesTheTrackWithAndWithoutTimestamp)
{
    const feedsim::Row *row = aircraftWithTrack(12);
    ASSERT_NE(row, nullptr);
    const QString hex = QString::fromStdString(row->leg->airframe->hexText);

    kvFlightPathDataManager fetcher;
    PathObserver observer(fetcher);
    EXPECT_TRUE(fetcher.getPath().isEmpty());

    fetcher.getPathFromServer(hex);
    // The request runs asynchronously: it is pending right after the call and no longer pending
    // once the single notification has arrived.
    EXPECT_TRUE(fetcher.isRequestPending());
    ASSERT_TRUE(spinUntil([&] { return observer.count() == 1; }));
    EXPECT_FALSE(fetcher.isRequestPending());

    const auto expected = served(row->leg->airframe->hex);
    ASSERT_GE(expected.points.size(), 12u);
    // Read on the posting thread right after the post: already the whole new path.
    EXPECT_EQ(observer.seen().adsHex, hex);
    // The copy taken inside the notification already holds the whole new path, so the path is
    // replaced before the post.
    expectSamePath(observer.seen(), expected);
    expectSamePath(fetcher.getPath(), expected);
    EXPECT_EQ(fetcher.getPathArray().size(), expected.points.size());
    EXPECT_EQ(fetcher.getHeightArray(), expected.heights);

    auto requests = pathRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The plain form is a GET with only adshex, sent as given without changing its case.
    EXPECT_EQ(requests[0].target, "/APPAPI/planeFlightPath.php?adshex=" + row->leg->airframe->hexText);
    EXPECT_EQ(requests[0].status, 200);

    // The timestamp form: the track up to that second replaces the whole path.
    const qint64 cut = row->mtime - 5 * 60 - 30;
    fetcher.getPathFromServer(hex, cut);
    ASSERT_TRUE(spinUntil([&] { return observer.count() == 2; }));
    const auto shorter = served(row->leg->airframe->hex, cut);
    ASSERT_LT(shorter.points.size(), expected.points.size());
    // The cut track is shorter and replaces the whole path rather than being merged into it.
    expectSamePath(fetcher.getPath(), shorter);
    requests = pathRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/APPAPI/planeFlightPath.php?adshex=" + row->leg->airframe->hexText
                                      + "&tmestamp=" + std::to_string(cut));
}

TEST_F(FlightPathFetch, HexCodeIsPercentEncodedAndARefusedRequestKeepsThePath)
{
    const feedsim::Row *row = aircraftWithTrack(3);
    ASSERT_NE(row, nullptr);
    const QString hex = QString::fromStdString(row->leg->airframe->hexText);
    kvFlightPathDataManager fetcher;
    PathObserver observer(fetcher);
    fetcher.getPathFromServer(hex);
    ASSERT_TRUE(spinUntil([&] { return observer.count() == 1; }));
    const Path before = fetcher.getPath();

    korvane::test::clearCapturedLog();
    // A space, &, =, # and a non-ASCII letter in the hex code must not change the query's
    // structure.
    fetcher.getPathFromServer(QStringLiteral("4C A&tmestamp=1#é"));
    ASSERT_TRUE(spinUntil([&] { return !fetcher.isRequestPending(); }));
    const auto requests = pathRequests();
    ASSERT_EQ(requests.size(), 2u);
    // Each reserved character is percent-encoded and é is sent as its UTF-8 bytes C3 A9, so the
    // server sees one adshex value and refuses it.
    EXPECT_EQ(requests[1].target, "/APPAPI/planeFlightPath.php?adshex=4C%20A%26tmestamp%3D1%23%C3%A9");
    EXPECT_EQ(requests[1].status, 400); // the simulator refuses a hex code that is not hex digits
    EXPECT_TRUE(logContains(QStringLiteral("Flight path request for 4C A&tmestamp=1#é failed, path kept")));
    // A refused request posts nothing and leaves the earlier path, including its hex code, in
    // place.
    EXPECT_EQ(observer.count(), 1);
    EXPECT_EQ(fetcher.getPath().adsHex, before.adsHex);
    EXPECT_EQ(fetcher.getPath().heights, before.heights);

    // No hex code: nothing is sent.
    fetcher.getPathFromServer(QString());
    EXPECT_FALSE(fetcher.isRequestPending());
    EXPECT_TRUE(logContains(QStringLiteral("Flight path not requested: no hex code")));
    EXPECT_EQ(pathRequests().size(), 2u);
}

// A hex code from outside cannot forge a log line of its own when its request fails.
TEST_F(FlightPathFetch, ALineBreakInAHexCodeStaysInsideItsLogLine)
{
    kvFlightPathDataManager fetcher;
    korvane::test::clearCapturedLog();
    // The hex code holds a line break followed by text shaped like another log line.
    fetcher.getPathFromServer(QStringLiteral("4CA1B2\nFlight path reply for 4CA1B2 has an empty track"));
    ASSERT_TRUE(spinUntil([&] { return !fetcher.isRequestPending(); }));
    ASSERT_EQ(pathRequests().size(), 1u);
    EXPECT_EQ(pathRequests()[0].status, 400);

    const QStringList lines = korvane::test::capturedLog().filter(QStringLiteral("Flight path"));
    // Only one captured line may mention "Flight path". The break is written as the two characters
    // backslash and n, so the injected text stays inside the failure line.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(
        "Flight path request for 4CA1B2\\nFlight path reply for 4CA1B2 has an empty track failed, path kept: ")))
        << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QLatin1Char('\n')));
}

TEST_F(FlightPathFetch, NewRequestCancelsThePendingOne)
{
    const feedsim::Row *first = aircraftWithTrack(3);
    ASSERT_NE(first, nullptr);
    const feedsim::Row *second = nullptr;
    for (const feedsim::Row &row : server->snapshot()->rows) {
        if (&row != first && server->snapshot()->path(row.leg->airframe->hex).size() >= 3) {
            second = &row;
            break;
        }
    }
    ASSERT_NE(second, nullptr);

    // The first reply is held back by the simulator; the second comes at once.
    feedsim::FaultSpec slow;
    // Holds back the next path reply by 300 ms, for one request only.
    slow.delayMs = 300;
    slow.count = 1;
    server->setFault(feedsim::Endpoint::Path, slow);

    kvFlightPathDataManager fetcher;
    PathObserver observer(fetcher);
    fetcher.getPathFromServer(QString::fromStdString(first->leg->airframe->hexText));
    // The fault count reaching 0 shows the first request has reached the server before the second
    // one is sent.
    ASSERT_TRUE(spinUntil([&] { return server->fault(feedsim::Endpoint::Path).count == 0; }));
    fetcher.getPathFromServer(QString::fromStdString(second->leg->airframe->hexText));
    // Only the second request's reply is handled; the notification count reaches 1 with the second
    // aircraft's path.
    ASSERT_TRUE(spinUntil([&] { return observer.count() == 1; }));
    EXPECT_EQ(fetcher.getPath().adsHex, QString::fromStdString(second->leg->airframe->hexText));
    expectSamePath(fetcher.getPath(), served(second->leg->airframe->hex));

    // The held-back reply is written after the second one, and never handled.
    ASSERT_TRUE(spinUntil([&] { return pathRequests().size() == 2; }));
    // Once the server has logged both requests, pending events are run so a delivered first reply
    // would be handled now; the count staying at 1 shows it was dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(observer.count(), 1);
    EXPECT_EQ(fetcher.getPath().adsHex, QString::fromStdString(second->leg->airframe->hexText));

    // cancelRequest() drops a pending reply too.
    fetcher.getPathFromServer(QString::fromStdString(first->leg->airframe->hexText));
    fetcher.cancelRequest();
    // cancelRequest clears the pending state at once; the request still reaches the server, and
    // its reply posts nothing.
    EXPECT_FALSE(fetcher.isRequestPending());
    ASSERT_TRUE(spinUntil([&] { return pathRequests().size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(observer.count(), 1);
}

// One bad reply from the simulator and what the fetcher must do with it.
struct FaultCase {
    const char *name;
    feedsim::FaultSpec fault;
    bool posts;          // a notification follows
    bool keepsPath;      // the previous path stays
    const char *logLine; // a line the log must hold
};

// Builds a case with a default FaultSpec and lets set switch on the one fault the case is about.
FaultCase faultCase(const char *name, bool posts, bool keepsPath, const char *logLine,
                    const std::function<void(feedsim::FaultSpec &)> &set)
{
    FaultCase c{name, {}, posts, keepsPath, logLine};
    set(c.fault);
    return c;
}

TEST_F(FlightPathFetch, BadRepliesAreSkippedWithALogLine)
{
    const feedsim::Row *row = aircraftWithTrack(9);
    ASSERT_NE(row, nullptr);
    const QString hex = QString::fromStdString(row->leg->airframe->hexText);
    const auto full = served(row->leg->airframe->hex);

    const FaultCase cases[] = {
        faultCase("not JSON", false, true, "failed, path kept", [](auto &f) { f.nonJson = true; }),
        faultCase("server error", false, true, "failed, path kept", [](auto &f) { f.status = 503; }),
        faultCase("truncated", false, true, "failed, path kept", [](auto &f) { f.truncate = true; }),
        faultCase("array instead of object", false, true, "is not a JSON object, path kept",
                  [](auto &f) { f.emptyArray = true; }),
        faultCase("empty track", true, false, "has an empty track", [](auto &f) { f.empty = true; }),
        faultCase("bad points", true, false, "flight path points of", [](auto &f) { f.badRows = true; }),
    };

    kvFlightPathDataManager fetcher;
    PathObserver observer(fetcher);
    // Each case starts from the full track, so keepsPath compares against a known path and a
    // shorter path shows a replacement.
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Start from the full track.
        server->clearFaults();
        fetcher.getPathFromServer(hex);
        const int before = observer.count();
        ASSERT_TRUE(spinUntil([&] { return observer.count() == before + 1; }));
        ASSERT_EQ(fetcher.getPath().points.size(), full.points.size());

        server->setFault(feedsim::Endpoint::Path, c.fault);
        korvane::test::clearCapturedLog();
        fetcher.getPathFromServer(hex);
        ASSERT_TRUE(spinUntil([&] { return !fetcher.isRequestPending(); }));
        // Runs queued events so a post made after the pending flag cleared is counted before the
        // check.
        QCoreApplication::processEvents();
        // Only the empty track and the bad points post; the other faults post nothing.
        EXPECT_EQ(observer.count(), before + 1 + (c.posts ? 1 : 0));
        EXPECT_TRUE(logContains(QString::fromUtf8(c.logLine))) << korvane::test::capturedLog().join('\n').toStdString();
        const Path now = fetcher.getPath();
        // Whatever the reply, the points and heights arrays stay the same length.
        EXPECT_EQ(now.points.size(), now.heights.size());
        if (c.keepsPath) {
            expectSamePath(now, full);
        } else {
            EXPECT_LT(now.points.size(), full.points.size());
        }
    }

    // The simulator's bad points: two values only, or a null latitude, are skipped; latitudes
    // and longitudes given as numeric texts are read.
    feedsim::FaultSpec bad;
    bad.badRows = true;
    server->setFault(feedsim::Endpoint::Path, bad);
    // The second argument renders the bad-points form, the same reply the last loop case received.
    // Parsing it gives the expected path: skipped points plus kept points equal the full track,
    // and the fetcher's current path must match.
    const std::string body = feedsim::renderPath(server->snapshot()->path(row->leg->airframe->hex), true);
    const auto expected = kvFlightPathDataManager::parseReply(QJsonDocument::fromJson(QByteArray::fromStdString(body)));
    EXPECT_GT(expected.skippedPoints, 0);
    EXPECT_EQ(expected.points.size() + std::size_t(expected.skippedPoints), full.points.size());
    expectSamePath(fetcher.getPath(), expected);
}

// --- reading replies -------------------------------------------------------------------------

struct ReplyCase {
    // One reply body and what parseReply must make of it.
    const char *name;
    const char *body;
    // False only when the document is not a JSON object.
    bool usable;
    // True when "path" exists and is an array; a reply can be usable without one.
    bool hasPathArray;
    std::vector<platform::Coordinate> points;
    std::vector<double> heights;
    // How many path entries were dropped.
    int skipped;
};

TEST(FlightPathReply, EveryValueIsTypeChecked)
{
    // Values after the third are ignored, and numeric strings with surrounding spaces are read.
    // Points with fewer than three values, a non-numeric or null value, or latitude beyond 90 or
    // longitude beyond 180 are skipped. In the mixed case 10 of 11 entries go and only [10,20,30]
    // stays. Exactly ±90 and ±180, and a negative height, are kept.
    const ReplyCase cases[] = {
        {"three points in order", R"({"path":[[51.47,-0.45,3500],[51.5,-0.4,4000],[51.6,-0.3,4500]]})", true, true,
         {{51.47, -0.45}, {51.5, -0.4}, {51.6, -0.3}}, {3500, 4000, 4500}, 0},
        {"fourth value ignored", R"({"path":[[51.47,-0.45,3500,12]]})", true, true, {{51.47, -0.45}}, {3500}, 0},
        {"numeric texts", R"({"path":[["51.47"," -0.45","3500"]]})", true, true, {{51.47, -0.45}}, {3500}, 0},
        {"empty path", R"({"path":[]})", true, true, {}, {}, 0},
        {"no path", R"({"other":1})", true, false, {}, {}, 0},
        {"path not an array", R"({"path":"51,0,100"})", true, false, {}, {}, 0},
        {"path an object", R"({"path":{"0":[1,2,3]}})", true, false, {}, {}, 0},
        {"not an object", R"([[51.0,0.0,100]])", false, false, {}, {}, 0},
        {"wrong kinds skipped",
         R"({"path":[[1,2],[true,2,3],[null,2,3],["51.5x",0,1],[1,{"a":1},3],[1,2,null],[1,2,"high"],)"
         R"("point",[91,0,100],[0,181,100],[10,20,30]]})",
         true, true, {{10, 20}}, {30}, 10},
        {"edges of the world", R"({"path":[[90,180,0],[-90,-180,-50]]})", true, true, {{90, 180}, {-90, -180}},
         {0, -50}, 0},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(c.body), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const auto parsed = kvFlightPathDataManager::parseReply(doc);
        EXPECT_EQ(parsed.usable, c.usable);
        EXPECT_EQ(parsed.hasPathArray, c.hasPathArray);
        EXPECT_EQ(parsed.skippedPoints, c.skipped);
        ASSERT_EQ(parsed.points.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(parsed.points[i].latitude, c.points[i].latitude);
            EXPECT_DOUBLE_EQ(parsed.points[i].longitude, c.points[i].longitude);
        }
        EXPECT_EQ(parsed.heights, c.heights);
    }
}

// A successful 200 result with the body parsed; jsonParsed is false when the text did not parse to
// a document.
platform::HttpResult jsonResult(const char *body)
{
    platform::HttpResult r;
    r.success = true;
    r.statusCode = 200;
    r.body = body;
    r.json = QJsonDocument::fromJson(r.body);
    r.jsonParsed = !r.json.isNull();
    return r;
}

TEST(FlightPathReply, EachReplyReplacesThePathAndCarriesItsHexCode)
{
    kvFlightPathDataManager fetcher;
    PathObserver observer(fetcher);

    // handleReply works synchronously: the notification has been counted when the call returns.
    fetcher.handleReply(QStringLiteral("4CA1B2"), jsonResult(R"({"path":[[51,0,100],[52,1,2000],[53,2,30000]]})"));
    EXPECT_EQ(observer.count(), 1);
    EXPECT_EQ(observer.seen().adsHex, QStringLiteral("4CA1B2"));
    EXPECT_EQ(observer.seen().points.size(), 3u);

    // A reply without "path" empties the path, still posts, and says why in the log.
    korvane::test::clearCapturedLog();
    // A usable object without "path" clears the points and heights, takes the new hex code and
    // still posts.
    fetcher.handleReply(QStringLiteral("A00001"), jsonResult(R"({"status":"none"})"));
    EXPECT_EQ(observer.count(), 2);
    EXPECT_TRUE(fetcher.getPath().isEmpty());
    EXPECT_TRUE(fetcher.getHeightArray().empty());
    EXPECT_EQ(fetcher.getPath().adsHex, QStringLiteral("A00001"));
    EXPECT_TRUE(logContains(QStringLiteral("Flight path reply for A00001 has no \"path\" array: empty path")));

    fetcher.handleReply(QStringLiteral("4CA1B2"), jsonResult(R"({"path":[[51,0,100],[52,1,2000]]})"));
    EXPECT_EQ(observer.count(), 3);

    // Failures change nothing and post nothing.
    platform::HttpResult failed;
    failed.success = false;
    failed.error = platform::HttpError::HostUnreachable;
    failed.errorText = QStringLiteral("Could not connect to the server.");
    korvane::test::clearCapturedLog();
    // A transport failure and a reply that is not a JSON object both leave the path from the third
    // reply (4CA1B2, heights 100 and 2000) and post nothing.
    fetcher.handleReply(QStringLiteral("B00002"), failed);
    fetcher.handleReply(QStringLiteral("B00002"), jsonResult("[1,2,3]"));
    EXPECT_EQ(observer.count(), 3);
    EXPECT_EQ(fetcher.getPath().adsHex, QStringLiteral("4CA1B2"));
    EXPECT_EQ(fetcher.getHeightArray(), (std::vector<double>{100, 2000}));
    EXPECT_TRUE(logContains(QStringLiteral("Flight path request for B00002 failed, path kept: Could not connect")));
    EXPECT_TRUE(logContains(QStringLiteral("Flight path reply for B00002 is not a JSON object, path kept")));
}

TEST(FlightPathReply, RequestPathsEncodeTheHexCode)
{
    EXPECT_EQ(kvFlightPathDataManager::pathForRequest(QStringLiteral("4CA1B2")),
              QStringLiteral("/APPAPI/planeFlightPath.php?adshex=4CA1B2"));
    EXPECT_EQ(kvFlightPathDataManager::pathForRequest(QStringLiteral("4CA1B2"), 1700000000),
              QStringLiteral("/APPAPI/planeFlightPath.php?adshex=4CA1B2&tmestamp=1700000000"));
    // "/", "?", "=" and "&" in the hex code are percent-encoded, so the value cannot add
    // parameters; the timestamp follows as a plain number.
    EXPECT_EQ(kvFlightPathDataManager::pathForRequest(QStringLiteral("a/b?c=d&e"), 5),
              QStringLiteral("/APPAPI/planeFlightPath.php?adshex=a%2Fb%3Fc%3Dd%26e&tmestamp=5"));
}

TEST(FlightPathReply, SharedInstanceIsOneObjectWithItsQueue)
{
    // Every call returns the same object, which owns one serial queue with a fixed label.
    kvFlightPathDataManager &a = kvFlightPathDataManager::sharedInstance();
    EXPECT_EQ(&a, &kvFlightPathDataManager::sharedInstance());
    EXPECT_EQ(a.serialQueue()->label(), QStringLiteral("com.quillmere.serialqueuepath"));
    EXPECT_EQ(a.serialQueue(), a.serialQueue());
    EXPECT_TRUE(a.getPath().isEmpty());
}

} // namespace
