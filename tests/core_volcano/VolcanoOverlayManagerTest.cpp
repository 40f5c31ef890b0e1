// The volcanic-ash advisory manager against the simulator on loopback: when it asks, what it
// keeps of each reply (areas, points, faults), and how areas across the antimeridian are drawn.
#include "core/volcano/VolcanoOverlayManager.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/geo/MapPolygon.h"

#include "tests/support/SimulatorHost.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using feedsim::Endpoint;
using feedsim::FaultSpec;
using korvane::test::spinUntil;

const std::string kAdvisories = "/APPAPI/vaa.php";

class VolcanoOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.started());
        manager.setClock([this] { return now; });
        token = platform::NotificationCenter::defaultCenter().addObserver(
            VolcanoOverlayManager::kOverlayChangeNotification, nullptr,
            [this](const platform::Notification &) { ++posted; });
    }
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(token); }

    // One check, waiting for the request it sends (if any) to be answered.
    void check()
    {
        manager.checkforOverlay();
        ASSERT_TRUE(spinUntil([this] { return !manager.isRequestPending(); }));
    }

    korvane::test::SimulatorHost host;
    VolcanoOverlayManager manager;
    double now = 1.7e9;
    int posted = 0;
    platform::ObserverToken token;
};

TEST_F(VolcanoOverlayTest, FirstCheckPostsOnlyOnceTheReplyIsParsed)
{
    manager.checkforOverlay();
    EXPECT_TRUE(manager.isRequestPending());
    EXPECT_EQ(posted, 0);
    ASSERT_TRUE(spinUntil([this] { return posted > 0; }));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(host.requestsTo(kAdvisories), 1);
    // The simulator's world at its frozen moment has two to four areas, all of them usable.
    EXPECT_GE(manager.polyArray().size(), 2u);
    EXPECT_LE(manager.polyArray().size(), 4u);
    for (const auto &polygon : manager.polyArray())
        EXPECT_EQ(polygon->pointCount(), 9u);
    EXPECT_EQ(manager.lastUpdate(), now);
}

TEST_F(VolcanoOverlayTest, HeldAreasArePostedAtOnceAndFetchedAgainWhenOld)
{
    check();
    ASSERT_FALSE(manager.polyArray().empty());
    const auto first = manager.polyArray();

    now += VolcanoOverlayManager::kReloadAge - 1.0;
    posted = 0;
    manager.checkforOverlay();
    EXPECT_EQ(posted, 1) << "posted at once, without waiting for anything";
    EXPECT_FALSE(manager.isRequestPending());
    EXPECT_EQ(host.requestsTo(kAdvisories), 1);

    // Older than the reload age: posted at once, and asked for again. The simulator's areas
    // have drifted since.
    host.freezeAt(korvane::test::SimulatorHost::kFrozenAt + 700);
    now += 2.0;
    posted = 0;
    manager.checkforOverlay();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(manager.isRequestPending());
    ASSERT_TRUE(spinUntil([this] { return posted == 2; }));
    EXPECT_EQ(host.requestsTo(kAdvisories), 2);
    ASSERT_EQ(manager.polyArray().size(), first.size());
    EXPECT_NE(manager.polyArray().front()->points(), first.front()->points());
}

TEST_F(VolcanoOverlayTest, OneRequestAtATime)
{
    host.setFault(Endpoint::Volcano, [](FaultSpec &s) { s.delayMs = 300; });
    manager.checkforOverlay();
    manager.checkforOverlay();
    manager.loadupOverlay();
    ASSERT_TRUE(spinUntil([this] { return !manager.isRequestPending(); }));
    EXPECT_EQ(host.requestsTo(kAdvisories), 1);
    EXPECT_EQ(posted, 1);
}

TEST_F(VolcanoOverlayTest, AnEmptyReplyClearsTheAreasAndHoldsOffTheNextRequest)
{
    check();
    ASSERT_FALSE(manager.polyArray().empty());
    host.setFault(Endpoint::Volcano, [](FaultSpec &s) { s.empty = true; });
    now += VolcanoOverlayManager::kReloadAge + 1.0;
    posted = 0;
    check();
    EXPECT_TRUE(manager.polyArray().empty());
    EXPECT_EQ(posted, 2) << "the held areas, then the empty reply";
    EXPECT_EQ(host.requestsTo(kAdvisories), 2);

    // Soon after, a check sends nothing; after the interval it asks again.
    host.server().clearFaults();
    now += VolcanoOverlayManager::kEmptyReplyInterval - 1.0;
    check();
    EXPECT_EQ(host.requestsTo(kAdvisories), 2);
    now += 2.0;
    check();
    EXPECT_EQ(host.requestsTo(kAdvisories), 3);
    EXPECT_FALSE(manager.polyArray().empty());
}

struct MalformedCase {
    const char *name;
    std::function<void(FaultSpec &)> fault;
};

