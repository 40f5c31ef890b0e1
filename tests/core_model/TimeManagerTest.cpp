/*
 * Tests how kvTimeManager turns a server clock reply into an integer offset from the local clock,
 * and that getTime() reports that offset. The table-driven tests feed parsed JSON into
 * handleReply() under a fixed clock set with setClock(), which the fixture clears after each test.
 * ClockHost serves chosen replies on a loopback port, so getAndSetOffset() makes a real request,
 * and the last test measures the offset against the feed simulator. A reply without a usable
 * number leaves the previous offset untouched.
 */
#include "core/clock/kvTimeManager.h"

#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/ServiceAddresses.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A reply body, the local time the clock returns, and the offset expected afterwards.
struct ReplyCase {
    const char *name;
    const char *body;
    double localNow;
    std::optional<int> expected; // nullopt: the previous offset stays
};

// The offset is local time minus server time, cut toward zero: 1000.9 - 990.2 = 10.7 gives 10, and
// 1000.9 - 1012 = -11.1 gives -11. Numeric text parses only when it is wholly a number. A zero
// servertime, or a difference outside the int range, is refused.
const ReplyCase kReplyCases[] = {
    {"difference cut to an integer", R"({"servertime": 990.2})", 1000.9, 10},
    {"numeric text", R"({"servertime": "990.2"})", 1000.9, 10},
    {"server ahead gives a negative offset", R"({"servertime": 1012})", 1000.9, -11},
    {"missing key", R"({"time": 990})", 1000.9, std::nullopt},
    {"non-numeric text", R"({"servertime": "soon"})", 1000.9, std::nullopt},
    {"text with junk after the number", R"({"servertime": "990abc"})", 1000.9, std::nullopt},
    {"null", R"({"servertime": null})", 1000.9, std::nullopt},
    {"zero", R"({"servertime": 0})", 1000.9, std::nullopt},
    {"not an object", R"([990])", 1000.9, std::nullopt},
    {"offset beyond int", R"({"servertime": 1e300})", 1000.9, std::nullopt},
};

class TimeManager : public ::testing::Test {
protected:
    // Restores the default clock, so a fixed time never leaks into the next test.
    void TearDown() override { kvTimeManager::setClock({}); }
};

TEST_F(TimeManager, RepliesSetTheOffsetOrKeepThePreviousOne)
{
    for (const ReplyCase &c : kReplyCases) {
        SCOPED_TRACE(c.name);
        kvTimeManager manager;
        // Seeded with 42, so a refused reply shows up as the offset staying at 42.
        manager.setGlobalOffset(42);
        kvTimeManager::setClock([t = c.localNow] { return t; });
        // handleReply returns whether it took the reply, and that result must agree with the
        // offset.
        const bool used = manager.handleReply(QJsonDocument::fromJson(c.body));
        EXPECT_EQ(used, c.expected.has_value());
        EXPECT_EQ(manager.globalOffset(), c.expected ? c.expected : std::optional<int>(42));
        // getTime() reports the offset itself as a double.
        EXPECT_EQ(manager.getTime(), c.expected ? double(*c.expected) : 42.0);
    }
}

TEST_F(TimeManager, BeforeAnyReplyTheOffsetIsZero)
{
    kvTimeManager manager;
    // No offset is held until a reply is taken, and getTime() gives 0 until then.
    EXPECT_FALSE(manager.globalOffset().has_value());
    EXPECT_EQ(manager.getTime(), 0.0);
}

TEST_F(TimeManager, EachReplyReplacesThePreviousOffset)
{
    kvTimeManager manager;
    kvTimeManager::setClock([] { return 1000.0; });
    // Two replies under one clock: the second replaces the first rather than adding to it, so 1000
    // - 995 = 5.
    manager.handleReply(QJsonDocument::fromJson(R"({"servertime": 990})"));
    manager.handleReply(QJsonDocument::fromJson(R"({"servertime": 995})"));
    EXPECT_EQ(manager.getTime(), 5.0);
}

