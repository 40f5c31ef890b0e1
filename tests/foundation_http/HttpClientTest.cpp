/*
 * Exercises HttpClient against a loopback server whose routes, registered in SetUp, return fixed
 * JSON, text, image and byte bodies, error statuses, bodies of chosen sizes (announced, streamed
 * or deflated), and an echo of what the server received. Each test builds a client on a base URL,
 * starts an operation through the fixture's run helper or by hand, and waits with the event loop
 * running until it finishes. A shared Capture records how often the completion ran, the result it
 * got and on which thread. RawHttpServer instances provide peers that stay silent, cut a reply
 * short or close at once, and TearDown requires every test to leave the network activity count at
 * zero.
 */
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/graphics/ImageReply.h"

#include "tests/foundation_http/HttpTestServers.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using korvane::test::LoopbackHttpServer;
using korvane::test::RawHttpServer;

namespace {

// What a completion saw.
struct Capture {
    // Tests expect exactly one call for a finished operation and zero for a cancelled one; a
    // second call would overwrite result and thread and show only here.
    int calls = 0;
    HttpResult result;
    QThread *thread = nullptr;
};

// The completion holds its own shared_ptr to the Capture, so the record stays alive for as long as
// the operation keeps the completion, even if the test has dropped its pointer.
HttpCompletion capturing(const std::shared_ptr<Capture> &capture)
{
    return [capture](const HttpResult &result) {
        ++capture->calls;
        capture->result = result;
        capture->thread = QThread::currentThread();
    };
}

// Waits for the condition while the event loop runs. The bound is generous: on a loaded machine a
// loopback reply can take seconds, and a wait that holds ends as soon as the condition does.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    // Processes events between checks, so queued completions and timers can run; returns the
    // condition's last value, so a timeout yields false rather than an exception.
    return QTest::qWaitFor(condition, timeoutMs);
}

