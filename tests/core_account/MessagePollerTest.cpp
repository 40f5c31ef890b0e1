/*
 * Tests QuillmereUpdates' message page handling at two levels: parsing and the last-number rule on
 * their own, then the whole poller against the feed simulator's web host. parsePage turns a page
 * into a number and text. takeMessage decides whether a number is new against kLastMessageKey in
 * the standard UserDefaults, and messageShown stores it, in that order. The fixture starts the
 * simulator, forces reachability online and collects every kNotification object into posted.
 * check() starts a poll through appLaunched and waits for isChecking to turn false. Because all
 * tests share kLastMessageKey, each one clears or sets it before checking.
 */
#include "core/messages/QuillmereUpdates.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using korvane::test::spinUntil;
using Message = QuillmereUpdates::Message;

// Failures show the message, not its bytes.
void PrintTo(const Message &message, std::ostream *os)
{
    *os << "{" << message.number << ", \"" << message.text.toStdString() << "\"}";
}

namespace {

// Rules the cases pin down: text before the start marker is skipped. The number is the part before
// the first comma, using leading digits only, with a non-number reading 0; negatives and values
// above kMaxMessageNumber are refused. The text runs to the next comma or the end marker, is
// trimmed of surrounding whitespace and has <br> turned into a line break. A page without the
// start marker or a comma gives nothing.
TEST(MessagePage, ThePartBetweenTheMarkersGivesNumberAndText)
{
    struct Case {
        const char *name;
        const char *page;
        std::optional<Message> expected;
    };
    const Case cases[] = {
        {"plain", "<html><---12,http://x.org/a---></html>", Message{12, "http://x.org/a"}},
        {"line break", "<---7,Hello<br>world--->", Message{7, "Hello\nworld"}},
        {"second comma ends the text", "<---7,first,second--->", Message{7, "first"}},
        {"no end marker", "<---3,to the end", Message{3, "to the end"}},
        {"spaces around number and text", "<--- 6, http://x.org/msg --->", Message{6, "http://x.org/msg"}},
        {"tab and line break around the text", "<---6,\thttp://x.org/msg\r\n--->", Message{6, "http://x.org/msg"}},
        {"space inside the text kept", "<---6, Hello world --->", Message{6, "Hello world"}},
        {"text before the marker skipped", "9,no<---4,yes--->", Message{4, "yes"}},
        {"not a number reads 0", "<---abc,text--->", Message{0, "text"}},
        {"leading digits", "<---15xyz,text--->", Message{15, "text"}},
        {"largest number", "<---1000000000,text--->", Message{QuillmereUpdates::kMaxMessageNumber, "text"}},
        {"negative refused", "<----5,text--->", std::nullopt},
        {"one past the largest refused", "<---1000000001,text--->", std::nullopt},
        {"huge refused", "<---99999999999999,text--->", std::nullopt},
        {"beyond 64 bits refused", "<---999999999999999999999999,text--->", std::nullopt},
        {"no start marker", "12,http://x.org/a", std::nullopt},
        {"no comma", "<---12--->", std::nullopt},
        {"empty page", "", std::nullopt},
    };
    // The case pages are plain bytes, so fromLatin1 maps each byte to one character.
    for (const Case &c : cases)
        EXPECT_EQ(QuillmereUpdates::parsePage(QString::fromLatin1(c.page)), c.expected) << c.name;
}

TEST(MessagePage, OnlyAHigherNumberThanTheLastIsShown)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    // Removing the key makes the first step a first check, which only learns the number.
    defaults.removeObjectForKey(QuillmereUpdates::kLastMessageKey);
    struct Step {
        int number;
        bool shown;
        int stored;
    };
    // The first check only learns; a rise shows once; a fall restarts the count.
    const Step steps[] = {{5, false, 5}, {6, true, 6}, {6, false, 6}, {3, false, 3}, {4, true, 4}};
    // Trace: 5 on an empty key is stored and not shown. 6 is above 5, so it is shown, and only
    // messageShown stores 6. 6 again is not shown. 3 is lower and is stored, not shown. 4 is above
    // 3, so it is shown and then stored.
    for (const Step &s : steps) {
        // Read before takeMessage so the shown branch can prove that takeMessage itself stores
        // nothing.
        const qint64 before = defaults.integerForKey(QuillmereUpdates::kLastMessageKey);
        EXPECT_EQ(QuillmereUpdates::takeMessage({s.number, "t"}, defaults), s.shown) << s.number;
        if (s.shown) {
            // A message to show keeps the old number until it has been shown.
            EXPECT_EQ(defaults.integerForKey(QuillmereUpdates::kLastMessageKey), before) << s.number;
            QuillmereUpdates::messageShown({s.number, "t"}, defaults);
        }
        EXPECT_EQ(defaults.integerForKey(QuillmereUpdates::kLastMessageKey), s.stored) << s.number;
    }
}

