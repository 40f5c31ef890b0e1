// The volcanic-ash advisories and the aviation charts of the simulator: the areas and how they
// drift, the catalogue and where its tile addresses point, the tiles inside and outside each
// chart, and the fault switches of the three endpoints.
#include "tests/feedsim/FeedSimTestSupport.h"

#include "tools/feedsim/src/ChartCatalogue.h"

#include <QDir>
#include <QImage>

#include <cmath>

using namespace feedsim;
using namespace feedsim::test;

namespace {

// Pi to double precision, used for the degree-to-radian conversion in tileAt.
constexpr double kPi = 3.14159265358979323846;

// A slippy-map tile address: zoom z, column x and row y. path turns it into the simulator's tile
// route for one chart.
struct Tile {
    int z, x, y;
    std::string path(const std::string &chart) const
    {
        return "/charts/tiles/" + chart + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y)
               + ".png";
    }
};

// Web Mercator tiling: n = 2^z tiles per side, the column comes from longitude and the row from
// asinh(tan(latitude)), both truncated by int. At z=1, latitude 0 and longitude 0 give n=2,
// x=(180/360)*2=1 and y=(1-0)/2*2=1.
Tile tileAt(double lat, double lon, int z)
{
    const double n = std::ldexp(1.0, z);
    const double l = lat * kPi / 180.0;
    return {z, int((lon + 180.0) / 360.0 * n), int((1.0 - std::asinh(std::tan(l)) / kPi) / 2.0 * n)};
}

QImage imageOf(const std::string &body)
{
    return QImage::fromData(QByteArray::fromStdString(body));
}

// Counts the pixels with any nonzero alpha, that is, the pixels the chart drew on.
int opaquePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// Every area of an advisory reply whose points all fit, by its key.
std::map<std::string, std::vector<std::pair<double, double>>> validAreas(const std::string &body, int *unfit = nullptr)
{
    std::map<std::string, std::vector<std::pair<double, double>>> out;
    const QJsonObject reply = parseJson(body).object();
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        // An area fits only if it is an array of at least three entries, each an object with
        // numeric lat and lon and |lat| no more than 90. Each bad point adds one to unfit, and an
        // area that is not an array or has fewer than three entries adds one more. For example,
        // four points with one bad adds 1 and drops the area; two good points also adds 1.
        bool fits = it.value().isArray() && it.value().toArray().size() >= 3;
        std::vector<std::pair<double, double>> points;
        for (const QJsonValue &p : it.value().toArray()) {
            const QJsonValue lat = p.toObject().value(QStringLiteral("lat"));
            const QJsonValue lon = p.toObject().value(QStringLiteral("lon"));
            // lat and lon are read before p.isObject() is tested. A non-object gives an empty
            // toObject(), whose values are undefined, so the check fails either way.
            if (!p.isObject() || !lat.isDouble() || !lon.isDouble() || std::abs(lat.toDouble()) > 90.0) {
                fits = false;
                if (unfit)
                    ++*unfit;
                continue;
            }
            points.emplace_back(lat.toDouble(), lon.toDouble());
        }
        if (fits)
            out[it.key().toStdString()] = points;
        else if (unfit && (!it.value().isArray() || it.value().toArray().size() < 3))
            ++*unfit;
    }
    return out;
}

class ChartAndAshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<FeedSimServer>(frozenOptions(7, 200));
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
    }

    // EXPECT rather than ASSERT lets the test go on. When there is no reply, an empty body comes
    // back, which then fails any comparison instead of crashing.
    std::string get(const std::string &path, int expectedStatus = 200)
    {
        auto res = client->Get(path);
        EXPECT_TRUE(res) << path;
        if (!res)
            return {};
        EXPECT_EQ(res->status, expectedStatus) << path;
        return res->body;
    }

    // Freezes the server's clock at the given epoch second, so each following request sees that
    // chosen time.
    void setClock(std::int64_t at)
    {
        ClockSettings c;
        c.mode = ClockSettings::Mode::Frozen;
        c.frozenAt = at;
        server->setClock(c);
    }

    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ChartAndAshTest, AdvisoriesAreTwoToFourAreasThatDriftSlowly)
{
    std::set<std::size_t> counts;
    // Six steps of half an hour each cover two and a half hours from kFrozenAt.
    for (std::int64_t half = 0; half < 6; ++half) {
        setClock(kFrozenAt + half * 1800);
        const auto areas = validAreas(get("/APPAPI/vaa.php"));
        EXPECT_GE(areas.size(), 2u);
        EXPECT_LE(areas.size(), 4u);
        counts.insert(areas.size());
        for (const auto &[id, points] : areas) {
            for (const auto &[lat, lon] : points) {
                EXPECT_LT(std::abs(lat), 85.0) << id;
                EXPECT_LE(std::abs(lon), 180.0) << id;
            }
        }
    }
    // Each count lies between 2 and 4, so three distinct counts means that 2, 3 and 4 all occur
    // over the six steps.
    EXPECT_EQ(counts.size(), 3u) << "the number of areas changes over time";

    // Ten minutes later the same areas have moved, by a fraction of a degree.
    setClock(kFrozenAt);
    const auto before = validAreas(get("/APPAPI/vaa.php"));
    setClock(kFrozenAt + 600);
    const auto after = validAreas(get("/APPAPI/vaa.php"));
    ASSERT_EQ(before.size(), after.size());
    double largest = 0.0;
    for (const auto &[id, points] : before) {
        // Areas are matched by key and points by position, so an area must keep its key and its
        // number of points over the ten minutes.
        ASSERT_TRUE(after.count(id)) << id;
        ASSERT_EQ(after.at(id).size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            largest = std::max(largest, std::hypot(points[i].first - after.at(id)[i].first,
                                                   points[i].second - after.at(id)[i].second));
    }
    // The largest single-point move must lie between 0.001 and 1 degree.
    EXPECT_GT(largest, 0.001);
    EXPECT_LT(largest, 1.0);
    // No area crosses the antimeridian unless asked to.
    for (const auto &[id, points] : before) {
        // Each area's longitude span, from its smallest to its largest longitude, must stay under
        // 20 degrees.
        const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                                  [](const auto &a, const auto &b) { return a.second < b.second; });
        EXPECT_LT(hi->second - lo->second, 20.0) << id;
    }
}

TEST_F(ChartAndAshTest, AdvisoryFaultsCrossTheAntimeridianAndSpoilPoints)
{
    const std::size_t normal = validAreas(get("/APPAPI/vaa.php")).size();

    // The antimeridian switch adds exactly one area to the normal ones, and only one area has
    // points both east of 175 and west of -175 degrees.
    server->setFault(Endpoint::Volcano, faultWith([](FaultSpec &s) { s.antimeridian = true; }));
    const auto wrapped = validAreas(get("/APPAPI/vaa.php"));
    ASSERT_EQ(wrapped.size(), normal + 1);
    int crossing = 0;
    for (const auto &[id, points] : wrapped) {
        bool east = false, west = false;
        for (const auto &p : points) {
            east = east || p.second > 175.0;
            west = west || p.second < -175.0;
        }
        crossing += east && west;
    }
    EXPECT_EQ(crossing, 1);

    server->setFault(Endpoint::Volcano, faultWith([](FaultSpec &s) { s.badRows = true; }));
    int unfit = 0;
    const std::string body = get("/APPAPI/vaa.php");
    ASSERT_TRUE(isJson(body));
    validAreas(body, &unfit);
    // At least five unfit points or areas must appear, and the reply object must hold three more
    // keys than the normal reply.
    EXPECT_GE(unfit, 5);
    // The valid points of each real area are all still there.
    const QJsonObject reply = parseJson(body).object();
    EXPECT_EQ(reply.size(), qsizetype(normal + 3));

    // std::function gives both lambdas one type, so the two pairs fit in one initializer list.
    // Each switch is set in turn and its exact body checked: "{}" for empty and "[]" for
    // emptyArray.
    for (const auto &[set, expected] : {std::pair{std::function<void(FaultSpec &)>([](FaultSpec &s) { s.empty = true; }),
                                                  std::string("{}")},
                                        std::pair{std::function<void(FaultSpec &)>([](FaultSpec &s) { s.emptyArray = true; }),
                                                  std::string("[]")}}) {
        server->setFault(Endpoint::Volcano, faultWith(set));
        EXPECT_EQ(get("/APPAPI/vaa.php"), expected);
    }
}

