#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/services/PushRelayClient.h"

#include "tests/feedsim/AlertTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using platform::PushRelayClient;
using korvane::test::spinUntil;

namespace {

const std::string kToken = feedsim::test::deviceToken(42);
// Every test token starts with this; none of them may reach the log.
const QString kTokenPrefix = QString(56, QLatin1Char('c'));

// The push relay of the simulator, and a client collecting for kToken with short waits.
class PushRelayClientTest : public feedsim::test::AlertServiceFixture
{
protected:
    void SetUp() override
    {
        AlertServiceFixture::SetUp();
        platform::ServiceAddresses::setBaseUrl(platform::Service::Push, QString::fromStdString(server->baseUrl()));
        client.setWaitSeconds(2);
        client.setRetryDelays(20, 160);
        korvane::test::clearCapturedLog();
    }

    void TearDown() override
    {
        client.stop();
        // The token travels in the poll's address; it never reaches the log.
        EXPECT_FALSE(korvane::test::logContains(kTokenPrefix));
        platform::ServiceAddresses::reset();
    }

    void injectAlert(const std::string &value, const std::string &token = kToken)
    {
        const std::string payload = R"({"aps":{"alert":"x"},"custom":{"adshex":")" + value + R"("}})";
        ASSERT_EQ(inject(R"({"token":")" + token + R"(","payload":)" + payload + "}"), 200);
    }

    static QStringList hexCodes(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &call : spy)
            out << call.at(0).toMap().value(QStringLiteral("custom")).toMap().value(QStringLiteral("adshex")).toString();
        return out;
    }

    PushRelayClient client;
};

TEST_F(PushRelayClientTest, PayloadsArriveInOrderWhileThePollWaits)
{
    QSignalSpy spy(&client, &PushRelayClient::payloadReceived);
    injectAlert("AAAAA1");
    injectAlert("AAAAA2");
    client.start(QString::fromStdString(kToken));
    ASSERT_TRUE(spinUntil([&] { return spy.size() == 2; }));
    EXPECT_EQ(hexCodes(spy), (QStringList{"AAAAA1", "AAAAA2"}));

    // One queued while the next poll waits is handed out at once.
    ASSERT_TRUE(spinUntil([&] { return server->recentRequests().size() >= 4; }));
    injectAlert("AAAAA3");
    ASSERT_TRUE(spinUntil([&] { return spy.size() == 3; }, 1500));
    EXPECT_EQ(hexCodes(spy).last(), QStringLiteral("AAAAA3"));
}

TEST_F(PushRelayClientTest, TheWaitingPollShowsNoActivity)
{
    client.start(QString::fromStdString(kToken));
    // Nothing is queued: the poll waits at the relay for two seconds.
    spinUntil([] { return false; }, 300);
    ASSERT_EQ(client.pollCount(), 0);
    EXPECT_EQ(platform::NetworkActivity::sharedInstance().count(), 0);
}

TEST_F(PushRelayClientTest, EntriesThatAreNotObjectsAreSkipped)
{
    QSignalSpy spy(&client, &PushRelayClient::payloadReceived);
    feedsim::FaultSpec badRows;
    badRows.badRows = true;
    badRows.count = 1;
    server->setFault(feedsim::Endpoint::PushPoll, badRows);
    injectAlert("BBBBB1");
    injectAlert("BBBBB2");
    client.start(QString::fromStdString(kToken));
    // The relay puts a malformed entry before and after each payload: a text (skipped) and two
    // objects with wrong values, which are the application's to check.
    ASSERT_TRUE(spinUntil([&] { return spy.size() == 4; }));
    EXPECT_EQ(hexCodes(spy).filter(QStringLiteral("BBBBB")), (QStringList{"BBBBB1", "BBBBB2"}));
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("1 entries that are not payloads skipped")));
}

TEST_F(PushRelayClientTest, ARelayThatFailsIsAskedAgainUntilItAnswers)
{
    QSignalSpy spy(&client, &PushRelayClient::payloadReceived);
    unsigned device = 100;
    for (const auto &make : std::vector<std::function<feedsim::FaultSpec()>>{
             [] { feedsim::FaultSpec f; f.status = 503; f.count = 2; return f; },
             [] { feedsim::FaultSpec f; f.close = true; f.count = 4; return f; },
             [] { feedsim::FaultSpec f; f.nonJson = true; f.count = 2; return f; },
             [] { feedsim::FaultSpec f; f.truncate = true; f.count = 2; return f; },
         }) {
        spy.clear();
        korvane::test::clearCapturedLog();
        server->setFault(feedsim::Endpoint::PushPoll, make());
        // A device of its own: the stopped poll of the case before may still wait at the relay.
        const std::string token = feedsim::test::deviceToken(++device);
        injectAlert("CCCCC1", token);
        const int pollsBefore = client.pollCount();
        client.start(QString::fromStdString(token));
        ASSERT_TRUE(spinUntil([&] { return spy.size() == 1; }));
        // At least one failed poll before the one that answered (the network layer itself may
        // send a request again once after a closed connection).
        EXPECT_GE(client.pollCount() - pollsBefore, 2);
        const QStringList log = korvane::test::capturedLog();
        EXPECT_EQ(log.filter(QStringLiteral("Push relay poll failed")).size(), 1) << log.join('\n').toStdString();
        EXPECT_EQ(log.filter(QStringLiteral("Push relay reached again")).size(), 1);
        client.stop();
        server->clearFaults();
    }
}

TEST_F(PushRelayClientTest, AnUnreachableRelayIsRetriedWithGrowingPausesAndStopEndsIt)
{
    // A port that was just free: nothing listens there.
    feedsim::FeedSimServer closed(feedsim::test::frozenOptions(7, 10));
    ASSERT_TRUE(closed.start());
    const std::string address = closed.baseUrl();
    closed.stop();
    platform::ServiceAddresses::setBaseUrl(platform::Service::Push, QString::fromStdString(address));

    client.setRetryDelays(10, 40);
    client.start(QString::fromStdString(kToken));
    ASSERT_TRUE(spinUntil([&] { return client.pollCount() >= 6; }));
    EXPECT_EQ(korvane::test::capturedLog().filter(QStringLiteral("Push relay poll failed (not reachable)")).size(), 1);

    client.stop();
    const int polls = client.pollCount();
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(client.pollCount(), polls);
    EXPECT_FALSE(client.isRunning());
}

TEST_F(PushRelayClientTest, NothingArrivesAfterStop)
{
    // Polls answered at once, so that no poll of the stopped client still waits at the relay
    // (it would take the payload).
    client.setWaitSeconds(0);
    QSignalSpy spy(&client, &PushRelayClient::payloadReceived);
    client.start(QString::fromStdString(kToken));
    ASSERT_TRUE(spinUntil([&] { return client.pollCount() >= 2; }));
    client.stop();
    spinUntil([] { return false; }, 100);
    injectAlert("DDDDD1");
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(spy.size(), 0);
    // The payload waits at the relay for the next poll.
    client.start(QString::fromStdString(kToken));
    ASSERT_TRUE(spinUntil([&] { return spy.size() == 1; }));
}

} // namespace
