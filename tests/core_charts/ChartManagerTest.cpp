// The chart catalogue: the merge of a reply with the saved "kvActiveCharts", the geometry of
// each entry, what is skipped or kept on bad replies, and the requests to the simulator's chart
// host.
#include "core/charts/ChartTileOverlay.h"
#include "core/charts/kvChartManager.h"
#include "core/charts/kvChartObject.h"
#include "tests/core_charts/ChartTestSupport.h"

#include "platform/foundation/UserDefaults.h"

#include "tests/support/SimulatorHost.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using charttest::catalogue;
using charttest::entry;
using feedsim::Endpoint;
using feedsim::FaultSpec;
using korvane::test::spinUntil;

// Settings key under which the active charts are saved; the helpers below read and write it
// directly.
const QString kKey = kvChartManager::kActiveChartsKey;

// One saved entry as the manager stores it; order is a QVariant so cases can save text or
// fractions.
QVariantMap saved(const QString &name, QVariant order)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("order"), order}};
}

// Writes straight through the shared UserDefaults, bypassing the manager.
void store(const QVariantList &list)
{
    platform::UserDefaults::standard().setObject(list, kKey);
}

QVariantList stored()
{
    return platform::UserDefaults::standard().arrayForKey(kKey);
}

// "name:order" of every chart in list order, "*" marking the active ones.
std::vector<std::string> listing(const kvChartManager::Charts &charts)
{
    std::vector<std::string> out;
    for (const auto &c : charts)
        out.push_back((c->active() ? "*" : "") + c->name().toStdString() + ":" + std::to_string(c->order()));
    return out;
}

// Every case starts without a saved choice.
class ChartChoice : public ::testing::Test
{
protected:
    void SetUp() override { platform::UserDefaults::standard().removeObjectForKey(kKey); }
};

// name labels the case; saved is stored before the reply unless empty, list is the expected
// listing once A, B and C arrive, and storedAfter is the saved list the merge leaves.
struct MergeCase {
    const char *name;
    QVariantList saved;
    std::vector<std::string> list;
    QVariantList storedAfter;
};

// Lets gtest print a case by its name.
[[maybe_unused]] void PrintTo(const MergeCase &c, std::ostream *os) { *os << c.name; }

class ChartMerge : public ChartChoice, public ::testing::WithParamInterface<MergeCase>
{
};

TEST_P(ChartMerge, SavedChoiceMeetsTheReply)
{
    const MergeCase &c = GetParam();
    // An empty saved list leaves the key absent instead of storing an empty list.
    if (!c.saved.isEmpty())
        store(c.saved);
    kvChartManager manager;
    ASSERT_TRUE(manager.handleCatalogue(catalogue({entry(QStringLiteral("A")), entry(QStringLiteral("B")),
                                                   entry(QStringLiteral("C"))})));
    EXPECT_EQ(listing(manager.charts()), c.list);
    EXPECT_EQ(stored(), c.storedAfter);
    std::vector<std::string> active;
    for (const auto &chart : manager.activeCharts())
        active.push_back(chart->name().toStdString());
    // The expected active charts are the "*" entries of the listing in list order, with the name
    // cut from between "*" and ":", so "*C:0" gives C.
    std::vector<std::string> expected;
    for (const std::string &s : c.list)
        if (s.front() == '*')
            expected.push_back(s.substr(1, s.find(':') - 1));
    EXPECT_EQ(active, expected);
}

