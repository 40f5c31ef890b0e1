/*
 * Tests the detail screen's Overview, Aircraft, Departures and Airline tabs against metadata from
 * the harness's feed simulator or from a loopback server that returns one fixed JSON reply.
 * DetailFixtureTest pins TZ to UTC, points the AppApi service at a FixtureMetadataService and
 * opens the screen, then spins until the metadata, the technical drawing and the photo state have
 * settled before any cell is read. Cells are found by built controller index and row, and their
 * value labels' texts are compared with the expected texts. HeldPhotoService keeps photo list
 * requests waiting on a condition variable, so the spinner state can be checked before the request
 * fails. The tests use the harness members screen, plane, engine, webServer and apiServer.
 */
#include "tests/detail_screens/DetailScreenHarness.h"

#include "detail/cells/KVDetailValueLabel.h"
#include "detail/cells/KVPlaneOverviewDesignatorViewCell.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftViewController.h"
#include "detail/tabs/airline/KVPlaneAirlineViewController.h"
#include "detail/tabs/departures/KVPlaneDepartureViewController.h"
#include "detail/tabs/overview/KVPlaneOverviewAircraftViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewViewController.h"
#include "detail/tabs/photos/KVPlaneGalleryViewController.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "ui/KVButton.h"

#include <QLocale>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace korvane::test;

