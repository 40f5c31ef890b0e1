/*
 * Checks the simulator's detail endpoints over HTTP: aircraft metadata in two versions, photo
 * lists and the images they point to, type drawings at two addresses, the metadata graph against
 * the flight path, and the help page. Each test gets a fresh server from SetUp, which also fetches
 * the world feed and keeps its planes object, keyed by hex. Tests therefore query aircraft that
 * are really in the feed and compare the replies with that feed row and with each other. Fault
 * switches are set with setFault or through the /__feedsim/faults control route, and the tests
 * check that only the targeted endpoint changes.
 */
#include "tests/feedsim/FeedSimTestSupport.h"

#include "tools/feedsim/src/Catalog.h"
#include "tools/feedsim/src/Metadata.h"

#include <QImage>
#include <QUrl>
#include <QUrlQuery>

using namespace feedsim;
using namespace feedsim::test;

namespace {

// Percent-encodes the whole value for a query string, keeping only unreserved characters: "de-DE"
// stays as it is, and "<script>" becomes "%3Cscript%3E". The result is ASCII, so reading it as
// Latin-1 loses nothing.
std::string enc(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text)).toStdString();
}

class DetailEndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<FeedSimServer>(frozenOptions(7, 1500));
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
        auto res = client->Get(kWorldIata);
        ASSERT_TRUE(res);
        planes = planesOf(res->body);
        // A failure here skips the test body, so every test may take planes.begin().
        ASSERT_FALSE(planes.isEmpty());
    }

    // The flight number defaults to empty and is then sent as "flightno=" with no value. When
    // there is no reply, an empty object is returned after the EXPECT fails.
    QJsonObject metadataOf(const QString &hex, const QString &flightNo = QString())
    {
        auto res = client->Get("/APPAPI/planeMetaDataV2.php?adshex=" + enc(hex) + "&flightno=" + enc(flightNo));
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200);
        return parseJson(res->body).object();
    }

    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
    QJsonObject planes;
};

TEST_F(DetailEndpointTest, MetadataTellsTheSameFlightAsTheFeed)
{
    int scheduled = 0, unscheduled = 0, nullMembers = 0;
    // Stops after 60 aircraft with a route, or at the end of the feed. In each feed row, entry 1
    // is the IATA route, entry 2 the registration and entry 12 the flight number.
    for (auto it = planes.begin(); it != planes.end() && scheduled < 60; ++it) {
        const QJsonArray row = it.value().toArray();
        const QString route = row[1].toString(), reg = row[2].toString(), flightNo = row[12].toString();
        const QJsonObject meta = metadataOf(it.key(), flightNo);
        ASSERT_TRUE(meta.contains("aircraft") && meta.contains("route") && meta.contains("status"));
        const QJsonObject aircraft = meta.value("aircraft").toObject();
        ASSERT_FALSE(aircraft.isEmpty()) << it.key().toStdString();
        // A country, when present, is the registration's prefix without its trailing dash.
        if (aircraft.value("country").isString()) {
            const QString prefix = aircraft.value("country").toString();
            EXPECT_TRUE(reg.startsWith(prefix)) << reg.toStdString() << " " << prefix.toStdString();
            EXPECT_FALSE(prefix.endsWith('-'));
        }
        // Each of these members is a string or null. Null or empty members are counted, and at
        // least one must occur over the loop.
        for (const char *key : {"REGON", "base", "Con No", "Line No", "Series", "rollout", "ff", "dd", "callsign"}) {
            const QJsonValue v = aircraft.value(key);
            EXPECT_TRUE(v.isString() || v.isNull()) << key;
            nullMembers += v.isNull() || v.toString().isEmpty();
        }
        // An aircraft without a route array must also have a null status.
        if (!meta.value("route").isArray()) {
            ++unscheduled;
            EXPECT_TRUE(meta.value("status").isNull());
            continue;
        }
        ++scheduled;
        const QJsonArray record = meta.value("route").toArray();
        // The route record is an 84-entry array, and entries 0 and 1 join into the flight number.
        // For a route "AAA-BBB", entry 6 must be "AAA", entry 9 "BBB" and entry 42 "AAABBB", and
        // entry 12 must have four characters.
        ASSERT_EQ(record.size(), 84);
        EXPECT_EQ(record[0].toString() + record[1].toString(), flightNo);
        // The feed's IATA route names the same two airports.
        EXPECT_EQ(route, record[6].toString() + "-" + record[9].toString()) << flightNo.toStdString();
        EXPECT_EQ(record[42].toString(), record[6].toString() + record[9].toString());
        EXPECT_EQ(record[12].toString().size(), 4);
        // status is a pair: a number from 0 to 3 followed by a four-character string.
        const QJsonArray status = meta.value("status").toArray();
        ASSERT_EQ(status.size(), 2);
        EXPECT_GE(status[0].toInt(-1), 0);
        EXPECT_LE(status[0].toInt(-1), 3);
        EXPECT_EQ(status[1].toString().size(), 4);
    }
    EXPECT_GT(scheduled, 0);
    EXPECT_GT(nullMembers, 0); // some members are missing, as in the maker's database
}