std::string pngBytes()
{
    // A 3 by 2 red image; the image case decodes it and checks that the size is still 3 by 2 and
    // that pixel (2, 1) is red.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into bytes, so after save the array holds the encoded PNG file.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Echoes what the server received as JSON.
void echo(const httplib::Request &request, httplib::Response &response)
{
    // Query parameters for a GET and decoded form fields for a form POST both arrive in
    // request.params; a repeated name keeps only the last value inserted.
    QJsonObject params;
    for (const auto &param : request.params)
        params.insert(QString::fromStdString(param.first), QString::fromStdString(param.second));
    // get_header_value gives an empty string for a missing header, so an absent Content-Length
    // shows as "" rather than "0".
    QJsonObject out{
        {QStringLiteral("method"), QString::fromStdString(request.method)},
        {QStringLiteral("path"), QString::fromStdString(request.path)},
        {QStringLiteral("target"), QString::fromStdString(request.target)},
        {QStringLiteral("body"), QString::fromStdString(request.body)},
        {QStringLiteral("contentType"), QString::fromStdString(request.get_header_value("Content-Type"))},
        {QStringLiteral("contentLength"), QString::fromStdString(request.get_header_value("Content-Length"))},
        {QStringLiteral("params"), params},
    };
    // Compact JSON served as application/json, so the tests read the echo back with
    // HttpReplyKind::Json.
    response.set_content(QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

class HttpClientTest : public ::testing::Test {
protected:
    // All routes must be registered before start(); the ASSERT on start ends the test at once if
    // the server cannot listen.
    void SetUp() override
    {
        auto &svr = server.server();
        svr.Get("/json", [](const httplib::Request &, httplib::Response &res) {
            // The success case reads planes, then 4CA1B2, then index 1 of that array.
            res.set_content(R"({"planes":{"4CA1B2":["B738","DUB-LHR"]}})", "application/json");
        });
        svr.Get("/array", [](const httplib::Request &, httplib::Response &res) {
            // JSON sent with an HTML content type, to show that a Json reply is parsed regardless
            // of the declared type.
            res.set_content(R"([[51.47,-0.45,3500]])", "text/html");
        });
        svr.Get("/text", [](const httplib::Request &, httplib::Response &res) {
            // UTF-8 bytes with a matching charset; both the Text case and the waiting test compare
            // the decoded text with the same literal.
            res.set_content("Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x88", "text/plain; charset=utf-8");
        });
        svr.Get("/latin1", [](const httplib::Request &, httplib::Response &res) {
            // A body whose last byte only reads as the expected text if the declared charset is
            // applied instead of UTF-8.
            res.set_content("caf\xE9", "text/plain; charset=ISO-8859-1");
        });
        // The PNG is encoded once when the route is registered and copied into the handler, so
        // every request gets the same bytes.
        svr.Get("/image", [png = pngBytes()](const httplib::Request &, httplib::Response &res) {
            res.set_content(png, "image/png");
        });
        svr.Get("/bytes", [](const httplib::Request &, httplib::Response &res) {
            // The length argument is needed because the body contains a zero byte; built from the
            // literal alone the string would end before it.
            res.set_content(std::string("\x00\x01\xFF", 3), "application/octet-stream");
        });
        svr.Get(R"(/status/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            // The status comes from the path, so "status/503" answers 503 with a JSON body; 302 is
            // sent without a Location header.
            res.status = std::stoi(req.matches[1]);
            res.set_content(R"({"response":"Service down"})", "application/json");
        });
        // Valid HTTP with a body that is not JSON, which a Json reply must reject as
        // InvalidContent.
        svr.Get("/notjson", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html>Server error</html>", "text/html");
        });
        svr.Get("/empty", [](const httplib::Request &, httplib::Response &res) {
            // An empty body, which fails a Json reply with a message containing "empty".
            res.set_content("", "application/json");
        });
        svr.Get("/scalar", [](const httplib::Request &, httplib::Response &res) {
            // A bare number is valid JSON but neither an object nor an array; the test expects it
            // to fail as InvalidContent.
            res.set_content("42", "application/json");
        });
        // Bodies of a given size: with a Content-Length, streamed in chunks without one, and a
        // JSON array padded with spaces.
        svr.Get(R"(/sized/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            // set_content gives the reply a Content-Length, so the size is announced before any of
            // the body arrives.
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        // The provider sends chunked data with no Content-Length. It copies the streams pointer so
        // the record outlives the fixture if the server thread is still sending.
        svr.Get(R"(/streamed/(\d+))", [streams = streams](const httplib::Request &req, httplib::Response &res) {
            const std::size_t size = std::stoul(req.matches[1]);
            res.set_chunked_content_provider(
                "application/octet-stream", [streams, size, sent = std::size_t(0)](std::size_t, httplib::DataSink &sink) mutable {
                    // One shared 64 KiB block of 'x'; each call sends at most this much.
                    static const std::string chunk(64 * 1024, 'x');
                    // For size 999 the first call sends 999 and the next sees n == 0; for 300000
                    // four full blocks (262144) go out, then 37856, then 0.
                    const std::size_t n = std::min(chunk.size(), size - sent);
                    // Two ways out: n == 0 means all was sent, so the stream is closed with done()
                    // and true is returned; a failed write means the client has gone, and false
                    // ends the provider.
                    if (n == 0 || !sink.write(chunk.data(), n)) {
                        if (n == 0)
                            sink.done();
                        // sent counts only the bytes written before this call, so a chunk whose
                        // write failed is not included; ReadingStopsAtTheLimit compares this value
                        // with the size it requested.
                        streams->lastSent = qint64(sent);
                        ++streams->ended;
                        return n == 0;
                    }
                    sent += n;
                    return true;
                });
        });
        svr.Get(R"(/spaces/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            // Brackets at both ends of a run of spaces make a valid empty JSON array whose length
            // is exactly the requested size, so it can land on the Json default limit.
            std::string body(std::stoul(req.matches[1]), ' ');
            body.front() = '[';
            body.back() = ']';
            res.set_content(body, "application/octet-stream");
        });
        // Spaces sent deflated: a small body on the wire that is large once inflated.
        svr.Get(R"(/deflated/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            // qCompress puts a four-byte uncompressed length before the zlib stream; mid(4)
            // removes it, leaving the zlib format that HTTP's deflate encoding uses.
            const QByteArray zlib = qCompress(QByteArray(qsizetype(std::stoul(req.matches[1])), ' '), 9).mid(4);
            res.set_header("Content-Encoding", "deflate");
            res.set_content(zlib.toStdString(), "application/octet-stream");
        });
        // GET echo lets a test see the exact target and decoded query parameters.
        svr.Get("/echo", echo);
        // The pattern matches every path, so each POST in these tests is echoed whatever its path.
        svr.Post(".*", echo);
        ASSERT_TRUE(server.start());
        // Activity counting is switched on so tests can watch the count and its changed signal.
        NetworkActivity::sharedInstance().setEnabled(true);
    }

    // gtest runs TearDown even after a fatal failure in the test body, so an operation left
    // running is reported here as well.
    void TearDown() override
    {
        // Every test leaves the activity count where it found it.
        EXPECT_EQ(NetworkActivity::sharedInstance().count(), 0);
    }

    // Starts the request and waits for the operation to finish. It returns the capture even after
    // a timeout, so callers check calls themselves. The URL is streamed into the failure message
    // to show which case hung.
    std::shared_ptr<Capture> run(const HttpClient &client, const HttpRequest &request, HttpReplyKind kind)
    {
        auto capture = std::make_shared<Capture>();
        // The operation pointer lives only in this call; the completion writes into the capture,
        // which the caller keeps.
        auto op = client.start(request, kind, capturing(capture));
        EXPECT_TRUE(waitFor([&] { return op->isFinished(); })) << request.url.toString().toStdString();
        return capture;
    }

    // What the streamed bodies' provider saw: how many streams ended and what the last one sent.
    struct Streams {
        // Atomic because the provider runs on server threads while the test reads these values on
        // the main thread.
        std::atomic<int> ended{0};
        std::atomic<qint64> lastSent{0};
    };
    // Held through a shared_ptr so the route lambdas can keep their own copies of it.
    std::shared_ptr<Streams> streams = std::make_shared<Streams>();
    // Declared after streams, so it is destroyed first and its handlers stop before the fixture's
    // copy of streams goes.
    LoopbackHttpServer server;
};