// Inactive charts show 99999 and follow the active ones by name. Saved entries that name no chart
// in the reply or cannot be read are dropped from storage, while tied orders and duplicate names
// stay as saved; the last case drops a text order, a non-map entry and a fractional order, keeping
// only C at 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartMerge,
    ::testing::Values(
        MergeCase{"savedChartAndOneGone",
                  {saved("C", 0), saved("X", 1)},
                  {"*C:0", "A:99999", "B:99999"},
                  {saved("C", 0)}},
        MergeCase{"nothingSavedSortsByName", {}, {"A:99999", "B:99999", "C:99999"}, {}},
        MergeCase{"savedOrderFirst", {saved("B", 0), saved("C", 1)}, {"*B:0", "*C:1", "A:99999"},
                  {saved("B", 0), saved("C", 1)}},
        MergeCase{"equalOrdersByName", {saved("C", 1), saved("A", 1)}, {"*A:1", "*C:1", "B:99999"},
                  {saved("C", 1), saved("A", 1)}},
        MergeCase{"firstEntryOfANameCounts", {saved("B", 5), saved("B", 0)}, {"*B:5", "A:99999", "C:99999"},
                  {saved("B", 5), saved("B", 0)}},
        MergeCase{"entriesThatDoNotFitAreDropped",
                  {saved("A", QStringLiteral("first")), QVariant(7), saved("B", 1.5), saved("C", 2)},
                  {"*C:2", "A:99999", "B:99999"},
                  {saved("C", 2)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChartChoice, BoundsFromEitherCornerOrderAndTheFallback)
{
    kvChartManager manager;
    // A bounds text is the longitude and latitude of one corner, then of the other, so
    // "10,50,-5,40" and "-5,40,10,50" name the same box.
    ASSERT_TRUE(manager.handleCatalogue(catalogue({entry(QStringLiteral("One"), QStringLiteral("10,50,-5,40")),
                                                   entry(QStringLiteral("Two"), QStringLiteral("-5,40,10,50")),
                                                   entry(QStringLiteral("Plain"), QString())})));
    // Charts come back sorted by name, so Plain sits between One and Two.
    ASSERT_EQ(manager.charts().size(), 3u);
    const auto &one = manager.charts()[0];
    const auto &two = manager.charts()[2];
    ASSERT_EQ(one->name(), QStringLiteral("One"));
    ASSERT_EQ(two->name(), QStringLiteral("Two"));
    EXPECT_EQ(one->bounds(), two->bounds());
    EXPECT_EQ(one->coordinate(), two->coordinate());
    // The north-west corner, latitude 50 and longitude -5, is the rect's minimum point.
    const platform::MapPoint nw = platform::mapPointForCoordinate({50, -5});
    EXPECT_DOUBLE_EQ(one->bounds().minX(), nw.x);
    EXPECT_DOUBLE_EQ(one->bounds().minY(), nw.y);
    EXPECT_EQ(one->minZoom(), 5);
    EXPECT_EQ(one->maxZoom(), 11);
    // The tile overlay covers exactly the chart's bounds.
    EXPECT_EQ(one->overlay()->boundingMapRect(), one->bounds());

    const auto &plain = manager.charts()[1];
    ASSERT_EQ(plain->name(), QStringLiteral("Plain"));
    // With no bounds text the chart gets the whole world moved by 1048600 on both axes, a
    // coordinate of 0, 0, zooms of 0, full opacity and no active mark.
    EXPECT_EQ(plain->bounds(), platform::MapRect::world().offset(1048600.0, 1048600.0));
    EXPECT_EQ(plain->coordinate(), (platform::Coordinate{0.0, 0.0}));
    EXPECT_EQ(plain->minZoom(), 0);
    EXPECT_EQ(plain->maxZoom(), 0);
    EXPECT_DOUBLE_EQ(plain->opacity(), 1.0);
    EXPECT_FALSE(plain->active());
}

TEST(ChartGeometry, BoundsTextsThatDoNotFit)
{
    // Rejected: too few or too many numbers, letters, a latitude of 95, a longitude of 190, an
    // empty field, nan, inf and semicolons as separators.
    for (const char *text : {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "10,95,20,40", "190,40,20,50", "1,2,,4",
                             "nan,1,2,3", "inf,1,2,3", "1;2;3;4"}) {
        EXPECT_FALSE(kvChartManager::boundsForText(QString::fromLatin1(text))) << text;
    }
    // Spaces around the numbers are allowed, and ±180 and ±90 themselves are in range.
    EXPECT_TRUE(kvChartManager::boundsForText(QStringLiteral(" 10 , 50 , -5 , 40 ")));
    EXPECT_TRUE(kvChartManager::boundsForText(QStringLiteral("-180,-90,180,90")));
}

TEST_F(ChartChoice, ValuesThatDoNotFitSkipTheEntryOrTheValue)
{
    // Each changed copy of the default entry breaks one value: a zoom given as text, a fractional
    // zoom, metadata given as a string instead of an object, and an empty name with a numeric
    // description.
    QJsonObject zoomText = entry(QStringLiteral("Zoom text"));
    QJsonObject meta = zoomText.value(QStringLiteral("product_metadata")).toObject();
    meta.insert(QStringLiteral("minzoom"), QStringLiteral("5"));
    zoomText.insert(QStringLiteral("product_metadata"), meta);
    QJsonObject fraction = entry(QStringLiteral("Fraction"));
    meta = fraction.value(QStringLiteral("product_metadata")).toObject();
    meta.insert(QStringLiteral("maxzoom"), 7.5);
    fraction.insert(QStringLiteral("product_metadata"), meta);
    QJsonObject metaText = entry(QStringLiteral("Metadata text"));
    metaText.insert(QStringLiteral("product_metadata"), QStringLiteral("5,44,17,49"));
    QJsonObject noName = entry(QString());
    noName.insert(QStringLiteral("product_description"), 17);

    kvChartManager manager;
    // Five of the eight are skipped: the four above and Upside down, whose minimum zoom 9 is above
    // its maximum 4.
    ASSERT_TRUE(manager.handleCatalogue(catalogue(
        {entry(QStringLiteral("Good")), zoomText, fraction, metaText, noName,
         entry(QStringLiteral("Upside down"), QStringLiteral("5,44,17,49"), 9, 4),
         entry(QStringLiteral("Deep"), QStringLiteral("5,44,17,49"), -3, 40),
         entry(QStringLiteral("Ftp"), QStringLiteral("5,44,17,49"), 5, 9, QStringLiteral("ftp://h/c/"))})));
    ASSERT_EQ(listing(manager.charts()), (std::vector<std::string>{"Deep:99999", "Ftp:99999", "Good:99999"}));
    // Deep is kept with its zooms of -3 and 40 brought into 0 to 22.
    EXPECT_EQ(manager.charts()[0]->minZoom(), 0);
    EXPECT_EQ(manager.charts()[0]->maxZoom(), 22);
    // An ftp URL does not skip the chart; only the URL is dropped.
    EXPECT_TRUE(manager.charts()[1]->url().isEmpty());
    EXPECT_EQ(manager.charts()[2]->url(), QStringLiteral("http://127.0.0.1:9/t/"));
}

TEST_F(ChartChoice, ASkippedChartKeepsItsSavedPlace)
{
    store({saved("Broken", 0), saved("Good", 1), saved("Gone", 2)});
    kvChartManager manager;
    QJsonObject broken = entry(QStringLiteral("Broken"), QStringLiteral("1,2,3"));
    // Broken's bounds have three numbers, so the chart is skipped, yet its saved entry stays while
    // Gone, absent from the reply, is dropped; Good keeps order 1.
    ASSERT_TRUE(manager.handleCatalogue(catalogue({broken, entry(QStringLiteral("Good"))})));
    EXPECT_EQ(listing(manager.charts()), (std::vector<std::string>{"*Good:1"}));
    EXPECT_EQ(stored(), (QVariantList{saved("Broken", 0), saved("Good", 1)}));
}

TEST_F(ChartChoice, MalformedCataloguesKeepEverything)
{
    store({saved("B", 0)});
    kvChartManager manager;
    ASSERT_TRUE(manager.handleCatalogue(catalogue({entry(QStringLiteral("A")), entry(QStringLiteral("B"))})));
    const auto held = manager.charts();
    QSignalSpy replaced(&manager, &kvChartManager::chartsReplaced);
    // Each body has no usable entry: an empty object, an object with an empty charts array, an
    // array of non-objects, or an entry whose description is a number.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray("{\"charts\": []}"), QByteArray("[1, \"two\", null]"),
                                   QByteArray("[{\"product_description\": 5}]")}) {
        EXPECT_FALSE(manager.handleCatalogue(QJsonDocument::fromJson(body))) << body.constData();
    }
    EXPECT_EQ(manager.charts(), held);
    EXPECT_EQ(stored(), QVariantList{saved("B", 0)});
    // Refused replies leave the charts, the saved list and the replaced signal as they were.
    EXPECT_EQ(replaced.count(), 0);
}