TEST_F(DetailEndpointTest, MetadataOfAnUnknownOrMalformedHex)
{
    // A well-formed hex with no aircraft gives a null aircraft and route with status 200, while
    // non-hex text is refused with 400.
    const QJsonObject meta = metadataOf("000001");
    EXPECT_TRUE(meta.value("aircraft").isNull());
    EXPECT_TRUE(meta.value("route").isNull());
    auto res = client->Get("/APPAPI/planeMetaDataV2.php?adshex=zz&flightno=");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

TEST_F(DetailEndpointTest, PhotoListsPointAtServedImagesOnTheAskedHost)
{
    int withPhotos = 0, without = 0;
    // Until four lists with photos and at least one without were seen.
    for (auto it = planes.begin(); it != planes.end() && (withPhotos < 4 || without == 0); ++it) {
        const QString reg = it.value().toArray()[2].toString();
        auto res = client->Get("/queryphoneJSON.php?querytext=" + enc(reg));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        const QJsonArray list = parseJson(res->body).array();
        EXPECT_LE(list.size(), 4);
        if (list.isEmpty()) {
            ++without;
            continue;
        }
        // Lists after the fourth with photos are counted, but their images are not fetched: the
        // fifth such list sees withPhotos at 4, is skipped, and leaves the count at 5.
        if (withPhotos++ >= 4)
            continue;
        for (const QJsonValue &entry : list) {
            for (const char *key : {"THUMBNAILPATH", "URL"}) {
                // Both addresses of each entry must be http URLs on the server's port. They are
                // fetched by path and query through the same client, and the full image must
                // decode 1024 pixels wide and the thumbnail 160.
                const QUrl url(entry.toObject().value(key).toString());
                ASSERT_TRUE(url.isValid());
                EXPECT_EQ(url.scheme(), "http");
                EXPECT_EQ(url.port(), server->port());
                auto image = client->Get((url.path() + "?" + url.query(QUrl::FullyEncoded)).toStdString());
                ASSERT_TRUE(image);
                ASSERT_EQ(image->status, 200);
                const QImage decoded = QImage::fromData(QByteArray::fromStdString(image->body));
                ASSERT_FALSE(decoded.isNull()) << url.toString().toStdString();
                EXPECT_EQ(decoded.width(), std::string(key) == "URL" ? 1024 : 160);
            }
        }
    }
    EXPECT_GT(withPhotos, 0);
    EXPECT_GT(without, 0);
    // An unknown registration's image answers 404.
    auto missing = client->Get("/photos/image.php?reg=NOSUCH&index=9");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(DetailEndpointTest, DrawingPerTypeFamilyAndNotFoundForUnknownTypes)
{
    struct Case {
        const char *name;
        int status;
    };
    // BAW_A320, BAW_A3z0 and 00_C172 must each give a PNG 600 pixels wide at scale 2, while the
    // unknown type XXXX and an empty name give 404.
    for (const Case &c : {Case{"BAW_A320.png", 200}, Case{"BAW_A3z0.png", 200}, Case{"00_C172.png", 200},
                          Case{"BAW_XXXX.png", 404}, Case{"", 404}}) {
        auto res = client->Get(std::string("/planeimages/getimageV2.asp?imagename=") + c.name + "&scale=2.000000");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.name;
        if (c.status == 200) {
            const QImage image = QImage::fromData(QByteArray::fromStdString(res->body), "PNG");
            EXPECT_EQ(image.width(), 600) << c.name;
        }
    }
}

// The metadata's graph is the flown track of the flight path endpoint, with speeds, under keys
// whose text order is their time order; the bad-rows switch spoils some of its points.
TEST_F(DetailEndpointTest, MetadataGraphFollowsTheFlightPath)
{
    const QString hex = planes.begin().key();
    // The graph comes from the newer metadata with no flight number, and the path from
    // planeFlightPath; both must hold the same number of points.
    const QJsonObject graph = metadataOf(hex).value("graph").toObject();
    auto res = client->Get("/APPAPI/planeFlightPath.php?adshex=" + enc(hex));
    ASSERT_TRUE(res);
    const QJsonArray path = parseJson(res->body).object().value("path").toArray();
    ASSERT_GT(path.size(), 2);
    ASSERT_EQ(graph.size(), path.size());

    const QStringList keys = graph.keys(); // QJsonObject keeps them in text order
    qint64 lastTime = 0;
    for (int i = 0; i < keys.size(); ++i) {
        // Equal key lengths make text order match numeric order: "9" would sort after "10", but
        // "09" sorts before it.
        EXPECT_EQ(keys[i].size(), keys[0].size()) << keys[i].toStdString();
        const QJsonObject point = graph.value(keys[i]).toObject();
        ASSERT_TRUE(point.value("prikey").isDouble() && point.value("altitude").isDouble()
                    && point.value("speed").isDouble());
        // prikey must rise strictly along the text-ordered keys. Each point's altitude must lie
        // within 100 of entry 2 of the path point at the same position.
        EXPECT_GT(point.value("prikey").toInteger(), lastTime) << "keys out of time order at " << i;
        lastTime = point.value("prikey").toInteger();
        EXPECT_NEAR(point.value("altitude").toDouble(), path[i].toArray()[2].toDouble(), 100.0);
        EXPECT_GE(point.value("speed").toDouble(), 0);
        EXPECT_LT(point.value("speed").toDouble(), 700);
    }
    // Airborne: the last point moves at speed.
    EXPECT_GT(graph.value(keys.last()).toObject().value("speed").toDouble(), 50);

    // An unknown aircraft has a null graph.
    EXPECT_TRUE(metadataOf("000001").value("graph").isNull());

    // With bad rows on the metadata, the graph must contain at least one non-object point, one
    // text altitude and one point without a speed.
    server->setFault(Endpoint::Metadata, faultWith([](FaultSpec &s) { s.badRows = true; }));
    const QJsonObject spoiled = metadataOf(hex).value("graph").toObject();
    int notObjects = 0, textValues = 0, missing = 0;
    for (auto it = spoiled.begin(); it != spoiled.end(); ++it) {
        if (!it.value().isObject()) {
            ++notObjects;
            continue;
        }
        const QJsonObject point = it.value().toObject();
        textValues += point.value("altitude").isString() ? 1 : 0;
        missing += point.contains("speed") ? 0 : 1;
    }
    EXPECT_GT(notObjects, 0);
    EXPECT_GT(textValues, 0);
    EXPECT_GT(missing, 0);
}

// The help page answers in HTML for the asked language, which it shows escaped; its fault
// switch ("faq") spoils it like the others.
TEST_F(DetailEndpointTest, HelpPageInTheAskedLanguageWithItsFaultSwitch)
{
    // The language tag is echoed into the page as "Language: de-DE" under the fixed heading.
    auto res = client->Get("/apphelp/faq.php?lang=" + enc(QStringLiteral("de-DE")));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(res->body.find("Language: de-DE"), std::string::npos);
    EXPECT_NE(res->body.find("<h1>Korvane Help</h1>"), std::string::npos);

    res = client->Get("/apphelp/faq.php?lang=" + enc(QStringLiteral("<script>")));
    ASSERT_TRUE(res);
    // A tag of "<script>" must appear only in its escaped form, &lt;script&gt;.
    EXPECT_EQ(res->body.find("<script>"), std::string::npos);
    EXPECT_NE(res->body.find("Language: &lt;script&gt;"), std::string::npos);

    // The control route names this endpoint "faq", and reading back Endpoint::Help shows that the
    // name maps to it; afterwards a request in English gets 500.
    ASSERT_TRUE(client->Post("/__feedsim/faults?endpoint=faq&status=500", "", "text/plain"));
    EXPECT_EQ(server->fault(Endpoint::Help).status, 500);
    res = client->Get("/apphelp/faq.php?lang=en");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
}

TEST_F(DetailEndpointTest, FaultSwitchesReachTheDetailEndpoints)
{
    const QString hex = planes.begin().key();
    // Each detail endpoint takes its own switch: status 503 on metadata, an empty "[]" list on
    // photos, and a closed connection on drawings, which gives either no reply or a non-200 one.
    server->setFault(Endpoint::Metadata, faultWith([](FaultSpec &s) { s.status = 503; }));
    auto res = client->Get("/APPAPI/planeMetaDataV2.php?adshex=" + enc(hex) + "&flightno=");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);

    server->setFault(Endpoint::PhotoList, faultWith([](FaultSpec &s) { s.empty = true; }));
    res = client->Get("/queryphoneJSON.php?querytext=G-ABCD");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "[]");

    server->setFault(Endpoint::Drawing, faultWith([](FaultSpec &s) { s.close = true; }));
    res = client->Get("/planeimages/getimageV2.asp?imagename=BAW_A320.png&scale=1");
    EXPECT_FALSE(res && res->status == 200);

    // The control endpoint knows them by name.
    res = client->Post("/__feedsim/faults?endpoint=queryphoneJSON&truncate=1", "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_TRUE(server->fault(Endpoint::PhotoList).truncate);
}

TEST_F(DetailEndpointTest, TheHugeSwitchServesTheSamePhotosAt4000PixelsAsPng)
{
    // The first registration with a photo.
    std::string target, thumbTarget;
    for (auto it = planes.begin(); it != planes.end() && target.empty(); ++it) {
        auto res = client->Get("/queryphoneJSON.php?querytext=" + enc(it.value().toArray()[2].toString()));
        ASSERT_TRUE(res);
        const QJsonArray list = parseJson(res->body).array();
        if (list.isEmpty())
            continue;
        const QUrl url(list[0].toObject().value("URL").toString());
        const QUrl thumb(list[0].toObject().value("THUMBNAILPATH").toString());
        // Keeps the full and thumbnail addresses of the first photo in the first nonempty list, as
        // path plus query for this client.
        target = (url.path() + "?" + url.query(QUrl::FullyEncoded)).toStdString();
        thumbTarget = (thumb.path() + "?" + thumb.query(QUrl::FullyEncoded)).toStdString();
    }
    ASSERT_FALSE(target.empty());
    // huge=1 on the "photo" endpoint must set the huge flag of Endpoint::Photo.
    auto res = client->Post("/__feedsim/faults?endpoint=photo&huge=1", "", "text/plain");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    ASSERT_TRUE(server->fault(Endpoint::Photo).huge);
    // The full photo is requested twice, around the thumbnail, and each reply must be a 4000 by
    // 4000 PNG under one mebibyte.
    for (const std::string &path : {target, thumbTarget, target}) {
        SCOPED_TRACE(path);
        auto image = client->Get(path);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->status, 200);
        EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
        EXPECT_LT(image->body.size(), 1024u * 1024u) << "small on the wire";
        const QImage decoded = QImage::fromData(QByteArray::fromStdString(image->body), "PNG");
        EXPECT_EQ(decoded.size(), QSize(4000, 4000));
    }
    // Switched off, the same address serves the ordinary photo again.
    server->clearFaults();
    auto plain = client->Get(target);
    ASSERT_TRUE(plain);
    // The ordinary full photo is 1024 by 768.
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(plain->body)).size(), QSize(1024, 768));
}