namespace {

// Positions in screen->allControllers(), passed as the tab argument of cellOf, tableOf and
// screenshot; saveAll passes 2 as a literal and saves it under the "-flight" name.
enum Built { OverviewTab = 0, AircraftTab = 1, DeparturesTab = 4, AirlineTab = 5 };

// Adds only a helper that saves one screenshot per tab under a common file name prefix.
class DetailTabsTest : public DetailScreenHarness
{
protected:
    // Each call passes a built index and a file name, so the order here only decides the order in
    // which the five images are written.
    void saveAll(const QString &prefix)
    {
        screenshot(OverviewTab, prefix + "-overview.png");
        screenshot(AircraftTab, prefix + "-aircraft.png");
        screenshot(DeparturesTab, prefix + "-departures.png");
        screenshot(AirlineTab, prefix + "-airline.png");
        screenshot(2, prefix + "-flight.png");
    }
};

// A metadata service on loopback that answers every metadata request with one fixed reply.
class FixtureMetadataService
{
public:
    // The handler is registered before binding; bind_to_any_port picks a free loopback port, which
    // baseUrl reports, and listen_after_bind runs the blocking accept loop on m_thread. The reply
    // is converted once to a std::string and reused for every request.
    explicit FixtureMetadataService(const QByteArray &reply) : m_reply(reply.toStdString())
    {
        m_server.Get("/APPAPI/planeMetaDataV2.php", [this](const httplib::Request &, httplib::Response &res) {
            // Runs on the server's thread, hence the atomic counter; the request is ignored, so
            // every call to this path gets the same JSON.
            ++asked;
            res.set_content(m_reply, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // stop must come first: it ends the listen loop on m_thread, and join would otherwise wait for
    // ever.
    ~FixtureMetadataService()
    {
        m_server.stop();
        m_thread.join();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    // Public so a test can check how many metadata requests reached the service.
    std::atomic<int> asked{0};

private:
    std::string m_reply;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A full metadata reply for a British Airways A320: every member the tabs read, each value
// distinct so a value read from the wrong member shows.
const char kFullMetadata[] = R"({
    "aircraft": {"country": "G", "Operator": "British Airways", "REGON": "2001-11-08", "base": "London Heathrow",
                 "Con No": "1661", "Line No": "1702", "Series": "A320-232", "rollout": "2001-09-28",
                 "ff": "2001-10-19", "dd": "2001-11-09", "callsign": "AB-CD", "ICAO_Type": "A320"},
    "status": [2, "1435"],
    "graph": {"00000": {"prikey": 0, "altitude": 0, "speed": 150},
              "00001": {"prikey": 1, "altitude": 9000, "speed": 310},
              "00002": {"prikey": 2, "altitude": 36000, "speed": 450}}
})";

// The aircraft of the fixture (2013-05-01 14:05:09 UTC).
FeedRow fixtureRow(const QString &callsign = QStringLiteral("BAW12"))
{
    FeedRow row;
    // The fixed values let each row of the expected-text tables below be traced to one field here
    // or to one member of kFullMetadata.
    row.adsHex = QStringLiteral("400A0B");
    row.planeType = QStringLiteral("A320");
    row.planeRoute = QStringLiteral("LHR-JFK");
    row.planeReg = QStringLiteral("G-EUUA");
    // The callsign is a parameter so the drawing test can vary it; its leading letters decide the
    // airline code in the drawing name.
    row.planeFlightNo = callsign;
    // Kept different from the callsign, so the Aircraft flight row must show both "BA12" and
    // "BAW12", each in its own place.
    row.planeActualFlightNo = QStringLiteral("BA12");
    row.lat = 51.5;
    row.lon = -0.5;
    row.altitude = 10000;
    row.heading = 90;
    row.speed = 300;
    // Unix seconds for the instant in the comment above; 1367366400 is midnight of that day, and
    // 50709 seconds more is 14:05:09, the time the Updated row shows.
    row.mtime = 1367417109;
    row.squawk = QStringLiteral("4521");
    return row;
}

class DetailFixtureTest : public DetailTabsTest
{
protected:
    // The old TZ is saved so TearDown can restore it. tzset makes the C time functions read the
    // new value; without it the "local" expected texts would follow the machine's zone.
    void SetUp() override
    {
        DetailTabsTest::SetUp();
        // Local times below are read in UTC.
        m_tz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
    }
    // Resets every global the fixture tests change: the LocalTime setting, the default locale and
    // TZ. isNull tells an unset TZ from an empty one, so a variable that was unset before is
    // removed again instead of being left empty.
    void TearDown() override
    {
        kvSettingsManager::sharedInstance().setLocalTime(0);
        QLocale::setDefault(QLocale::c());
        if (m_tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_tz);
        tzset();
        DetailTabsTest::TearDown();
    }

    // Opens the screen for the row with the metadata service answering the fixture, and waits for
    // the metadata and the drawing.
    void openWithFixture(const FeedRow &row, FixtureMetadataService &service)
    {
        // Set before the screen is made, so its metadata request goes to the fixture.
        ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi, service.baseUrl()));
        plane = QUILPlane::create(row);
        screen = new KVPlaneDetailViewController(plane);
        useMapEngine(engine);
        screen->view()->resize(320, 900);
        screen->view()->show();
        // The three conditions are the parsed metadata, the loaded technical drawing and a photo
        // state past Loading; rows or screenshots read earlier could catch half-filled cells.
        ASSERT_TRUE(spinUntil(
            [&] {
                return screen->model().metadata().has_value() && !screen->model().planeTechnicalImage().isNull()
                       && screen->model().photoState() != KVPlaneDetailModel::PhotoState::Loading;
            },
            10000));
        // One more event pass lets the cells redraw with the data that made the condition true.
        QCoreApplication::processEvents();
    }

    // Null when TZ was unset before the test.
    QByteArray m_tz;
};

// Every row of the Aircraft and Airline tabs from a full metadata reply.
TEST_F(DetailFixtureTest, AircraftAndAirlineRowsFromAFullReply)
{
    FixtureMetadataService service(kFullMetadata);
    openWithFixture(fixtureRow(), service);
    screen->view()->resize(320, 1400); // every row shown
    QCoreApplication::processEvents();
    using A = KVPlaneAircraftViewController;
    using L = KVPlaneAirlineViewController;
    // tab is a built index, index the row within that tab, and shown the cell's value texts in
    // order. Example: Technical must read Con No "1661", Line No "1702", ICAO_Type "A320", Series
    // "A320-232", then rollout, ff and dd, so a swapped member shows as a mismatch because every
    // value in the fixture is different.
    const struct {
        const char *row;
        int tab;
        int index;
        QStringList shown;
    } rows[] = {
        {"Aircraft: general", AircraftTab, A::General, {"A320", "Airbus", "Airbus A320", "2 Jet Engines"}},
        {"Aircraft: flight", AircraftTab, A::Flight, {"BA12", "BAW12", "G-EUUA", "400A0B"}},
        {"Aircraft: registered", AircraftTab, A::Registered, {"2001-11-08", "London Heathrow"}},
        {"Aircraft: airline", AircraftTab, A::Airline, {"British Airways (SPEEDBIRD)", "British Airways"}},
        {"Aircraft: technical", AircraftTab, A::Technical,
         {"1661", "1702", "A320", "A320-232", "2001-09-28", "2001-10-19", "2001-11-09"}},
        {"Aircraft: selcal", AircraftTab, A::Selcal, {"AB-CD"}},
        {"Airline: general", AirlineTab, L::General, {"British Airways", "SPEEDBIRD"}},
        {"Airline: country", AirlineTab, L::Country, {"United Kingdom", ""}}, // the flag has no text
    };
    // Tab bar positions differ from built indices, so each pass selects the tab whose first child
    // controller is the built controller for that row.
    for (const auto &r : rows) {
        // The tab shown, tall enough for all its rows.
        auto *tabs = screen->tabBarController();
        const auto controllers = tabs->viewControllers();
        for (int i = 0; i < controllers.size(); ++i)
            if (!controllers[i]->childViewControllers().isEmpty()
                && controllers[i]->childViewControllers().first() == screen->allControllers().value(r.tab))
                tabs->setSelectedIndex(i);
        QCoreApplication::processEvents();
        // r.row names the failing row in the message.
        EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(r.tab, r.index)), r.shown) << r.row;
    }
    // Saved last, with every row already filled.
    saveAll("detail-fixture");
}

// Overview rows 5 (status), 8 (type, maker, model and the drawing) and 9 (last update: UTC text,
// or with LocalTime the locale's medium date and time).
TEST_F(DetailFixtureTest, OverviewStatusAircraftAndLastUpdate)
{
    FixtureMetadataService service(kFullMetadata);
    openWithFixture(fixtureRow(), service);
    using O = KVPlaneOverviewViewController;
    // With the fixture's status [2, "1435"], the row must read "Ahead of schedule" in the colour
    // (140, 200, 35).
    auto *status = cellOf<KVDetailTableViewCell>(OverviewTab, O::Status);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(texts(status), QStringList{"Ahead of schedule"});
    EXPECT_EQ(status->valueLabels().value(0)->textColor(), QColor(140, 200, 35));

    auto *aircraft = cellOf<KVPlaneOverviewAircraftViewCell>(OverviewTab, O::Aircraft);
    ASSERT_NE(aircraft, nullptr);
    // Type, maker, maker and model.
    EXPECT_EQ(texts(aircraft), (QStringList{"A320", "Airbus", "Airbus A320"}));
    // The drawing is compared with the model's by size only, and a width above 0 shows the image
    // view was laid out.
    EXPECT_FALSE(aircraft->planeImageView()->image().isNull()) << "the technical drawing";
    EXPECT_EQ(aircraft->planeImageView()->image().size(), screen->model().planeTechnicalImage().size());
    EXPECT_GT(aircraft->planeImageView()->width(), 0);

    // With localTime 0 the text is the fixed UTC form whatever the locale; with 1 it follows the
    // default locale. TZ is UTC, so both forms show 14:05:09 for the same instant.
    const struct {
        const char *name;
        int localTime;
        const char *locale;
        const char *shown;
    } updates[] = {
        {"UTC", 0, "en_US", "2013-05-01 14:05:09 UTC"},
        {"local, American English", 1, "en_US", "May 1, 2013, 2:05:09 PM"},
        {"local, German", 1, "de_DE", "1. Mai 2013, 14:05:09"},
        {"UTC whatever the locale", 0, "de_DE", "2013-05-01 14:05:09 UTC"},
    };
    // The setting and the locale are changed before the post, so the reload the post causes reads
    // the new values.
    for (const auto &u : updates) {
        kvSettingsManager::sharedInstance().setLocalTime(u.localTime);
        QLocale::setDefault(QLocale(QString::fromLatin1(u.locale)));
        // A live update reloads the tab.
        platform::NotificationCenter::defaultCenter().post(KVPlaneDetailViewController::kLiveDataUpdated);
        QCoreApplication::processEvents();
        EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(OverviewTab, O::Updated)), QStringList{u.shown}) << u.name;
    }
}