TEST_F(ChartChoice, ListOrderCountsNotTheOrderOfTheTaps)
{
    kvChartManager manager;
    ASSERT_TRUE(manager.handleCatalogue(catalogue({entry(QStringLiteral("A")), entry(QStringLiteral("B")),
                                                   entry(QStringLiteral("C"))})));
    const auto list = manager.charts();
    list[2]->setActive(true); // C first
    list[0]->setActive(true); // then A
    list[1]->setOrder(3);
    // Only active charts are stored, numbered 0, 1 and on in list order, and the inactive B's
    // order of 3 is reset to kInactiveOrder.
    kvChartManager::saveActiveCharts(list);
    EXPECT_EQ(stored(), (QVariantList{saved("A", 0), saved("C", 1)}));
    EXPECT_EQ(list[1]->order(), kvChartObject::kInactiveOrder);
    // Written to disk at once: a fresh read of the file finds it.
    platform::UserDefaults::resetForTesting();
    EXPECT_EQ(stored(), (QVariantList{saved("A", 0), saved("C", 1)}));

    // The next reply puts them first, in that order.
    ASSERT_TRUE(manager.handleCatalogue(catalogue({entry(QStringLiteral("A")), entry(QStringLiteral("B")),
                                                   entry(QStringLiteral("C"))})));
    EXPECT_EQ(listing(manager.charts()), (std::vector<std::string>{"*A:0", "*C:1", "B:99999"}));

    // Everything off: an empty list is stored, and the next reply is sorted by name.
    for (const auto &c : manager.charts())
        c->setActive(false);
    kvChartManager::saveActiveCharts(manager.charts());
    EXPECT_TRUE(stored().isEmpty());
    // The key stays with an empty list, which differs from never having saved.
    EXPECT_TRUE(platform::UserDefaults::standard().hasKey(kKey));
}