TEST_F(HttpClientTest, SuccessfulRepliesOfEveryKind)
{
    // One client serves every case, since each request is independent.
    HttpClient client{QUrl(server.baseUrl())};
    const struct {
        const char *path;
        HttpReplyKind kind;
        std::function<void(const HttpResult &)> check;
    } cases[] = {
        {"json", HttpReplyKind::Json,
         [](const HttpResult &r) {
             EXPECT_TRUE(r.jsonParsed);
             const QJsonValue row = r.json.object().value("planes").toObject().value("4CA1B2");
             EXPECT_EQ(row.toArray().at(1).toString(), QStringLiteral("DUB-LHR"));
         }},
        // JSON is read whatever the content type says.
        {"array", HttpReplyKind::Json,
         [](const HttpResult &r) {
             EXPECT_TRUE(r.jsonParsed);
             EXPECT_EQ(r.json.array().at(0).toArray().at(2).toInt(), 3500);
         }},
        {"text", HttpReplyKind::Text,
         [](const HttpResult &r) { EXPECT_EQ(r.text, QString::fromUtf8("Grüße ✈")); }},
        {"latin1", HttpReplyKind::Text, [](const HttpResult &r) { EXPECT_EQ(r.text, QString::fromUtf8("café")); }},
        {"image", HttpReplyKind::Data,
         [](const HttpResult &r) {
             // decode takes the result by reference and can change success and error, so it works
             // on a copy and leaves r as the server returned it.
             HttpResult decoded = r;
             const QImage image = ImageReply::decode(decoded);
             EXPECT_TRUE(decoded.success);
             ASSERT_FALSE(image.isNull());
             EXPECT_EQ(image.size(), QSize(3, 2));
             EXPECT_EQ(QColor(image.pixel(2, 1)), QColor(Qt::red));
             // A body that is not an image turns the reply into a failure.
             HttpResult text = r;
             text.body = "not an image";
             EXPECT_TRUE(ImageReply::decode(text).isNull());
             EXPECT_FALSE(text.success);
             EXPECT_EQ(text.error, HttpError::InvalidContent);
             EXPECT_EQ(text.errorText, QStringLiteral("The reply is not an image."));
         }},
        {"bytes", HttpReplyKind::Data,
         [](const HttpResult &r) { EXPECT_EQ(r.body, QByteArray("\x00\x01\xFF", 3)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto capture = run(client, client.get(QString::fromUtf8(c.path)), c.kind);
        // ASSERT rather than EXPECT, so a missing or repeated completion stops the loop before
        // stale results are checked.
        ASSERT_EQ(capture->calls, 1);
        const HttpResult &r = capture->result;
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.error, HttpError::None);
        EXPECT_EQ(r.statusCode, 200);
        EXPECT_TRUE(r.errorText.isEmpty()) << r.errorText.toStdString();
        // The completion must run on the application's main thread, even though the transfer
        // itself may happen elsewhere.
        EXPECT_EQ(capture->thread, QCoreApplication::instance()->thread());
        c.check(r);
    }
}

TEST_F(HttpClientTest, ErrorStatusesAndUnreadableBodiesAreFailures)
{
    HttpClient client{QUrl(server.baseUrl())};
    const struct {
        const char *path;
        HttpReplyKind kind;
        HttpError error;
        int status;
        const char *textPart;
    } cases[] = {
        {"status/503", HttpReplyKind::Json, HttpError::HttpStatus, 503, "got 503"},
        {"status/404", HttpReplyKind::Text, HttpError::HttpStatus, 404, "got 404"},
        {"status/302", HttpReplyKind::Data, HttpError::HttpStatus, 302, "got 302"}, // redirect without Location
        {"notjson", HttpReplyKind::Json, HttpError::InvalidContent, 200, "not valid JSON"},
        {"empty", HttpReplyKind::Json, HttpError::InvalidContent, 200, "empty"},
        {"scalar", HttpReplyKind::Json, HttpError::InvalidContent, 200, "JSON"},
    };
    for (const auto &c : cases) {
        // The kind is printed as its number because the enum has no text form here.
        SCOPED_TRACE(std::string(c.path) + " kind " + std::to_string(static_cast<int>(c.kind)));
        const auto capture = run(client, client.get(QString::fromUtf8(c.path)), c.kind);
        ASSERT_EQ(capture->calls, 1);
        const HttpResult &r = capture->result;
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_FALSE(r.jsonParsed);
        EXPECT_TRUE(r.json.isNull());
        // Only a part of the message is compared, so the wording around it can change.
        EXPECT_TRUE(r.errorText.contains(QString::fromUtf8(c.textPart))) << r.errorText.toStdString();
    }

    // The body of an error reply stays readable (the account screens show its "response").
    const auto failed = run(client, client.get(QStringLiteral("status/500")), HttpReplyKind::Data);
    EXPECT_EQ(failed->result.statusCode, 500);
    EXPECT_EQ(QJsonDocument::fromJson(failed->result.body).object().value("response").toString(),
              QStringLiteral("Service down"));
}

TEST_F(HttpClientTest, BodiesOverTheRequestsLimitFailWithALogLine)
{
    // Registered before the loop so each over-limit warning is an expected one and does not fail
    // the run.
    korvane::test::expectWarning(QStringLiteral("over the limit of"));
    HttpClient client{QUrl(server.baseUrl())};
    // The Json default limit, used both to build the path of the jsonAt and jsonOver cases and as
    // the limit when a case gives 0.
    const qint64 json = defaultMaxBodySize(HttpReplyKind::Json);
    const struct {
        const char *name;
        std::string path;
        HttpReplyKind kind;
        qint64 limit; // 0: the kind's default
        qint64 size;
        bool over;
    } cases[] = {
        {"announcedAtTheLimit", "sized/1000", HttpReplyKind::Data, 1000, 1000, false},
        {"announcedOverTheLimit", "sized/1001?key=private", HttpReplyKind::Data, 1000, 1001, true},
        {"streamedUnderTheLimit", "streamed/999", HttpReplyKind::Text, 1000, 999, false},
        {"streamedOverTheLimit", "streamed/300000", HttpReplyKind::Text, 1000, 300000, true},
        // What counts is the body as read, not as sent.
        {"inflatedAtTheLimit", "deflated/300000", HttpReplyKind::Data, 300000, 300000, false},
        {"inflatedOverTheLimit", "deflated/300000", HttpReplyKind::Data, 100000, 300000, true},
        {"jsonAtItsDefault", "spaces/" + std::to_string(json), HttpReplyKind::Json, 0, json, false},
        {"jsonOverItsDefault", "spaces/" + std::to_string(json + 1), HttpReplyKind::Json, 0, json + 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = client.get(QString::fromStdString(c.path));
        request.maxBodySize = c.limit;
        // For example, jsonOverItsDefault has limit 0, so the message is expected to name the Json
        // default; the other cases name their own limit.
        const qint64 limit = c.limit > 0 ? c.limit : json;
        // The log is cleared for each case so the check below sees only this request's warning.
        korvane::test::clearCapturedLog();
        const auto capture = run(client, request, c.kind);
        ASSERT_EQ(capture->calls, 1);
        const HttpResult &r = capture->result;
        if (!c.over) {
            EXPECT_TRUE(r.success) << r.errorText.toStdString();
            EXPECT_EQ(r.body.size(), c.size);
            // A body within the limit must not produce the warning.
            EXPECT_FALSE(korvane::test::logContains(QStringLiteral("not read")));
            continue;
        }
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.error, HttpError::TooLarge);
        EXPECT_EQ(r.statusCode, 200);
        EXPECT_TRUE(r.body.isEmpty()); // nothing of it is kept
        EXPECT_TRUE(r.text.isEmpty());
        EXPECT_TRUE(r.errorText.contains(QStringLiteral("larger than the limit of %1 bytes").arg(limit)))
            << r.errorText.toStdString();
        // One warning naming the address without its query, and the limit.
        const QString path = QString::fromStdString(c.path).section(QLatin1Char('?'), 0, 0);
        const QStringList lines = korvane::test::capturedLog().filter(QStringLiteral("not read"));
        ASSERT_EQ(lines.size(), 1);
        // baseUrl is followed directly by the path, so the expected prefix reads like "Reply from
        // <base>sized/1001 not read: ".
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Reply from %1%2 not read: ").arg(server.baseUrl(), path)))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("over the limit of %1 bytes").arg(limit))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("private")));
    }
}

TEST_F(HttpClientTest, ReadingStopsAtTheLimit)
{
    korvane::test::expectWarning(QStringLiteral("over the limit of"));
    HttpClient client{QUrl(server.baseUrl())};
    // 256 MiB is far more than the test will let the client read; with a 1 MiB limit the reply
    // should be dropped early.
    constexpr qint64 streamed = 256 * 1024 * 1024;
    HttpRequest request = client.get(QStringLiteral("streamed/%1").arg(streamed));
    request.maxBodySize = 1024 * 1024;
    const auto capture = run(client, request, HttpReplyKind::Data);
    ASSERT_EQ(capture->calls, 1);
    // The completion can arrive before the server notices, so the server's side is checked
    // separately below.
    EXPECT_EQ(capture->result.error, HttpError::TooLarge);
    // The connection goes with the reply: the server stops sending soon after the limit.
    ASSERT_TRUE(waitFor([&] { return streams->ended.load() == 1; }, 10000));
    // streamed / 8 is 32 MiB; the server may buffer past the 1 MiB limit, but not for long.
    EXPECT_LT(streams->lastSent.load(), streamed / 8);
}

TEST_F(HttpClientTest, FormPostEncodesEveryValue)
{
    HttpClient client{QUrl(server.baseUrl())};
    // Values with each reserved character, non-ASCII text, a percent sign and an empty value.
    const HttpFormFields fields = {
        {QStringLiteral("cmd"), QStringLiteral("reg")},
        {QStringLiteral("alertdata"), QStringLiteral("a&b=c+d e")},
        {QStringLiteral("name"), QString::fromUtf8("Zürich ✈")},
        {QStringLiteral("percent"), QStringLiteral("100%")},
        {QStringLiteral("empty"), QString()},
    };
    // A relative path under the server's base, so the echo reports it as /APNS/apns_new_alert.php.
    const auto capture = run(client, client.postForm(QStringLiteral("APNS/apns_new_alert.php"), fields),
                             HttpReplyKind::Json);
    ASSERT_TRUE(capture->result.success) << capture->result.errorText.toStdString();
    const QJsonObject seen = capture->result.json.object();
    EXPECT_EQ(seen.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(seen.value("path").toString(), QStringLiteral("/APNS/apns_new_alert.php"));
    EXPECT_TRUE(seen.value("contentType").toString().startsWith(QStringLiteral("application/x-www-form-urlencoded")));
    EXPECT_EQ(seen.value("body").toString(),
              QStringLiteral("cmd=reg&alertdata=a%26b%3Dc%2Bd%20e&name=Z%C3%BCrich%20%E2%9C%88&percent=100%25&empty="));
    // The server decodes every field back to what was given.
    const QJsonObject params = seen.value("params").toObject();
    // All names are distinct, so the counts match only if no field was lost or split.
    EXPECT_EQ(params.size(), fields.size());
    for (const auto &field : fields)
        EXPECT_EQ(params.value(field.first).toString(), field.second) << field.first.toStdString();
}

TEST_F(HttpClientTest, PostSendsTheQueryInThePathAndAnEmptyBody)
{
    // A path from the root leaves the base's own path; a relative one goes below it.
    HttpClient client{QUrl(server.baseUrl() + QStringLiteral("prefix/"))};
    // The query contains commas and sits in the path of a POST, so it must arrive in the target
    // unchanged.
    const QString path = QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=IATA&bounds=51.6,51.3,0.3,-0.5&FAA=1");
    const auto capture = run(client, client.post(path), HttpReplyKind::Json);
    ASSERT_TRUE(capture->result.success) << capture->result.errorText.toStdString();
    QJsonObject seen = capture->result.json.object();
    EXPECT_EQ(seen.value("method").toString(), QStringLiteral("POST"));
    // The whole target, query included, matches, so the base's /prefix/ was not added to a path
    // that starts at the root.
    EXPECT_EQ(seen.value("target").toString(), path);
    EXPECT_EQ(seen.value("body").toString(), QString());
    // An empty body still carries an explicit Content-Length of 0.
    EXPECT_EQ(seen.value("contentLength").toString(), QStringLiteral("0"));
    EXPECT_EQ(seen.value("params").toObject().value("bounds").toString(), QStringLiteral("51.6,51.3,0.3,-0.5"));

    const auto relative = run(client, client.post(QStringLiteral("api/v1.php?x=1")), HttpReplyKind::Json);
    // Resolved below the base's path, as a relative link would be.
    EXPECT_EQ(relative->result.json.object().value("target").toString(), QStringLiteral("/prefix/api/v1.php?x=1"));
}

TEST_F(HttpClientTest, EncodedQueryValuesArriveUnchanged)
{
    HttpClient client{QUrl(server.baseUrl())};
    const QString value = QString::fromUtf8("a+b&c=d eé%/?#");
    // The encoded form is built once and used both in the request and in the expected target.
    const QString encoded = percentEncodeQueryValue(value);
    const auto capture = run(client, client.get(QStringLiteral("echo?querytext=") + encoded + QStringLiteral("&n=1")),
                             HttpReplyKind::Json);
    ASSERT_TRUE(capture->result.success) << capture->result.errorText.toStdString();
    const QJsonObject seen = capture->result.json.object();
    // The target is compared byte for byte, so the client must not encode the query a second time
    // or undo it.
    EXPECT_EQ(seen.value("target").toString(), QStringLiteral("/echo?querytext=") + encoded + QStringLiteral("&n=1"));
    // The server's decoding gives back the exact original value, so every special character
    // survived.
    EXPECT_EQ(seen.value("params").toObject().value("querytext").toString(), value);
    EXPECT_EQ(seen.value("params").toObject().value("n").toString(), QStringLiteral("1"));
}

TEST_F(HttpClientTest, PathsResolveLikeLinksAndOnlyToWebAddresses)
{
    HttpClient client{QUrl(QStringLiteral("http://host.example:8080/sub"))};
    // The base gains a trailing slash, so relative paths resolve below /sub rather than replacing
    // it.
    EXPECT_EQ(client.baseUrl().toString(), QStringLiteral("http://host.example:8080/sub/"));
    const struct {
        const char *path;
        const char *url; // empty: refused
    } cases[] = {
        {"planeFlightPath.php?adshex=4CA1B2", "http://host.example:8080/sub/planeFlightPath.php?adshex=4CA1B2"},
        {"/APPAPI/planeFlightPath.php?adshex=4CA1B2", "http://host.example:8080/APPAPI/planeFlightPath.php?adshex=4CA1B2"},
        {"https://other.example/page", "https://other.example/page"},
        {"ftp://other.example/file", ""},
        {"javascript:alert(1)", ""},
        {"//evil.example/steal", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(client.urlForPath(QString::fromUtf8(c.path)).toString(), QString::fromUtf8(c.url)) << c.path;

    // A refused base or path fails the operation with a reason, later and on the main thread.
    HttpClient refused{QUrl(QStringLiteral("file:///tmp/"))};
    EXPECT_TRUE(refused.baseUrl().isEmpty());
    auto capture = std::make_shared<Capture>();
    auto op = refused.start(refused.get(QStringLiteral("x.json")), HttpReplyKind::Json, capturing(capture));
    EXPECT_EQ(capture->calls, 0); // never from inside start()
    // The failure is delivered through the event loop, so the test must wait for it.
    ASSERT_TRUE(waitFor([&] { return op->isFinished(); }));
    EXPECT_EQ(capture->calls, 1);
    EXPECT_EQ(capture->result.error, HttpError::InvalidUrl);
    EXPECT_FALSE(capture->result.errorText.isEmpty());
}

TEST_F(HttpClientTest, TimesOutWhenTheServerNeverAnswers)
{
    // A server that accepts the connection and never replies, so only the client's timeout can end
    // the request.
    RawHttpServer silent(RawHttpServer::Behaviour::Silent);
    ASSERT_TRUE(silent.start());
    HttpClient client{QUrl(silent.baseUrl())};
    // Must be set before the request starts for it to apply.
    client.setTimeout(200ms);
    QElapsedTimer clock;
    clock.start();
    const auto capture = run(client, client.get(QStringLiteral("planeUpdateFAA.php")), HttpReplyKind::Json);
    ASSERT_EQ(capture->calls, 1);
    // 190 rather than 200 allows for timer coarseness.
    EXPECT_GE(clock.elapsed(), 190);
    // The client's time-out ended it, not the default of a minute (bounded loosely: a loaded
    // machine may be slow to deliver the completion).
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(capture->result.error, HttpError::TimedOut);
    // No reply arrived, so there is no status code.
    EXPECT_EQ(capture->result.statusCode, 0);
    EXPECT_EQ(capture->result.errorText, QStringLiteral("The request timed out."));
}

TEST_F(HttpClientTest, TruncatedBodyIsAFailure)
{
    // The header announces 100 bytes but far fewer follow before the server closes.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n"
                            "Connection: close\r\n\r\n";
    RawHttpServer cut(RawHttpServer::Behaviour::ReplyThenClose, head + R"({"planes":{"4CA1)");
    ASSERT_TRUE(cut.start());
    HttpClient client{QUrl(cut.baseUrl())};
    // Both a parsed and a raw reply must report truncation instead of handing back the partial
    // body.
    for (HttpReplyKind kind : {HttpReplyKind::Json, HttpReplyKind::Data}) {
        const auto capture = run(client, client.get(QStringLiteral("feed")), kind);
        ASSERT_EQ(capture->calls, 1);
        EXPECT_FALSE(capture->result.success);
        EXPECT_EQ(capture->result.error, HttpError::Truncated) << capture->result.errorText.toStdString();
        // The status line arrived, so the status is kept even though the body is incomplete.
        EXPECT_EQ(capture->result.statusCode, 200);
    }
}

TEST_F(HttpClientTest, ConnectionClosedWithoutAReplyIsANetworkFailure)
{
    RawHttpServer closing(RawHttpServer::Behaviour::CloseAtOnce);
    ASSERT_TRUE(closing.start());
    int notifications = 0;
    // Counts refresh-fail notifications during the request; the observer is removed before the
    // counter goes out of scope.
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kNetworkingRefreshFailNotification), nullptr, [&](const Notification &) { ++notifications; });
    HttpClient client{QUrl(closing.baseUrl())};
    const auto capture = run(client, client.get(QStringLiteral("feed")), HttpReplyKind::Json);
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(capture->calls, 1);
    EXPECT_EQ(capture->result.error, HttpError::Network) << capture->result.errorText.toStdString();
    EXPECT_EQ(capture->result.statusCode, 0);
    EXPECT_FALSE(capture->result.errorText.isEmpty());
    // A connection that was accepted and then closed is a network error but not an unreachable
    // host, so no notification is expected.
    EXPECT_EQ(notifications, 0); // the host was reached
}

TEST_F(HttpClientTest, UnreachableHostPostsTheRefreshFailNotificationFirst)
{
    QStringList events;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kNetworkingRefreshFailNotification), nullptr,
        [&](const Notification &n) { events.append(n.name + (n.object.isNull() ? "" : " with object")); });
    // Nothing listens on this port, so the connection is refused.
    HttpClient client{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(korvane::test::unusedLoopbackPort()))};
    auto op = client.start(client.get(QStringLiteral("timesync.php")), HttpReplyKind::Json,
                           [&](const HttpResult &r) {
                               events.append(QStringLiteral("completion"));
                               EXPECT_EQ(r.error, HttpError::HostUnreachable);
                               EXPECT_EQ(r.statusCode, 0);
                           });
    ASSERT_TRUE(waitFor([&] { return op->isFinished(); }));
    NotificationCenter::defaultCenter().removeObserver(token);
    // The notification must come before the completion, and each exactly once.
    EXPECT_EQ(events, (QStringList{QStringLiteral("com.quillmere.networkingrefresh.fail"), QStringLiteral("completion")}));
}