// The drawing is asked for by the airline's ICAO code when the reference database knows one for
// the callsign's code: "U21234" is easyJet (U2, EZY); without one the code itself names it.
TEST_F(DetailFixtureTest, TheDrawingIsNamedByTheAirlinesIcaoCode)
{
    // The expected name is an airline code, an underscore, the type "A320" and ".png". "XQZ1" has
    // no entry in the reference database, so its own letters "XQZ" are used.
    const struct {
        const char *callsign;
        const char *drawing;
    } cases[] = {
        {"U21234", "imagename=EZY_A320.png"},
        {"BAW12", "imagename=BAW_A320.png"},
        {"XQZ1", "imagename=XQZ_A320.png"},
    };
    // One service serves all three openings, since its reply does not depend on the callsign.
    FixtureMetadataService service(kFullMetadata);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.callsign);
        // Cleared before each opening, so only the current screen's drawing request is counted,
        // and exactly one must match.
        webServer->clearRecentRequests();
        openWithFixture(fixtureRow(QString::fromLatin1(c.callsign)), service);
        int asked = 0;
        // rfind at position 0 is a prefix test; each bool adds 0 or 1 to the count.
        for (const auto &r : webServer->recentRequests())
            asked += r.target.rfind("/planeimages/getimageV2.asp?", 0) == 0
                     && r.target.find(c.drawing) != std::string::npos;
        EXPECT_EQ(asked, 1);
        // Reset to null so nothing later uses the deleted screen, and the next openWithFixture
        // makes a new one.
        delete screen;
        screen = nullptr;
    }
}