TEST_F(ChartAndAshTest, CatalogueListsTheChartsWithTileAddressesBackHere)
{
    const QJsonArray catalogue = parseJson(get("/charts/catalogue.php")).array();
    ASSERT_EQ(catalogue.size(), qsizetype(chartSpecs().size()));
    int withoutMetadata = 0;
    // Tile addresses must point back at this server, through the loopback address with its port
    // and the tiles route, and must end with '/'. rfind(prefix, 0) == 0 is a starts-with test.
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server->port()) + "/charts/tiles/";
    for (const QJsonValue &v : catalogue) {
        const QJsonObject chart = v.toObject();
        const std::string url = chart.value(QStringLiteral("product_url")).toString().toStdString();
        EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
        EXPECT_EQ(url.back(), '/');
        EXPECT_TRUE(chart.value(QStringLiteral("product_description")).isString());
        // Exactly one chart has no product_metadata. Every other chart needs minzoom no greater
        // than maxzoom and a bounds string of four comma-separated parts.
        if (!chart.contains(QStringLiteral("product_metadata"))) {
            ++withoutMetadata;
            continue;
        }
        const QJsonObject meta = chart.value(QStringLiteral("product_metadata")).toObject();
        EXPECT_LE(meta.value(QStringLiteral("minzoom")).toInt(), meta.value(QStringLiteral("maxzoom")).toInt());
        EXPECT_EQ(meta.value(QStringLiteral("bounds")).toString().split(QLatin1Char(',')).size(), 4);
    }
    EXPECT_EQ(withoutMetadata, 1);
}

TEST_F(ChartAndAshTest, TilesAreDrawnInsideTheirChartAndMissingElsewhere)
{
    const ChartSpec &alps = *chartById("alps-ifr");
    // The centre of the chart's bounds anchors the in-chart cases.
    const double midLat = (alps.south + alps.north) / 2.0, midLon = (alps.west + alps.east) / 2.0;

    struct Case {
        const char *what;
        Tile tile;
        int status;
        int minimumCover; // percent of the tile drawn
    };
    // At the first zoom the chart is smaller than the tile, so only 20 percent must be drawn; at
    // the last zoom the tile lies wholly inside the chart and must be fully drawn. Zoom 7 has 128
    // tiles per side, indexed 0 to 127, so column or row 128 lies outside the world.
    const Case cases[] = {
        {"first zoom, larger than the chart", tileAt(midLat, midLon, alps.minZoom), 200, 20},
        {"last zoom, inside the chart", tileAt(midLat, midLon, alps.maxZoom), 200, 100},
        {"below the first zoom", tileAt(midLat, midLon, alps.minZoom - 1), 404, 0},
        {"above the last zoom", tileAt(midLat, midLon, alps.maxZoom + 1), 404, 0},
        {"outside the bounds", tileAt(midLat, alps.east + 3.0, 9), 404, 0},
        {"beyond the world's last column", {7, 128, 40}, 404, 0},
        {"beyond the world's last row", {7, 60, 128}, 404, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto res = client->Get(c.tile.path(alps.id));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status != 200)
            continue;
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
        const QImage image = imageOf(res->body);
        ASSERT_EQ(image.size(), QSize(256, 256));
        // Each drawn tile is saved to the artifacts directory under its zoom, for inspection.
        image.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("feedsim_chart_tile_z%1.png").arg(c.tile.z)));
        // The percentage is checked in integers: at 20 percent, opaque*100 >= 65536*20 needs at
        // least 13108 opaque pixels.
        EXPECT_GE(opaquePixels(image) * 100, 256 * 256 * c.minimumCover);
        EXPECT_EQ(client->Get(c.tile.path(alps.id))->body, res->body) << "drawn the same every time";
    }

    // A tile on the chart's western edge: transparent west of it.
    const Tile edge = tileAt(midLat, alps.west, 8);
    const QImage edgeImage = imageOf(get(edge.path(alps.id)));
    ASSERT_FALSE(edgeImage.isNull());
    EXPECT_EQ(qAlpha(edgeImage.pixel(0, 128)), 0);
    EXPECT_GT(qAlpha(edgeImage.pixel(255, 128)), 0);

    // The chart without metadata has one tile of the whole world.
    EXPECT_EQ(imageOf(get(Tile{0, 0, 0}.path("world-planning"))).size(), QSize(256, 256));
    get(Tile{1, 0, 0}.path("world-planning"), 404);
    get(Tile{5, 1, 1}.path("no-such-chart"), 404);
    get("/charts/tiles/alps-ifr/7/99999999999/1.png", 404);
}