TEST(MessagePage, AnAddressWithSpacesAroundItIsShownOnce)
{
    // What a check does with the page: the address counts as one the web screen shows, and its
    // number is stored once shown.
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setInteger(5, QuillmereUpdates::kLastMessageKey);
    const std::optional<Message> message = QuillmereUpdates::parsePage(QStringLiteral("<--- 6, http://x.org/msg --->"));
    ASSERT_TRUE(message);
    // The spaces around the text were trimmed by parsePage, so the text is expected to pass as a
    // web address.
    EXPECT_TRUE(QuillmereUpdates::isWebAddress(message->text)) << message->text.toStdString();
    EXPECT_TRUE(QuillmereUpdates::takeMessage(*message, defaults));
    QuillmereUpdates::messageShown(*message, defaults);
    EXPECT_EQ(defaults.integerForKey(QuillmereUpdates::kLastMessageKey), 6);
    EXPECT_FALSE(QuillmereUpdates::takeMessage(*message, defaults)) << "shown once";
    // Clears the stored 6 so tests that run later do not start above their own numbers.
    defaults.removeObjectForKey(QuillmereUpdates::kLastMessageKey);
}

// The poller against the simulator's web host.
class MessagePollerTest : public ::testing::Test
{
protected:
    // An empty key makes each test's first check a learning one. The override keeps checks from
    // depending on the host's real network. The observer records each posted object as text.
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        platform::UserDefaults::standard().removeObjectForKey(QuillmereUpdates::kLastMessageKey);
        QuillmereUpdates::setReachabilityOverride(QNetworkInformation::Reachability::Online);
        token = platform::NotificationCenter::defaultCenter().addObserver(
            QuillmereUpdates::kNotification, nullptr,
            [this](const platform::Notification &note) { posted.append(note.object.toString()); });
    }
    void TearDown() override
    {
        // The observer's lambda captures this, so it must be removed before the fixture is
        // destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        QuillmereUpdates::setReachabilityOverride(std::nullopt);
    }

    // One check, to its end.
    void check()
    {
        QuillmereUpdates::appLaunched();
        // The assertion fails the test if the check has not ended within spinUntil's wait.
        ASSERT_TRUE(spinUntil([] { return !QuillmereUpdates::isChecking(); }));
    }

    // Counts recorded requests whose target starts with path: rfind at position 0 is a prefix
    // test, so a target with a query string after the path still counts.
    int requestsTo(const std::string &path) const
    {
        int n = 0;
        for (const feedsim::RequestRecord &r : sim->recentRequests())
            n += r.target.rfind(path, 0) == 0 ? 1 : 0;
        return n;
    }

    korvane::test::ScopedFeedSim sim;
    platform::ObserverToken token;
    QStringList posted;
};

TEST_F(MessagePollerTest, TheFirstCheckLearnsTheNumberAndARisePostsOnce)
{
    sim->setMessageNumber(5);
    check();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QuillmereUpdates::kLastMessageKey), 5);
    EXPECT_GE(requestsTo("/appmsg/KV3Msg.asp"), 1);
    // The root page request is waited for, not read once, so it still counts if it arrives after
    // the check ends.
    EXPECT_TRUE(spinUntil([&] {
        const auto requests = sim->recentRequests();
        return std::any_of(requests.begin(), requests.end(), [](const auto &r) { return r.target == "/"; });
    })) << "the root page is asked for";

    sim->setMessageNumber(6);
    check();
    ASSERT_EQ(posted.size(), 1);
    // The posted object is the simulator's message page address with the message number as n.
    EXPECT_EQ(posted.first(), sim.baseUrl() + QStringLiteral("appmsg/message.html?n=6"));

    check();
    EXPECT_EQ(posted.size(), 1) << "the same number posts nothing";
}