TEST_F(DetailTabsTest, FullMetadataFillsEveryTab)
{
    QJsonObject meta;
    // The predicate needs a route array, some photos, a non-empty REGON and a country string; it
    // copies each metadata object it sees into meta for the expectations below.
    const FeedRow row = findPlane([&](const QJsonObject &m, const QJsonArray &photos) {
        const QJsonObject a = m.value("aircraft").toObject();
        meta = m;
        return m.value("route").isArray() && !photos.isEmpty() && a.value("REGON").isString()
               && !a.value("REGON").toString().isEmpty() && a.value("country").isString();
    });
    open(row);
    const QJsonArray record = meta.value("route").toArray();

    // Overview.
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(OverviewTab, KVPlaneOverviewViewController::General)),
              (QStringList{row.planeActualFlightNo, row.planeFlightNo, row.planeReg}));
    auto *route = cellOf<KVPlaneOverviewRouteViewCell>(OverviewTab, KVPlaneOverviewViewController::Route);
    ASSERT_NE(route, nullptr);
    EXPECT_NE(route->fromText(), "Unknown");
    EXPECT_TRUE(route->visibleStops().isEmpty());
    auto *image = cellOf<KVPlaneOverviewImageViewCell>(OverviewTab, KVPlaneOverviewViewController::Image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->state(), KVPlaneOverviewImageViewCell::State::Photo);
    EXPECT_TRUE(spinUntil([&] { return !image->image().isNull(); }));
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(OverviewTab, KVPlaneOverviewViewController::Squawk)),
              QStringList{row.squawk});

    // Aircraft: the registration date from the airframe record.
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(AircraftTab, KVPlaneAircraftViewController::Registered)).value(0),
              meta.value("aircraft").toObject().value("REGON").toString());
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(AircraftTab, KVPlaneAircraftViewController::Flight)).value(3), row.adsHex);

    // Departures: the schedule's times and terminals.
    const QStringList schedule =
        texts(cellOf<KVDetailTableViewCell>(DeparturesTab, KVPlaneDepartureViewController::Schedule));
    const QString dep = record[12].toString();
    // A departure text such as "1435" must show as "14:35": its first two characters, a colon,
    // then the rest.
    EXPECT_EQ(schedule.value(0), dep.left(2) + ":" + dep.mid(2));
    const QStringList terminals =
        texts(cellOf<KVDetailTableViewCell>(DeparturesTab, KVPlaneDepartureViewController::Terminal));
    // An empty terminal shows as "N/A".
    EXPECT_EQ(terminals.value(0), record[82].toString().isEmpty() ? "N/A" : record[82].toString());

    // Airline: the country of the registration prefix.
    const QStringList country = texts(cellOf<KVDetailTableViewCell>(AirlineTab, KVPlaneAirlineViewController::Country));
    // The country must be resolved, and it must be the same text the model gives.
    EXPECT_NE(country.value(0), "Unknown");
    EXPECT_EQ(country.value(0), screen->model().airlineCountry());

    saveAll("detail-full");
}

TEST_F(DetailTabsTest, SparseDataShowsNotAvailableAndTheNoPhotoBanner)
{
    // A plane with no route array and no photos, so the rows fall back to their empty-data texts.
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &photos) {
        return !m.value("route").isArray() && photos.isEmpty();
    });
    open(row, false);
    auto *image = cellOf<KVPlaneOverviewImageViewCell>(OverviewTab, KVPlaneOverviewViewController::Image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->state(), KVPlaneOverviewImageViewCell::State::NoPhoto);
    auto *table = tableOf(OverviewTab);
    ASSERT_NE(table, nullptr);
    // The Designator row collapses to height 0 when there is nothing to list.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, KVPlaneOverviewViewController::Designator}).height(), 0);
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(OverviewTab, KVPlaneOverviewViewController::Status)),
              QStringList{"N/A"});
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(DeparturesTab, KVPlaneDepartureViewController::Terminal)),
              (QStringList{"N/A", "N/A"}));
    saveAll("detail-sparse");
}