// Talks to a local simulator host, with the manager's clock read from now so tests can pass time
// by hand.
class ChartCatalogueRequests : public ChartChoice
{
protected:
    void SetUp() override
    {
        ChartChoice::SetUp();
        ASSERT_TRUE(host.started());
        manager.setClock([this] { return now; });
    }

    // Asks once and waits for the answer: true for success.
    bool fetch(QString *error = nullptr)
    {
        // ok is set only by the success callback; the failure callback passes its message out when
        // asked.
        bool done = false, ok = false;
        manager.getChartsWithSuccess([&] { done = ok = true; },
                                     [&](const QString &e) {
                                         done = true;
                                         if (error)
                                             *error = e;
                                     });
        // The callbacks must not run inside getChartsWithSuccess itself.
        EXPECT_FALSE(done) << "answered after the call returns";
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return ok;
    }

    // Counts the catalogue requests the host received.
    int requests() const { return host.requestsTo("/charts/catalogue.php"); }

    korvane::test::SimulatorHost host;
    kvChartManager manager;
    // Only changes to this value matter: tests add to it to pass time.
    double now = 1.7e9;
};

TEST_F(ChartCatalogueRequests, TheSimulatorsChartsWithTilesBackOnIt)
{
    // Saved charts come first in saved order and the rest by name; every tile URL lies under the
    // host's charts/tiles/ path, and the world chart gets the fallback bounds and a maximum zoom
    // of 0.
    store({saved("New York Terminal Area", 0), saved("Alps IFR Enroute Low", 1)});
    ASSERT_TRUE(fetch());
    EXPECT_EQ(listing(manager.charts()),
              (std::vector<std::string>{"*New York Terminal Area:0", "*Alps IFR Enroute Low:1",
                                        "Switzerland VFR:99999", "World Planning Chart:99999"}));
    for (const auto &chart : manager.charts())
        EXPECT_TRUE(chart->url().startsWith(host.baseUrl() + QStringLiteral("charts/tiles/"))) << chart->url().toStdString();
    const auto &world = manager.charts().back();
    EXPECT_EQ(world->bounds(), kvChartManager::fallbackBounds());
    EXPECT_EQ(world->maxZoom(), 0);
}

TEST_F(ChartCatalogueRequests, OneRequestAnswersEveryoneWhoAskedMeanwhile)
{
    // The 300 ms delay keeps the first request open while three callers ask; one request is sent
    // and all three success callbacks run.
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.delayMs = 300; });
    int answered = 0;
    for (int i = 0; i < 3; ++i)
        manager.getChartsWithSuccess([&] { ++answered; }, [](const QString &) { ADD_FAILURE(); });
    EXPECT_TRUE(manager.isRequestPending());
    ASSERT_TRUE(spinUntil([&] { return answered == 3; }));
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(manager.charts().size(), 4u);
}