// The 400 ms delay keeps the first check in flight while the foreground event and second launch
// arrive. One request and one post mean these join or are dropped rather than starting new checks.
TEST_F(MessagePollerTest, OverlappingChecksMakeOneRequest)
{
    sim->setMessageNumber(2);
    platform::UserDefaults::standard().setInteger(1, QuillmereUpdates::kLastMessageKey);
    feedsim::FaultSpec slow;
    slow.delayMs = 400;
    sim->setFault(feedsim::Endpoint::Message, slow);
    sim->clearRecentRequests();
    QuillmereUpdates::appLaunched();
    QuillmereUpdates::appEnteredForeground();
    QuillmereUpdates::appLaunched();
    ASSERT_TRUE(spinUntil([] { return !QuillmereUpdates::isChecking(); }));
    EXPECT_EQ(requestsTo("/appmsg/KV3Msg.asp"), 1);
    EXPECT_EQ(posted.size(), 1);
}

TEST_F(MessagePollerTest, NoNetworkOrABadPageEndsQuietly)
{
    sim->setMessageNumber(8);
    platform::UserDefaults::standard().setInteger(3, QuillmereUpdates::kLastMessageKey);
    sim->clearRecentRequests();
    // While disconnected, appLaunched is expected to return without starting a check, so
    // isChecking is already false and no request is made.
    QuillmereUpdates::setReachabilityOverride(QNetworkInformation::Reachability::Disconnected);
    QuillmereUpdates::appLaunched();
    EXPECT_FALSE(QuillmereUpdates::isChecking());
    EXPECT_EQ(requestsTo("/appmsg/KV3Msg.asp"), 0);

    QuillmereUpdates::setReachabilityOverride(QNetworkInformation::Reachability::Unknown);
    feedsim::FaultSpec broken;
    broken.status = 500;
    sim->setFault(feedsim::Endpoint::Message, broken);
    // A 500 reply ends the check with nothing posted and the stored 3 unchanged.
    check();
    EXPECT_EQ(requestsTo("/appmsg/KV3Msg.asp"), 1) << "an unknown state counts as reachable";
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QuillmereUpdates::kLastMessageKey), 3);
}

TEST_F(MessagePollerTest, AMessageThatCannotBeShownKeepsItsNumber)
{
    // The maker's page names no web address: nothing is posted and the number stays free.
    sim->setMessageNumber(4);
    platform::UserDefaults::standard().setInteger(3, QuillmereUpdates::kLastMessageKey);
    feedsim::FaultSpec notWeb;
    notWeb.badRows = true;
    sim->setFault(feedsim::Endpoint::Message, notWeb);
    // Clears earlier log lines so logContains only sees this check.
    korvane::test::clearCapturedLog();
    check();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QuillmereUpdates::kLastMessageKey), 3);
    EXPECT_TRUE(korvane::test::logContains("not an http or https address"));

    // The corrected page under the same number is shown, once.
    sim->setFault(feedsim::Endpoint::Message, feedsim::FaultSpec{});
    check();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first(), sim.baseUrl() + QStringLiteral("appmsg/message.html?n=4"));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QuillmereUpdates::kLastMessageKey), 4);
    check();
    EXPECT_EQ(posted.size(), 1);

    // The largest number the page may hold is taken; the next count starts below it.
    sim->setMessageNumber(QuillmereUpdates::kMaxMessageNumber);
    check();
    EXPECT_EQ(posted.size(), 2);
    sim->setMessageNumber(1);
    check();
    sim->setMessageNumber(2);
    check();
    EXPECT_EQ(posted.size(), 3) << "a high number does not hold back later messages";
}

} // namespace