TEST_F(DetailEndpointTest, OlderMetadataAgreesWithTheNewerAirframeRecord)
{
    // Airline names come from the resources' kvlookup.db, and the loop stops after 80 aircraft.
    const AirlineNames names = loadAirlineNames(FEEDSIM_DEFAULT_RESOURCES_DIR "/kvlookup.db");
    ASSERT_FALSE(names.empty());
    int airlines = 0, others = 0;
    for (auto it = planes.begin(); it != planes.end() && airlines + others < 80; ++it) {
        const QJsonObject aircraft = metadataOf(it.key()).value("aircraft").toObject();
        auto res = client->Get("/APPAPI/planeMetaDataV1.php?adshex=" + enc(it.key()));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        const QJsonObject older = parseJson(res->body).object();
        // The same registration prefix as the newer reply.
        EXPECT_EQ(older.value("Country"), aircraft.value("country").isNull() ? QJsonValue(QJsonValue::Undefined) : aircraft.value("country"));
        const QJsonValue op = aircraft.value("Operator");
        // Private and Corporate pass through unchanged. Any other operator string appears in the
        // older reply as its looked-up name, or as itself when the lookup has no entry. With no
        // operator, the older reply has no Operator member.
        if (op.toString() == "Private" || op.toString() == "Corporate") {
            ++others;
            EXPECT_EQ(older.value("Operator"), op);
        } else if (op.isString()) {
            ++airlines;
            const auto name = names.find(op.toString().toStdString());
            EXPECT_EQ(older.value("Operator").toString().toStdString(),
                      name != names.end() ? name->second : op.toString().toStdString());
        } else {
            EXPECT_FALSE(older.contains("Operator"));
        }
    }
    EXPECT_GT(airlines, 0);
    EXPECT_GT(others, 0);

    // An unknown hex gives "{}" and non-hex text gives 400, as with the newer endpoint.
    auto unknown = client->Get("/APPAPI/planeMetaDataV1.php?adshex=000001");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->body, "{}");
    auto malformed = client->Get("/APPAPI/planeMetaDataV1.php?adshex=zz");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 400);
}