TEST_F(ChartCatalogueRequests, FailuresKeepTheCatalogueAndTellTheCaller)
{
    store({saved("Alps IFR Enroute Low", 0)});
    ASSERT_TRUE(fetch());
    const auto held = manager.charts();
    // After a good fetch each fault in turn, status 503, a non-JSON body, a truncated body and a
    // closed connection, must fail with a message while the same chart objects and the saved list
    // stay.
    for (const auto &set : std::vector<std::function<void(FaultSpec &)>>{
             [](FaultSpec &s) { s.status = 503; }, [](FaultSpec &s) { s.nonJson = true; },
             [](FaultSpec &s) { s.truncate = true; }, [](FaultSpec &s) { s.close = true; }}) {
        host.setFault(Endpoint::ChartCatalogue, set);
        QString error;
        EXPECT_FALSE(fetch(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(manager.charts(), held);
        EXPECT_EQ(stored(), QVariantList{saved("Alps IFR Enroute Low", 0)});
    }
}

TEST_F(ChartCatalogueRequests, BadEntriesAreSkippedAndTheRestShown)
{
    // Bad rows are skipped and the rest sorted by name; the zoom-40 chart is kept with its maximum
    // cut to 22, and the FTP chart is kept with an empty URL.
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.badRows = true; });
    ASSERT_TRUE(fetch());
    std::vector<std::string> names;
    for (const auto &c : manager.charts())
        names.push_back(c->name().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Alps Detail (zoom 40)", "Alps IFR Enroute Low", "FTP Chart",
                                               "New York Terminal Area", "Switzerland VFR", "World Planning Chart"}));
    EXPECT_EQ(manager.charts().front()->maxZoom(), 22);
    EXPECT_TRUE(manager.charts()[2]->url().isEmpty());
}

TEST_F(ChartCatalogueRequests, AnEmptyCatalogueHoldsOffTheNextRequestAndKeepsTheChoice)
{
    store({saved("Alps IFR Enroute Low", 0)});
    // An empty reply succeeds with no charts, keeps the saved choice, and is held for
    // kEmptyReplyInterval before another request goes out.
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.empty = true; });
    ASSERT_TRUE(fetch());
    EXPECT_TRUE(manager.charts().empty());
    EXPECT_EQ(stored(), QVariantList{saved("Alps IFR Enroute Low", 0)});
    EXPECT_EQ(requests(), 1);

    host.server().clearFaults();
    // One unit short of the interval, the held empty catalogue still answers.
    now += kvChartManager::kEmptyReplyInterval - 1.0;
    ASSERT_TRUE(fetch());
    EXPECT_EQ(requests(), 1) << "answered from the empty catalogue held";
    // Now one unit past it, so a second request goes out and the saved chart comes back active.
    now += 2.0;
    ASSERT_TRUE(fetch());
    EXPECT_EQ(requests(), 2);
    ASSERT_FALSE(manager.charts().empty());
    EXPECT_TRUE(manager.charts().front()->active());
}

TEST_F(ChartCatalogueRequests, ChartsHeldFromBeforeAReplyStayValid)
{
    ASSERT_TRUE(fetch());
    const kvChartManager::Charts before = manager.charts();
    QSignalSpy replaced(&manager, &kvChartManager::chartsReplaced);
    // The second reply replaces the chart objects and emits chartsReplaced once.
    ASSERT_TRUE(fetch());
    EXPECT_EQ(replaced.count(), 1);
    ASSERT_EQ(manager.charts().size(), before.size());
    EXPECT_NE(manager.charts().front(), before.front());
    // The old objects still work: names, geometry and their overlays' tiles.
    const auto &alps = before.front();
    EXPECT_EQ(alps->name(), QStringLiteral("Alps IFR Enroute Low"));
    // Asks the old Alps chart's overlay for tiles over its own bounds at a scale of 2 to the power
    // 7 minus 20.
    EXPECT_FALSE(alps->overlay()->tilesInMapRect(alps->bounds(), std::exp2(7 - 20.0)).empty());
}

} // namespace
