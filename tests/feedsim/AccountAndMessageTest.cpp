// The simulator's account service, the maker's message page and the web host's root page.
#include "tests/feedsim/FeedSimTestSupport.h"

#include "tools/feedsim/src/CommandLine.h"

namespace {

using namespace feedsim;
using feedsim::test::frozenOptions;
using feedsim::test::parseJson;

// Each test gets its own server, started from frozenOptions(7, 50) with message number 12, and a
// client bound to it. A failed start stops the test with the server's error text.
class AccountAndMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServerOptions options = frozenOptions(7, 50);
        options.messageNumber = 12;
        server = std::make_unique<FeedSimServer>(options);
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
    }

    // One account request: its status and its "response" text.
    std::pair<int, std::string> account(const httplib::Params &form)
    {
        // A missing result, such as a refused connection, comes back as status 0 with an empty
        // text, which no real answer has.
        auto res = client->Post("/auth/api/v1.php", form);
        if (!res)
            return {0, {}};
        return {res->status,
                parseJson(res->body).object().value(QStringLiteral("response")).toString().toStdString()};
    }

    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(AccountAndMessageTest, TheAccountServiceAnswersAsARealOneDoes)
{
    struct Step {
        httplib::Params form;
        int status;
    };
    const Step steps[] = {
        {{{"action", "create"}, {"email", "Pilot@Example.com"}, {"password", "hunter22"}}, 201},
        {{{"action", "create"}, {"email", "pilot@example.COM"}, {"password", "other123"}}, 409},
        {{{"action", "create"}, {"email", "not-an-address"}, {"password", "hunter22"}}, 400},
        {{{"action", "create"}, {"email", "short@example.com"}, {"password", "abc"}}, 400},
        {{{"action", "create"}, {"email", "x@example.com"}}, 400},
        {{{"action", "login"}, {"email", "PILOT@example.com"}, {"password", "hunter22"}}, 200},
        {{{"action", "login"}, {"email", "pilot@example.com"}, {"password", "Hunter22"}}, 401},
        {{{"action", "login"}, {"email", "nobody@example.com"}, {"password", "hunter22"}}, 401},
        {{{"action", "login"}, {"email", ""}, {"password", "hunter22"}}, 400},
        {{{"action", "request_reset"}, {"email", "pilot@example.com"}}, 200},
        {{{"action", "request_reset"}, {"email", "nobody@example.com"}}, 200},
        {{{"action", "request_reset"}}, 400},
        {{{"action", "delete"}, {"email", "pilot@example.com"}}, 400},
    };
    for (const Step &s : steps) {
        const auto [status, response] = account(s.form);
        EXPECT_EQ(status, s.status) << s.form.find("action")->second;
        EXPECT_FALSE(response.empty()) << "every answer has a text";
    }
    // Every reset request is counted, for a known address and an unknown one alike, although both
    // answered 200.
    EXPECT_TRUE(server->hasAccount("PILOT@EXAMPLE.COM"));
    EXPECT_EQ(server->resetRequests("pilot@example.com"), 1);
    EXPECT_EQ(server->resetRequests("nobody@example.com"), 1);
    // Neither the log of requests nor anything else keeps a password.
    for (const RequestRecord &r : server->recentRequests()) {
        EXPECT_EQ(r.form.find("hunter22"), std::string::npos);
        EXPECT_TRUE(r.form.empty()) << r.target;
    }
    EXPECT_EQ(client->Get("/auth/api/v1.php")->status, 405);

    // Reset forgets the accounts; the fault switch spoils the answer.
    ASSERT_EQ(client->Post("/__feedsim/reset", "", "text/plain")->status, 200);
    EXPECT_FALSE(server->hasAccount("pilot@example.com"));
    FaultSpec unavailable;
    unavailable.status = 503;
    server->setFault(Endpoint::Account, unavailable);
    EXPECT_EQ(account({{"action", "login"}, {"email", "a@b.co"}, {"password", "x"}}).first, 503);
}

TEST_F(AccountAndMessageTest, TheMessagePagePointsAtItsPageAndTheNumberFollowsTheControlCall)
{
    auto page = client->Get("/appmsg/KV3Msg.asp");
    ASSERT_TRUE(page);
    const std::string expected = "<---12,http://127.0.0.1:" + std::to_string(server->port())
                                 + "/appmsg/message.html?n=12--->";
    EXPECT_NE(page->body.find(expected), std::string::npos) << page->body;

    ASSERT_EQ(client->Post("/__feedsim/message?number=13", "", "text/plain")->status, 200);
    EXPECT_EQ(server->messageNumber(), 13);
    EXPECT_NE(client->Get("/appmsg/KV3Msg.asp")->body.find("<---13,"), std::string::npos);
    // Negative, non-numeric, too large and empty numbers are each refused with 400 and leave the
    // number at 13.
    for (const char *bad : {"-1", "abc", "1000000001", ""})
        EXPECT_EQ(client->Post((std::string("/__feedsim/message?number=") + bad).c_str(), "", "text/plain")->status,
                  400)
            << bad;
    EXPECT_EQ(server->messageNumber(), 13);

    auto shown = client->Get("/appmsg/message.html?n=13");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_NE(shown->body.find("Message 13"), std::string::npos);
    auto root = client->Get("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->status, 200);

    // Each has its own switch.
    FaultSpec missing;
    missing.status = 404;
    // Each endpoint has its own fault, so all three must be set for all three pages to answer 404.
    for (const Endpoint e : {Endpoint::Message, Endpoint::MessagePage, Endpoint::Root})
        server->setFault(e, missing);
    EXPECT_EQ(client->Get("/appmsg/KV3Msg.asp")->status, 404);
    EXPECT_EQ(client->Get("/appmsg/message.html?n=1")->status, 404);
    EXPECT_EQ(client->Get("/")->status, 404);
    // Names map to endpoints: "KV3Msg" to Message and "auth" to Account.
    EXPECT_EQ(endpointFromName("KV3Msg"), Endpoint::Message);
    EXPECT_EQ(endpointFromName("auth"), Endpoint::Account);
}

TEST(MessageNumberOption, TakesANumberInRange)
{
    ServerOptions options;
    bool help = false;
    std::string error;
    // Both the "--message-number 7" form and the "=" form are parsed; a negative or non-numeric
    // value fails.
    EXPECT_TRUE(parseCommandLine({"--message-number", "7"}, options, help, error)) << error;
    EXPECT_EQ(options.messageNumber, 7);
    EXPECT_FALSE(parseCommandLine({"--message-number=-3"}, options, help, error));
    EXPECT_FALSE(parseCommandLine({"--message-number", "x"}, options, help, error));
}

} // namespace