// A loopback app API host whose clock reply the test chooses.
class ClockHost {
public:
    // Starts the server thread and waits until it is running before pointing the app API address
    // at it, so no request is sent before the host can answer.
    ClockHost()
    {
        // The handler runs on the server's thread, hence the lock on the body and the atomic count
        // that the test reads.
        m_server.Get("/APPAPI/timesync.php", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            res.set_content(m_body, "application/json");
            res.set_header("Connection", "close"); // so stop() need not wait for keep-alive
            ++m_requests;
        });
        // Binding to any port picks a free one; the chosen number then goes into the base URL.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
        platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi,
                                               QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
    }
    ~ClockHost()
    {
        // stop() must come before join(), because listen_after_bind() returns only once the server
        // is stopped. The address reset then points later tests back at the default.
        m_server.stop();
        m_thread.join();
        platform::ServiceAddresses::reset();
    }
    void setBody(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
    }
    int requests() const { return m_requests; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_body;
    // Incremented on the server thread and read on the test thread.
    std::atomic<int> m_requests{0};
};

struct LoopbackCase {
    const char *name;
    const char *body;
    std::optional<int> expected;
    // nullptr when no warning is expected.
    const char *warning; // the start of the warning logged, if any
};

// The clock is fixed at 1700000009.5, so the good reply gives 1700000009.5 - 1699999990.25 =
// 19.25, cut to 19. A body that is not JSON fails as a request; the others fail as unusable
// replies.
const LoopbackCase kLoopbackCases[] = {
    {"good", R"({"servertime": 1699999990.25})", 19, nullptr},
    {"missing", R"({"status": "ok"})", std::nullopt, "Server clock reply without a usable \"servertime\", offset kept (GET "},
    {"non-numeric", R"({"servertime": "n/a"})", std::nullopt, "Server clock reply without a usable \"servertime\""},
    {"not json", "servertime=1699999990", std::nullopt, "Server clock request failed (GET "},
};

TEST_F(TimeManager, TheClockRequestAgainstALoopbackHost)
{
    ClockHost host;
    kvTimeManager::setClock([] { return 1700000009.5; });
    // Counts the requests made so far; each case must add exactly one at the host.
    int sent = 0;
    for (const LoopbackCase &c : kLoopbackCases) {
        SCOPED_TRACE(c.name);
        kvTimeManager manager;
        // Seeded with -3, so a failure shows as the offset being kept.
        manager.setGlobalOffset(-3);
        host.setBody(c.body);
        // Every failure is a warning naming the request, never silent.
        korvane::test::ExpectWarning warned(QRegularExpression(QStringLiteral("^Server clock")));
        // Cleared so that logContains sees only this case's warning.
        korvane::test::clearCapturedLog();
        const auto request = manager.getAndSetOffset();
        // Waiting on the returned request lets the offset and the log be checked right after.
        request->waitUntilFinished();
        EXPECT_EQ(host.requests(), ++sent);
        // Exactly one matching warning when one is expected, and none for the good reply.
        EXPECT_EQ(warned.matched(), c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_TRUE(korvane::test::logContains(QString::fromUtf8(c.warning)));
        }
        if (c.expected) {
            EXPECT_EQ(manager.globalOffset(), c.expected);
        } else {
            EXPECT_EQ(manager.globalOffset(), std::optional<int>(-3));
        }
    }
}

TEST_F(TimeManager, TheSimulatorsClockGivesASmallOffset)
{
    // Starts from the simulator's frozen world, whose fixed clock is cleared on the next line.
    feedsim::ServerOptions options = korvane::test::ScopedFeedSim::frozenWorld();
    options.clock = {}; // the machine's clock, which the offset is measured against
    korvane::test::ScopedFeedSim sim(options);
    ASSERT_TRUE(sim.start());
    auto &manager = kvTimeManager::sharedInstance();
    manager.getAndSetOffset()->waitUntilFinished();
    ASSERT_TRUE(manager.globalOffset().has_value());
    // Both sides read the same machine clock, so only truncation and request time separate them;
    // two seconds allows for that.
    EXPECT_LE(std::abs(*manager.globalOffset()), 2);
}

} // namespace