// A photo service on loopback that holds every photo list request until released, then answers
// it with a server error.
class HeldPhotoService
{
public:
    HeldPhotoService()
    {
        // Each request waits on m_released under m_mutex until m_release is set, then answers 500.
        // The predicate form of wait also covers spurious wakeups and a release made before the
        // wait began, and requests that arrive after the release fail at once.
        m_server.Get("/queryphoneJSON.php", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_release; });
            res.status = 500;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // Releases first so no handler is still waiting on the condition while the server is stopped
    // and its thread joined.
    ~HeldPhotoService()
    {
        release();
        m_server.stop();
        m_thread.join();
    }
    // The flag is set under the lock, so a handler between its check and its wait cannot miss the
    // release; notify_all wakes every held request.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    httplib::Server m_server;
    std::mutex m_mutex;
    std::condition_variable m_released;
    // Guarded by m_mutex; once set it is never cleared.
    bool m_release = false;
    int m_port = 0;
    std::thread m_thread;
};

// The photo row's Gallery button is hidden while the spinner, the no-photo banner or the failure
// notice shows: a click at its place, through the window as the mouse clicks, opens nothing there.
// Once a photo is shown, the same click opens the gallery.
TEST_F(DetailTabsTest, AClickWhereTheGalleryButtonIsOpensTheGalleryOnlyWhenItShows)
{
    // Any plane will do; its photo list comes from the held service.
    const FeedRow row = findPlane([](const QJsonObject &, const QJsonArray &) { return true; });
    HeldPhotoService photos;
    ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::Photo, photos.baseUrl()));
    plane = QUILPlane::create(row);
    screen = new KVPlaneDetailViewController(plane);
    useMapEngine(engine);
    QWidget *window = screen->view();
    window->resize(320, 700);
    window->show();
    // The window must be exposed before mouse events sent through windowHandle can reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The model is driven directly below through processImages, which needs a non-const reference.
    auto &model = const_cast<KVPlaneDetailModel &>(screen->model());

    using State = KVPlaneOverviewImageViewCell::State;
    // Shows the tab and clicks where its photo row's Gallery button is.
    auto clickGalleryPlace = [&](int builtIndex, State state) {
        SCOPED_TRACE(builtIndex == OverviewTab ? "Overview" : "Aircraft");
        auto *tabs = screen->tabBarController();
        const auto controllers = tabs->viewControllers();
        for (int i = 0; i < controllers.size(); ++i)
            if (controllers[i]->childViewControllers().value(0) == screen->allControllers().value(builtIndex))
                tabs->setSelectedIndex(i);
        KVPlaneOverviewImageViewCell *cell = nullptr;
        // The image cell is row 0 in both tabs; the test waits until it exists and is visible
        // after the tab switch.
        ASSERT_TRUE(spinUntil([&] {
            cell = cellOf<KVPlaneOverviewImageViewCell>(builtIndex, 0);
            return cell && cell->isVisible();
        }));
        ASSERT_EQ(cell->state(), state);
        const bool shown = state == State::Photo;
        KVButton *button = cell->galleryButton();
        // mapTo gives window coordinates, which both childAt and mouseClick use. childAt returns
        // the deepest visible widget at the point, so a hidden button never matches.
        const QPoint place = button->mapTo(window, button->rect().center());
        QWidget *hit = window->childAt(place);
        EXPECT_EQ(hit && (hit == button || button->isAncestorOf(hit)), shown);
        // A real click through the window; only a shown button may push the gallery onto this
        // tab's navigation stack.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, place);
        platform::NavigationController *navigation = screen->allControllers()[builtIndex]->navigationController();
        auto *gallery = dynamic_cast<KVPlaneGalleryViewController *>(navigation->topViewController());
        EXPECT_EQ(gallery != nullptr, shown);
        if (gallery) {
            EXPECT_EQ(gallery->detailController(), screen);
            // Popped without animation so the next call starts from the tab itself.
            navigation->popViewController(false);
        }
    };

    // The list has not answered: the spinner.
    for (int tab : {OverviewTab, AircraftTab})
        clickGalleryPlace(tab, State::Undecided);
    // It fails: the failure notice.
    photos.release();
    // After the release the held request answers 500, and the wait lasts until the model records
    // the failure.
    ASSERT_TRUE(spinUntil([&] { return model.photoState() == KVPlaneDetailModel::PhotoState::Failed; }));
    QCoreApplication::processEvents();
    for (int tab : {OverviewTab, AircraftTab})
        clickGalleryPlace(tab, State::Failed);
    // Then a photo, then none, then a photo again (as a later list would bring them).
    const QJsonArray one{QJsonObject{{"THUMBNAILPATH", "http://127.0.0.1:1/t0"}, {"URL", "http://127.0.0.1:1/p0"}}};
    const struct {
        QJsonArray list;
        State state;
    } steps[] = {{one, State::Photo}, {QJsonArray{}, State::NoPhoto}, {one, State::Photo}};
    for (const auto &step : steps) {
        // The list is processed and then kImagesUpdated is posted so both tabs reload. The order
        // photo, none, photo checks that the button comes back after it has been hidden.
        model.processImages(QJsonValue(step.list));
        platform::NotificationCenter::defaultCenter().post(KVPlaneDetailViewController::kImagesUpdated);
        QCoreApplication::processEvents();
        for (int tab : {OverviewTab, AircraftTab})
            clickGalleryPlace(tab, step.state);
    }
}