class VolcanoMalformedReply : public VolcanoOverlayTest, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(VolcanoMalformedReply, KeepsTheAreasHeldAndPostsNothing)
{
    check();
    const auto held = manager.polyArray();
    ASSERT_FALSE(held.empty());
    host.setFault(Endpoint::Volcano, GetParam().fault);
    now += VolcanoOverlayManager::kReloadAge + 1.0;
    posted = 0;
    const double updated = manager.lastUpdate();
    check();
    EXPECT_EQ(posted, 1) << "only the held areas, before the request";
    EXPECT_EQ(manager.polyArray(), held);
    EXPECT_EQ(manager.lastUpdate(), updated);
    // And the next check asks again.
    host.server().clearFaults();
    const int before = host.requestsTo(kAdvisories);
    check();
    EXPECT_EQ(host.requestsTo(kAdvisories), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VolcanoMalformedReply,
    ::testing::Values(MalformedCase{"notJson", [](FaultSpec &s) { s.nonJson = true; }},
                      MalformedCase{"anArray", [](FaultSpec &s) { s.emptyArray = true; }},
                      MalformedCase{"truncated", [](FaultSpec &s) { s.truncate = true; }},
                      MalformedCase{"serverError", [](FaultSpec &s) { s.status = 500; }},
                      MalformedCase{"closed", [](FaultSpec &s) { s.close = true; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VolcanoOverlayTest, PointsAndAreasThatDoNotFitAreSkipped)
{
    check();
    const std::size_t areas = manager.polyArray().size();
    host.setFault(Endpoint::Volcano, [](FaultSpec &s) { s.badRows = true; });
    now += VolcanoOverlayManager::kReloadAge + 1.0;
    korvane::test::clearCapturedLog();
    check();
    // The real areas, each with exactly its nine good points; the object, the number and the
    // two-point area are gone.
    ASSERT_EQ(manager.polyArray().size(), areas);
    for (const auto &polygon : manager.polyArray())
        EXPECT_EQ(polygon->pointCount(), 9u);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("skipped")));

    // A reply whose every area fails is malformed.
    const QJsonDocument allBad = QJsonDocument::fromJson(R"({"a": 5, "b": [{"lat": "1", "lon": 2}]})");
    EXPECT_FALSE(manager.parseJSON(allBad));
    EXPECT_EQ(manager.polyArray().size(), areas);
}

TEST_F(VolcanoOverlayTest, AnAreaAcrossTheAntimeridianTakesTheShortWay)
{
    host.setFault(Endpoint::Volcano, [](FaultSpec &s) { s.antimeridian = true; });
    check();
    int across = 0;
    for (const auto &polygon : manager.polyArray()) {
        const platform::MapRect b = polygon->boundingMapRect();
        // No area is wider than a few degrees (the long way round would span most of the world).
        EXPECT_LT(b.width(), platform::kMapWorldSize / 36.0);
        EXPECT_GE(b.minX(), 0.0);
        across += b.maxX() > platform::kMapWorldSize;
    }
    EXPECT_EQ(across, 1);
}

TEST(VolcanoAreas, ShortWayAcrossTheAntimeridianFromEitherSide)
{
    using platform::Coordinate;
    struct Case {
        const char *name;
        std::vector<Coordinate> area;
        double westLon; // the area's west edge after placing
        double width;   // degrees
    };
    const Case cases[] = {
        {"east to west", {{50, 178}, {50, -178}, {52, -178}, {52, 178}}, 178.0, 4.0},
        {"west to east", {{50, -178}, {50, 178}, {52, 178}, {52, -178}}, 178.0, 4.0},
        {"not crossing", {{50, 10}, {50, 14}, {52, 14}}, 10.0, 4.0},
        {"touching 180", {{50, 176}, {50, 180}, {52, 180}}, 176.0, 4.0},
        {"west of the world's edge", {{50, -180}, {50, -176}, {52, -176}}, -180.0, 4.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::MapRect b = VolcanoOverlayManager::polygonForArea(c.area)->boundingMapRect();
        EXPECT_NEAR(b.minX(), platform::mapPointForCoordinate({51, c.westLon}).x, 1.0);
        EXPECT_NEAR(b.width(), platform::kMapWorldSize * c.width / 360.0, 1.0);
    }
}

TEST(VolcanoVersions, ComparedNumberByNumber)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    for (const Case &c : {Case{"4.0.9", "4.0.9", 0}, Case{"4.0.10", "4.0.9", 1}, Case{"4.0.8", "4.0.9", -1},
                          Case{"4.1", "4.0.9", 1}, Case{"4", "4.0.9", -1}, Case{"6.1", "4.0.9", 1},
                          Case{"10.0", "9.3", 1}}) {
        const int r = VolcanoOverlayManager::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(VolcanoOverlayTest, RepliesAreNotDrawnBelowTheMinimumSystemVersion)
{
    const QJsonDocument reply = QJsonDocument::fromJson(R"({"a": [{"lat": 1, "lon": 2}, {"lat": 2, "lon": 2}, {"lat": 2, "lon": 3}]})");
    platform::DeviceInfo::setSystemVersion(QStringLiteral("4.0.8"));
    EXPECT_FALSE(manager.parseJSON(reply));
    EXPECT_TRUE(manager.polyArray().empty());
    EXPECT_EQ(posted, 0);
    platform::DeviceInfo::setSystemVersion(QStringLiteral("4.0.10"));
    EXPECT_TRUE(manager.parseJSON(reply));
    EXPECT_EQ(manager.polyArray().size(), 1u);
    EXPECT_EQ(posted, 1);
    platform::DeviceInfo::reset();
}

TEST(VolcanoShared, OneInstance)
{
    EXPECT_EQ(&VolcanoOverlayManager::sharedInstance(), &VolcanoOverlayManager::sharedInstance());
}

} // namespace