TEST_F(DetailEndpointTest, OlderEndpointsHaveFaultSwitchesOfTheirOwn)
{
    const QString hex = planes.begin().key();
    // The older drawing address takes no scale and still gives a decodable PNG.
    auto drawing = client->Get("/planeimages/getimage.asp?imagename=BAW_A320.png");
    ASSERT_TRUE(drawing);
    ASSERT_EQ(drawing->status, 200);
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(drawing->body), "PNG").isNull());

    // Bad rows on MetadataV1 leave Country and Operator as non-strings, while the newer metadata
    // still answers 200.
    server->setFault(Endpoint::MetadataV1, faultWith([](FaultSpec &s) { s.badRows = true; }));
    auto res = client->Get("/APPAPI/planeMetaDataV1.php?adshex=" + enc(hex));
    ASSERT_TRUE(res);
    const QJsonObject bad = parseJson(res->body).object();
    EXPECT_FALSE(bad.value("Country").isString());
    EXPECT_FALSE(bad.value("Operator").isString());
    // The newer endpoints are untouched.
    res = client->Get("/APPAPI/planeMetaDataV2.php?adshex=" + enc(hex) + "&flightno=");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    // The control name "getimage" reaches only the older drawing address, which then answers 404
    // while the newer one still answers 200.
    res = client->Post("/__feedsim/faults?endpoint=getimage&status=404", "", "text/plain");
    ASSERT_TRUE(res);
    res = client->Get("/planeimages/getimage.asp?imagename=BAW_A320.png");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    res = client->Get("/planeimages/getimageV2.asp?imagename=BAW_A320.png&scale=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

} // namespace