TEST_F(DetailTabsTest, EmptyMetadataReplyLeavesTheRowsAtNotAvailable)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return m.value("route").isArray(); });
    // The simulator answers the metadata request with an empty body.
    feedsim::FaultSpec empty;
    empty.empty = true;
    apiServer->setFault(feedsim::Endpoint::Metadata, empty);
    open(row, false);
    // An empty reply still counts as arrived metadata, so the rows show their fallbacks "N/A" and
    // "Unknown".
    ASSERT_TRUE(screen->model().metadata().has_value());
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(AircraftTab, KVPlaneAircraftViewController::Registered)),
              (QStringList{"N/A", "N/A"}));
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(AirlineTab, KVPlaneAirlineViewController::Country)).value(0), "Unknown");
}

TEST_F(DetailTabsTest, RouteAndDesignatorCellsFollowTheirLists)
{
    KVPlaneOverviewRouteViewCell route;
    // Only the inner stops are listed: A to E leaves B, C and D, and a two-stop list leaves none.
    route.setData({QStringList{"A", "B", "C", "D", "E"}});
    EXPECT_EQ(route.visibleStops(), (QStringList{"B", "C", "D"}));
    route.setData({QStringList{"A", "E"}});
    EXPECT_TRUE(route.visibleStops().isEmpty()); // a shorter route hides the old stops
    route.setData({QStringList{"A"}});
    EXPECT_EQ(route.fromText(), "Unknown");
    EXPECT_EQ(route.toText(), "Unknown");
    // Up to two stops the height is 46; each stop beyond two adds 16, so 3 stops give 62, 11 give
    // 46 + 9 × 16 = 190 and 12 give 206.
    for (const auto &[n, h] : std::vector<std::pair<int, qreal>>{{0, 46}, {2, 46}, {3, 62}, {11, 190}, {12, 206}}) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list.append(QString::number(i));
        EXPECT_EQ(KVPlaneOverviewRouteViewCell::heightWithData(list), h) << n;
    }
    EXPECT_EQ(KVPlaneOverviewRouteViewCell::heightWithData(std::nullopt), 46);

    KVPlaneOverviewDesignatorViewCell designators;
    designators.setData({QStringList{"1", "2", "3", "4", "5"}});
    // The second, shorter list replaces the first entirely, so no line from the first remains.
    designators.setData({QStringList{"a", "b", "c"}});
    EXPECT_EQ(designators.visibleLines(), (QStringList{"a", "b", "c"}));
    // An empty list hides the row. One line is 44 high and each further line adds 16, so 15 lines
    // give 44 + 14 × 16 = 268.
    EXPECT_EQ(KVPlaneOverviewDesignatorViewCell::heightWithData({}), 0);
    EXPECT_EQ(KVPlaneOverviewDesignatorViewCell::heightWithData({"x"}), 44);
    EXPECT_EQ(KVPlaneOverviewDesignatorViewCell::heightWithData(QStringList(15, "x")), 268);
}

} // namespace