TEST_F(ChartAndAshTest, ChartFaultSwitches)
{
    // With bad rows on, the valid entries (a loopback tile URL and a string description) must
    // number at least as many as the charts, and the array must hold at least eight entries beyond
    // them.
    server->setFault(Endpoint::ChartCatalogue, faultWith([](FaultSpec &s) { s.badRows = true; }));
    const QJsonArray mixed = parseJson(get("/charts/catalogue.php")).array();
    int valid = 0;
    for (const QJsonValue &v : mixed) {
        const QJsonObject c = v.toObject();
        const QString url = c.value(QStringLiteral("product_url")).toString();
        valid += url.startsWith(QStringLiteral("http://127.0.0.1:")) && c.value(QStringLiteral("product_description")).isString()
                 && url.contains(QStringLiteral("/charts/tiles/"));
    }
    EXPECT_GE(valid, int(chartSpecs().size()));
    EXPECT_GE(mixed.size(), valid + 8);

    server->setFault(Endpoint::ChartCatalogue, faultWith([](FaultSpec &s) { s.empty = true; }));
    EXPECT_EQ(get("/charts/catalogue.php"), "[]");

    const ChartSpec &alps = *chartById("alps-ifr");
    const std::string tile = tileAt(46.0, 11.0, 8).path(alps.id);
    const std::string png = get(tile);
    // The tile switches are tried in turn. Status 500 changes the status code. truncate sends half
    // the bytes (integer division), so the image is unreadable or different. empty sends an empty
    // body, and close sends no reply at all.
    server->setFault(Endpoint::ChartTile, faultWith([](FaultSpec &s) { s.status = 500; }));
    get(tile, 500);
    server->setFault(Endpoint::ChartTile, faultWith([](FaultSpec &s) { s.truncate = true; }));
    const std::string cut = get(tile);
    EXPECT_EQ(cut.size(), png.size() / 2);
    EXPECT_TRUE(imageOf(cut).isNull() || imageOf(cut) != imageOf(png));
    server->setFault(Endpoint::ChartTile, faultWith([](FaultSpec &s) { s.empty = true; }));
    EXPECT_EQ(get(tile), "");
    server->setFault(Endpoint::ChartTile, faultWith([](FaultSpec &s) { s.close = true; }));
    EXPECT_FALSE(client->Get(tile));
    // Tiles that do not exist stay missing whatever the switches say.
    httplib::Client fresh("127.0.0.1", server->port());
    EXPECT_EQ(fresh.Get(Tile{1, 0, 0}.path("world-planning"))->status, 404);
    server->clearFaults();
    EXPECT_EQ(fresh.Get(tile)->body, png);
}

} // namespace