TEST_F(HttpClientTest, CancelSuppressesTheCompletion)
{
    RawHttpServer silent(RawHttpServer::Behaviour::Silent);
    ASSERT_TRUE(silent.start());
    HttpClient client{QUrl(silent.baseUrl())};

    // Four orders of start and cancel, each of which must end with the operation finished,
    // cancelled and never completed.
    const struct {
        const char *name;
        std::function<void(const std::shared_ptr<HttpOperation> &)> startAndCancel;
    } cases[] = {
        {"whileTheRequestIsOut",
         [&](const std::shared_ptr<HttpOperation> &op) {
             // Waiting for a new connection ensures the request has actually gone out before it is
             // cancelled.
             const int before = silent.connections();
             op->start();
             ASSERT_TRUE(waitFor([&] { return silent.connections() > before; }));
             op->cancel();
         }},
        {"rightAfterStart",
         [](const std::shared_ptr<HttpOperation> &op) {
             op->start();
             op->cancel();
         }},
        {"beforeStart",
         [](const std::shared_ptr<HttpOperation> &op) {
             op->cancel();
             op->start();
         }},
        {"startedAndCancelledOnAnotherThread",
         [](const std::shared_ptr<HttpOperation> &op) {
             // The thread is joined before waiting, so both calls have returned before the checks
             // begin.
             std::thread([op] {
                 op->start();
                 op->cancel();
             }).join();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto capture = std::make_shared<Capture>();
        // operation() creates without starting, so each case controls when start happens.
        auto op = client.operation(client.get(QStringLiteral("slow")), HttpReplyKind::Json, capturing(capture));
        c.startAndCancel(op);
        ASSERT_TRUE(waitFor([&] { return op->isFinished(); }));
        EXPECT_TRUE(op->isCancelled());
        // Anything already on its way to the main thread runs before a marker queued now.
        bool drained = false;
        // Queued after the operation finished, so it runs only once any completion already on the
        // main queue has run.
        DispatchQueue::main()->async([&drained] { drained = true; });
        ASSERT_TRUE(waitFor([&] { return drained; }));
        EXPECT_EQ(capture->calls, 0);
        EXPECT_EQ(NetworkActivity::sharedInstance().count(), 0);
    }
}

TEST_F(HttpClientTest, QueueOfWidthOneReplacesThePendingRequest)
{
    // The feed's pattern: cancel whatever is pending, then queue the new request.
    RawHttpServer silent(RawHttpServer::Behaviour::Silent);
    ASSERT_TRUE(silent.start());
    HttpClient slowClient{QUrl(silent.baseUrl())};
    HttpClient client{QUrl(server.baseUrl())};
    auto queue = OperationQueue::create(QStringLiteral("feed"));
    queue->setMaxConcurrentOperationCount(1);

    auto stuck = std::make_shared<Capture>();
    auto waiting = std::make_shared<Capture>();
    auto latest = std::make_shared<Capture>();
    auto first = slowClient.operation(slowClient.post(QStringLiteral("feed?ts=0")), HttpReplyKind::Json, capturing(stuck));
    auto second = client.operation(client.get(QStringLiteral("json")), HttpReplyKind::Json, capturing(waiting));
    queue->addOperation(first);
    queue->addOperation(second);
    // Exactly one connection shows that the first request is out and the second has not started.
    ASSERT_TRUE(waitFor([&] { return silent.connections() == 1; }));
    EXPECT_FALSE(second->isExecuting()); // width one: the second waits

    // Cancels both the executing request and the one still waiting.
    queue->cancelAllOperations();
    auto third = client.operation(client.get(QStringLiteral("json")), HttpReplyKind::Json, capturing(latest));
    queue->addOperation(third);
    // The first must also finish, so the check shows that its cancellation ended it without a
    // completion.
    ASSERT_TRUE(waitFor([&] { return third->isFinished() && first->isFinished(); }));
    EXPECT_EQ(stuck->calls, 0);
    EXPECT_EQ(waiting->calls, 0);
    ASSERT_EQ(latest->calls, 1);
    EXPECT_TRUE(latest->result.success);
    EXPECT_EQ(latest->thread, QCoreApplication::instance()->thread());
    // The queue drops finished and cancelled operations, though not always at once, hence the
    // wait.
    EXPECT_TRUE(waitFor([&] { return queue->operationCount() == 0; }));
}

TEST_F(HttpClientTest, CompletionRunsOnTheMainThreadWhereverTheOperationStarts)
{
    auto capture = std::make_shared<Capture>();
    std::shared_ptr<HttpOperation> op;
    {
        // The client may go as soon as the operation exists; nobody needs to hold a started one.
        HttpClient client{QUrl(server.baseUrl())};
        op = client.operation(client.get(QStringLiteral("json")), HttpReplyKind::Json, capturing(capture));
    }
    std::weak_ptr<HttpOperation> weak = op;
    // The operation is moved into the thread, so after the join the test holds only a weak
    // reference.
    std::thread([op = std::move(op)] { op->start(); }).join();
    ASSERT_TRUE(waitFor([&] { return capture->calls == 1; }));
    EXPECT_TRUE(capture->result.success);
    EXPECT_EQ(capture->thread, QCoreApplication::instance()->thread());
    // Once finished, no one keeps the operation alive and the weak pointer expires.
    EXPECT_TRUE(waitFor([&] { return weak.expired(); })); // released once finished
}

TEST_F(HttpClientTest, WaitUntilFinishedOnTheMainThreadAndElsewhere)
{
    HttpClient client{QUrl(server.baseUrl())};
    auto capture = std::make_shared<Capture>();
    auto op = client.start(client.get(QStringLiteral("text")), HttpReplyKind::Text, capturing(capture));
    // Called on the main thread, and the completion has already run when it returns.
    op->waitUntilFinished();
    EXPECT_EQ(capture->calls, 1);
    EXPECT_EQ(op->result().text, QString::fromUtf8("Grüße ✈"));

    // A worker thread that waits for its page (the message poller's way); the main thread keeps
    // running its event loop meanwhile.
    auto background = client.operation(client.get(QStringLiteral("text")), HttpReplyKind::Text, {});
    std::atomic<bool> done{false};
    std::thread worker([&] {
        background->start();
        background->waitUntilFinished();
        done = true;
    });
    // waitFor keeps the main event loop running while the worker blocks, so anything the operation
    // needs from the main thread can still happen.
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(background->result().text, QString::fromUtf8("Grüße ✈"));
}

TEST_F(HttpClientTest, ActivityCountFollowsEveryOutcome)
{
    RawHttpServer silent(RawHttpServer::Behaviour::Silent);
    ASSERT_TRUE(silent.start());
    HttpClient good{QUrl(server.baseUrl())};
    HttpClient stuck{QUrl(silent.baseUrl())};
    // A short timeout keeps the time-out case quick; the cancel case uses the same client but ends
    // by cancel first.
    stuck.setTimeout(150ms);
    // An unused port gives a refused connection for the unreachable case.
    HttpClient nowhere{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(korvane::test::unusedLoopbackPort()))};

    NetworkActivity &activity = NetworkActivity::sharedInstance();
    const struct {
        const char *name;
        std::function<std::shared_ptr<HttpOperation>()> make;
        bool cancel;
    } cases[] = {
        {"success", [&] { return good.operation(good.get("json"), HttpReplyKind::Json, {}); }, false},
        {"error status", [&] { return good.operation(good.get("status/500"), HttpReplyKind::Json, {}); }, false},
        {"bad content", [&] { return good.operation(good.get("notjson"), HttpReplyKind::Json, {}); }, false},
        {"time-out", [&] { return stuck.operation(stuck.get("x"), HttpReplyKind::Json, {}); }, false},
        {"cancel", [&] { return stuck.operation(stuck.get("x"), HttpReplyKind::Json, {}); }, true},
        {"unreachable", [&] { return nowhere.operation(nowhere.get("x"), HttpReplyKind::Json, {}); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case, so it sees only this operation's changes.
        QSignalSpy spy(&activity, &NetworkActivity::changed);
        auto op = c.make();
        op->start(); // on the main thread the request goes out at once
        // The count reaches 1 before start returns, so the increment happens synchronously on the
        // main thread.
        EXPECT_EQ(activity.count(), 1);
        EXPECT_TRUE(activity.isActive());
        if (c.cancel)
            op->cancel();
        ASSERT_TRUE(waitFor([&] { return op->isFinished(); }));
        EXPECT_EQ(activity.count(), 0);
        // Exactly two signals per case: active when the request starts, inactive when it ends,
        // whatever the outcome.
        ASSERT_EQ(spy.size(), 2);
        EXPECT_TRUE(spy.at(0).at(0).toBool());
        EXPECT_FALSE(spy.at(1).at(0).toBool());
    }
}

} // namespace
