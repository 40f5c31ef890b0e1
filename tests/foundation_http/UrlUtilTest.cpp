#include "platform/foundation/UrlUtil.h"

#include "platform/foundation/HttpRequest.h"
#include "platform/foundation/HttpResult.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct EncodeCase {
    const char *name;
    QString value;
    QString encoded;
};

TEST(UrlUtil, PercentEncodesEverythingButUnreservedCharacters)
{
    const EncodeCase cases[] = {
        {"plain", QStringLiteral("KLM1234"), QStringLiteral("KLM1234")},
        {"unreserved", QStringLiteral("a-b.c_d~e"), QStringLiteral("a-b.c_d~e")},
        {"space", QStringLiteral("a b"), QStringLiteral("a%20b")},
        {"queryDelimiters", QStringLiteral("a&b=c"), QStringLiteral("a%26b%3Dc")},
        {"plus", QStringLiteral("1+1"), QStringLiteral("1%2B1")},
        {"pathAndFragment", QStringLiteral("/?#"), QStringLiteral("%2F%3F%23")},
        {"percent", QStringLiteral("100%"), QStringLiteral("100%25")},
        {"comma", QStringLiteral("51.6,-0.5"), QStringLiteral("51.6%2C-0.5")},
        {"nonAscii", QStringLiteral("Zürich"), QStringLiteral("Z%C3%BCrich")},
        {"outsideBmp", QString::fromUtf8("\xE2\x9C\x88 \xF0\x9F\x9B\xA9"), QStringLiteral("%E2%9C%88%20%F0%9F%9B%A9")},
        {"controlAndQuote", QStringLiteral("a\n\"<b>"), QStringLiteral("a%0A%22%3Cb%3E")},
        {"empty", QString(), QString()},
    };
    for (const EncodeCase &c : cases)
        EXPECT_EQ(percentEncodeQueryValue(c.value), c.encoded) << c.name;
}

TEST(UrlUtil, QueryStringEncodesKeysAndValuesInOrder)
{
    EXPECT_EQ(queryString({}), QString());
    EXPECT_EQ(queryString({{QStringLiteral("adshex"), QStringLiteral("4CA1B2")},
                           {QStringLiteral("flight no"), QStringLiteral("EI 123&x=1")},
                           {QStringLiteral("empty"), QString()}}),
              QStringLiteral("adshex=4CA1B2&flight%20no=EI%20123%26x%3D1&empty="));
}

TEST(UrlUtil, AcceptsOnlyHttpAndHttpsAddressesWithAHost)
{
    const struct {
        const char *address;
        bool allowed;
    } cases[] = {
        {"http://example.org/page", true},
        {"https://example.org:8443/a?b=c#d", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"http://127.0.0.1:8787/", true},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"kvkorvane://flight?flight=BA1", false},
        {"mailto:someone@example.org", false},
        {"//example.org/page", false},
        {"relative/page.html", false},
        {"http://", false},
        {"http:///nohost", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAllowedWebUrl(QUrl(QString::fromUtf8(c.address))), c.allowed) << c.address;
}

} // namespace

// Log lines name the request without anything that can carry values: no query, no fragment, no
// user name or password; the network stack's own messages are cleaned the same way.
TEST(UrlUtil, LogLinesShowAddressesWithoutQueryOrCredentials)
{
    const struct {
        const char *address;
        const char *shown;
    } cases[] = {
        {"http://127.0.0.1:8787/APPAPI/planeUpdateFAA.php?routetype=IATA&bounds=51,50,1,0&FAA=1",
         "http://127.0.0.1:8787/APPAPI/planeUpdateFAA.php"},
        {"https://user:secret@example.org/api/v1/alert?token=abc#frag", "https://example.org/api/v1/alert"},
        {"http://example.org/a%20b/?", "http://example.org/a%20b/"},
        {"http://example.org", "http://example.org"},
        {"", "(no address)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(addressForLog(QUrl(QString::fromUtf8(c.address))), QString::fromUtf8(c.shown)) << c.address;

    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:8787/APPAPI/planeUpdateFAA.php?routetype=ICAO&FAA=1&ts=0"));
    EXPECT_EQ(requestForLog(request), QStringLiteral("POST http://127.0.0.1:8787/APPAPI/planeUpdateFAA.php"));
    request.method = HttpMethod::Get;
    request.url = QUrl();
    EXPECT_EQ(requestForLog(request), QStringLiteral("GET (no address)"));

    HttpResult result;
    result.url = QUrl(QStringLiteral("https://user:pw@example.org/APNS/alert.php?key=s3cr%C3%A9t&lat=51.5"));
    for (const QString &written : {result.url.toString(QUrl::FullyEncoded), result.url.toString(), result.url.toDisplayString()}) {
        result.errorText = QStringLiteral("Error transferring %1 - server replied: Not Found").arg(written);
        const QString logged = result.errorTextForLog();
        EXPECT_EQ(logged, QStringLiteral("Error transferring https://example.org/APNS/alert.php - server replied: Not Found"))
            << written.toStdString();
    }
    result.errorText = QStringLiteral("The request timed out.");
    EXPECT_EQ(result.errorTextForLog(), QStringLiteral("The request timed out."));
}
