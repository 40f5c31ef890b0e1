// The search screen against the simulator: what it lists as the user types, which replies it
// keeps, and what picking a row does on the map screen that opened it.
#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILAirport.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "screens/search/QUILSearchViewCell.h"
#include "screens/search/QUILSearchViewController.h"
#include "tests/screens_search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/feedsim/src/FeedSimServer.h"
#include "tools/feedsim/src/Schedule.h"
#include "ui/QUILSearchDelegate.h"

#include <QDir>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

using korvane::test::spinUntil;
using searchtest::FakeMapScreen;

namespace {

class SearchScreenTest : public searchtest::SimulatedWorldTest {
protected:
    void SetUp() override
    {
        // The server is shared by the suite, so a fault armed by one test, such as a slow schedule
        // reply, would otherwise reach the next.
        server->clearFaults();
        // With animations off, tests can read rows and cells straight after the results change.
        platform::TableView::setAnimationsEnabled(false);
        map = new FakeMapScreen;
        // The screen gets these through airports(); the "zur" searches expect their airport row,
        // "Zürich Airport", to come from this list.
        map->list = {QUILAirport::create({"Zürich Airport", "Zurich", "Switzerland", "ZRH", "LSZH", 47.46, 8.55}),
                     QUILAirport::create({"Basel Mulhouse", "Basel", "France", "BSL", "LFSB", 47.59, 7.53})};
        map->view()->resize(320, 480);
        map->view()->show();
        search = new QUILSearchViewController;
        // The context is copied, its feed replaced by the suite's shared feed and set back, so the
        // screen searches the aircraft the simulator served.
        KVScreenContext ctx = search->context();
        ctx.feed = feed;
        search->setContext(ctx);
        search->setDelegate(map);
        navigation = new platform::NavigationController(search);
        map->presentViewController(navigation, false);
        // Tests type into the search bar at once, so this waits until the view has loaded and the
        // bar exists.
        ASSERT_TRUE(spinUntil([&] { return search->isViewLoaded() && search->searchBar(); }));
    }
    void TearDown() override { delete map; }

    // Types the text and runs the delayed search at once (the test's clock).
    void type(const QString &text)
    {
        search->searchBar()->setText(text);
        // The advance must cover the whole delay: in the keystroke test, a clock stopped 0.1 short
        // of it has run nothing yet.
        clock->advance(QUILSearchViewController::kExternalSearchDelay);
    }

    // An aircraft with a flight number whose route the simulator knows.
    static std::shared_ptr<QUILPlane> airliner()
    {
        for (const auto &plane : feed->getPlaneArray()) {
            // The flight number has at least four characters, so a two- or three-character prefix
            // of it is still a shorter phrase. It must also differ from planeFlightNo.
            if (plane->planeActualFlightNo().size() >= 4 && plane->planeFlightNo() != plane->planeActualFlightNo())
                return plane;
        }
        // Callers assert on this, so a feed with no such aircraft fails the test instead of
        // searching for nothing.
        return nullptr;
    }

    bool requested(const std::string &start)
    {
        for (const auto &r : server->recentRequests()) {
            // rfind with position 0 only looks at the start, so this is a prefix test; a longer
            // phrase's request also matches a shorter start.
            if (r.target.rfind(start, 0) == 0)
                return true;
        }
        // Also false when the list is empty, as it is right after clearRecentRequests.
        return false;
    }

    FakeMapScreen *map = nullptr;
    QUILSearchViewController *search = nullptr;
    platform::NavigationController *navigation = nullptr;
};

TEST_F(SearchScreenTest, EmptyFieldShowsTheLegendAndTypingListsRowsOnceTheScheduleAnswers)
{
    // Before any typing, the legend shows and the table has no rows.
    EXPECT_TRUE(search->legendView()->isVisible());
    EXPECT_EQ(search->tableView()->numberOfRowsInSection(0), 0);
    navigation->view()->window()->resize(320, 480);
    EXPECT_TRUE(navigation->view()->grab().toImage().save(
        QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("search_legend.png"))));
    const auto plane = airliner();
    ASSERT_TRUE(plane);
    // A lower-case three-character prefix, for example "abc" from "ABC1234", checks both the
    // field's upper-casing and the phrase sent to the server.
    const QString phrase = plane->planeActualFlightNo().left(3).toLower();
    // Cleared so that requested() only sees requests made for this phrase.
    server->clearRecentRequests();
    // The clock is not advanced, so the delayed search never runs here; the rows can only come
    // from the schedule request that typing sends.
    search->searchBar()->setText(phrase);
    // The legend hides as soon as the field has text, before any rows exist.
    EXPECT_FALSE(search->legendView()->isVisible());
    // The list changes only when the schedule reply arrives.
    EXPECT_TRUE(search->results().empty());
    ASSERT_TRUE(spinUntil([&] { return !search->results().empty(); }));
    // The field upper-cases what is typed.
    EXPECT_EQ(search->searchBar()->text(), phrase.toUpper());
    // The query carries the upper-cased phrase: "abc" is sent as icao=ABC.
    EXPECT_TRUE(requested("/APPAPI/flightSchedule.php?icao=" + phrase.toUpper().toStdString()));
    bool found = false;
    for (const KVSearchResult &r : search->results())
        found = found || (r.plane == plane && r.flag == KVSearchResult::FlightNumber);
    EXPECT_TRUE(found);
    EXPECT_TRUE(navigation->view()->grab().toImage().save(
        QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("search_aircraft.png"))));
    // Flights come first: no airport or place row stands before an aircraft or schedule row.
    bool seenOther = false;
    for (const KVSearchResult &r : search->results()) {
        // Once a non-flight row has been seen, any later flight row fails. For example, flight,
        // flight, airport passes, but flight, airport, flight fails on its third row.
        EXPECT_FALSE(seenOther && r.isFlight());
        seenOther = seenOther || !r.isFlight();
    }
    EXPECT_EQ(search->tableView()->numberOfRowsInSection(0), int(search->results().size()));

    // Emptying the field clears the list and brings back the legend at once, with no reply needed.
    search->searchBar()->setText(QString());
    EXPECT_TRUE(search->results().empty());
    EXPECT_TRUE(search->legendView()->isVisible());
}

// The legend is laid out in a 320 pt wide view and stays centred as the window widens and
// narrows again, also when the window is dragged a point at a time.
TEST_F(SearchScreenTest, TheLegendStaysCentredAsTheWindowWidens)
{
    QWidget *window = navigation->view()->window();
    QWidget *root = search->view();
    QWidget *legend = search->legendView();
    // Resizes, lets layout run, then checks the legend keeps a fixed 300 by 160 size at y 20. For
    // centring, QRect::center for x 10 and width 300 is (10 + 309) / 2 = 159; plus 0.5 gives 159.5
    // against 160.
    auto expectCentred = [&](int width) {
        SCOPED_TRACE(width);
        window->resize(width, 600);
        QCoreApplication::processEvents();
        // An ASSERT inside the lambda only returns from the lambda, so the loops go on to the next
        // width.
        ASSERT_EQ(root->width(), width);
        EXPECT_EQ(legend->size(), QSize(300, 160));
        EXPECT_EQ(legend->y(), 20);
        EXPECT_NEAR(legend->geometry().center().x() + 0.5, width / 2.0, 1.0);
    };
    // Jumps both ways, including an odd width, 321, where the centre falls between two points.
    for (int width : {320, 390, 768, 1024, 321, 390})
        expectCentred(width);
    for (int width = 391; width <= 420; ++width)
        expectCentred(width);
    // Narrowing by three from 419 lands exactly on 320, since 419 - 33 * 3 = 320.
    for (int width = 419; width >= 320; width -= 3)
        expectCentred(width);
    expectCentred(320);
    // At 320 the legend starts at x (320 - 300) / 2 = 10.
    EXPECT_EQ(legend->geometry(), QRect(10, 20, 300, 160));
}

TEST_F(SearchScreenTest, ANewKeystrokeCancelsThePendingDelayedSearch)
{
    // "zur" finds the place Zürich only through the delayed search; the longer phrase finds
    // nothing. Typed before the delay ends, the longer phrase must replace the first one's
    // delayed search, so that no Zürich row comes back for it.
    search->searchBar()->setText(QStringLiteral("zur"));
    // Stopped 0.1 short, so the first phrase's delayed search has not fired yet.
    clock->advance(QUILSearchViewController::kExternalSearchDelay - 0.1);
    search->searchBar()->setText(QStringLiteral("zurxqj"));
    // This is delay + 0.1 after "zur" but only 0.2 after the second keystroke, so neither timer
    // may have fired for the second phrase.
    clock->advance(0.2); // the first phrase's search would have run now
    auto placeRows = [&] {
        // Counts rows that are places or carry an airport, the kinds that only the delayed search
        // or the airport list yields.
        return std::count_if(search->results().begin(), search->results().end(),
                             [](const KVSearchResult &r) { return r.flag == KVSearchResult::Place || r.airport; });
    };
    EXPECT_EQ(placeRows(), 0);
    // The second phrase's delay has now passed, so its own search has run, and it finds no place.
    clock->advance(QUILSearchViewController::kExternalSearchDelay);
    EXPECT_EQ(placeRows(), 0);

    // Without a new keystroke the delayed search runs and finds the place.
    type(QStringLiteral("zur"));
    EXPECT_TRUE(std::any_of(search->results().begin(), search->results().end(),
                            [](const KVSearchResult &r) { return r.flag == KVSearchResult::Place; }));
}

TEST_F(SearchScreenTest, TheLegendComesBackWhenASearchFindsNothing)
{
    // Runs the delayed search, so Zürich rows are listed.
    type(QStringLiteral("zur"));
    ASSERT_TRUE(spinUntil([&] { return !search->results().empty(); }));
    EXPECT_FALSE(search->legendView()->isVisible());
    server->clearRecentRequests();
    search->searchBar()->setText(QStringLiteral("zurxqj"));
    // Right after typing, the old rows may be gone, but the legend stays hidden until the schedule
    // reply is handled.
    EXPECT_FALSE(search->legendView()->isVisible());
    // Once the schedule has answered with nothing, the empty list shows the legend again.
    ASSERT_TRUE(spinUntil([&] { return search->legendView()->isVisible(); }));
    EXPECT_TRUE(search->results().empty());
    // Requests are cleared just before, so this one belongs to the new phrase.
    EXPECT_TRUE(requested("/APPAPI/flightSchedule.php?icao=ZURXQJ"));
}

TEST_F(SearchScreenTest, ResultsFollowTheWindowSize)
{
    for (const QSize size : {QSize(900, 700), QSize(360, 560)}) {
        navigation->view()->window()->resize(size);
        QCoreApplication::processEvents();
        // The table must fill the screen's view at both sizes; the size is added to any failure
        // message.
        EXPECT_EQ(search->tableView()->geometry(), search->view()->rect()) << size.width() << "x" << size.height();
    }
}

TEST_F(SearchScreenTest, PhraseIsPercentEncoded)
{
    server->clearRecentRequests();
    // The letters are already upper case, so upper-casing leaves the phrase as typed. The &, = and
    // space must arrive as %26, %3D and %20 so they do not split the query.
    search->searchBar()->setText(QStringLiteral("A&B=C D"));
    // Waits for this phrase's own request: one still on its way from an earlier test may come
    // first.
    EXPECT_TRUE(spinUntil([&] { return requested("/APPAPI/flightSchedule.php?icao=A%26B%3DC%20D"); }));
}

TEST_F(SearchScreenTest, ReplyForAnEarlierPhraseOrAnEmptiedFieldIsDropped)
{
    const auto plane = airliner();
    ASSERT_TRUE(plane);
    // A two-character prefix, so the later full number is a longer phrase that begins with it.
    const QString first = plane->planeActualFlightNo().left(2);
    // The first phrase's reply is slow; the field is emptied before it comes.
    feedsim::FaultSpec slow;
    // The next schedule reply is held for 400 ms. count is 1, so the fault is armed again further
    // down.
    slow.delayMs = 400;
    slow.count = 1;
    server->setFault(feedsim::Endpoint::Schedule, slow);
    server->clearRecentRequests();
    search->searchBar()->setText(first);
    ASSERT_TRUE(spinUntil([&] { return !server->recentRequests().empty() || true; }));
    // The field is emptied while the slow reply is still pending.
    search->searchBar()->setText(QString());
    // Wait until the slow reply has been served, then give the event loop its turn.
    ASSERT_TRUE(spinUntil([&] { return requested("/APPAPI/flightSchedule.php?icao=" + first.toStdString()); }));
    // The predicate is always false, so this only pumps events for 150 ms; its result is ignored.
    spinUntil([] { return false; }, 150);
    // The reply came for a phrase the field no longer holds, so its rows must not appear.
    EXPECT_TRUE(search->results().empty());

    // A slow reply to an earlier phrase does not add its rows to the newer phrase's list.
    server->setFault(feedsim::Endpoint::Schedule, slow);
    server->clearRecentRequests();
    search->searchBar()->setText(first);
    // Typed straight after the prefix, so the slow reply to the prefix can arrive after the full
    // number's reply.
    search->searchBar()->setText(plane->planeActualFlightNo());
    ASSERT_TRUE(spinUntil([&] { return !search->results().empty(); }));
    ASSERT_TRUE(spinUntil([&] { return server->recentRequests().size() >= 2; }));
    spinUntil([] { return false; }, 150);
    // Any row from the prefix's reply that matches only the prefix fails here.
    for (const KVSearchResult &r : search->results())
        EXPECT_TRUE(r.value.startsWith(plane->planeActualFlightNo())) << r.value.toStdString();
}

TEST_F(SearchScreenTest, UnfitOrFailedScheduleRepliesLeaveTheLocalResults)
{
    const auto plane = airliner();
    ASSERT_TRUE(plane);
    const QString phrase = plane->planeActualFlightNo();
    // Each lambda sets one kind of fault on a fresh default spec: bad rows, non-JSON, status 500,
    // an empty body, or a closed connection.
    for (auto set : std::vector<std::function<void(feedsim::FaultSpec &)>>{
             [](feedsim::FaultSpec &s) { s.badRows = true; }, [](feedsim::FaultSpec &s) { s.nonJson = true; },
             [](feedsim::FaultSpec &s) { s.status = 500; }, [](feedsim::FaultSpec &s) { s.empty = true; },
             [](feedsim::FaultSpec &s) { s.close = true; }}) {
        feedsim::FaultSpec spec;
        set(spec);
        server->setFault(feedsim::Endpoint::Schedule, spec);
        // Emptying the field first makes setting the same phrase again start a new search each
        // round.
        search->searchBar()->setText(QString());
        search->searchBar()->setText(phrase);
        ASSERT_TRUE(spinUntil([&] { return !search->results().empty(); }));
        // Whatever the faulty reply holds, the first row is still the matching aircraft from the
        // local feed.
        EXPECT_EQ(search->results().front().plane, plane);
        for (const KVSearchResult &r : search->results())
            EXPECT_FALSE(r.value.isEmpty());
    }
}

TEST_F(SearchScreenTest, PickingAnAircraftSelectsItOnTheMapAndCloses)
{
    const auto plane = airliner();
    ASSERT_TRUE(plane);
    search->searchBar()->setText(plane->planeActualFlightNo());
    ASSERT_TRUE(spinUntil([&] { return !search->results().empty(); }));
    ASSERT_EQ(search->results().front().plane, plane);
    QPointer<platform::ViewController> presented = map->presentedViewController();
    // The index path is {section, row}, here the first row.
    search->didSelectRowAtIndexPath(search->tableView(), {0, 0});
    ASSERT_EQ(map->selectedPlanes.size(), 1u);
    EXPECT_EQ(map->selectedPlanes[0], plane);
    // Closing can take event-loop turns, so this spins instead of checking at once.
    EXPECT_TRUE(spinUntil([&] { return map->presentedViewController() == nullptr; }));
}

TEST_F(SearchScreenTest, AirportsAndPlacesSelectOrCentreTheMap)
{
    type(QStringLiteral("zur"));
    // Needs at least the airport row from the map's list and the place row from the delayed
    // search.
    ASSERT_TRUE(spinUntil([&] { return search->results().size() >= 2; }));
    const auto &results = search->results();
    auto airportRow = std::find_if(results.begin(), results.end(), [](const auto &r) { return r.airport != nullptr; });
    auto placeRow = std::find_if(results.begin(), results.end(),
                                 [](const auto &r) { return r.flag == KVSearchResult::Place; });
    ASSERT_NE(airportRow, results.end());
    ASSERT_NE(placeRow, results.end());
    EXPECT_EQ(airportRow->value, "Zürich Airport");
    EXPECT_EQ(placeRow->value, "Zürich");
    const int placeIndex = int(placeRow - results.begin());
    const KVPlace place = placeRow->place;
    // Picking a place centres the map instead of selecting anything.
    search->didSelectRowAtIndexPath(search->tableView(), {0, placeIndex});
    ASSERT_TRUE(map->centre);
    EXPECT_DOUBLE_EQ(map->centre->latitude, place.latitude);
    // A place is shown at zoom 8.
    EXPECT_FLOAT_EQ(map->centreZoom, 8);
}

TEST_F(SearchScreenTest, UntrackedScheduleRowShowsTheAlertAndStays)
{
    // A flight number the feed does not show now, but the schedule does.
    const auto snap = server->snapshot();
    QString untracked;
    const double now = double(snap->time);
    // Searches legs scheduled within the next six hours (6 * 3600 = 21600 s) for one whose
    // airframe is not in the snapshot and whose number the feed does not know.
    for (const auto &scheduled : feedsim::scheduledLegsBetween(*snap->fleet, now, now + 6 * 3600.0)) {
        const QString number = QString::fromStdString(scheduled.leg->flightNo);
        if (!snap->findRow(scheduled.leg->airframe->hex) && !feed->flightNoExists(number)) {
            untracked = number;
            break;
        }
    }
    // Fails if the simulated schedule has no such leg in that window.
    ASSERT_FALSE(untracked.isEmpty());
    search->searchBar()->setText(untracked);
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(search->results().begin(), search->results().end(),
                           [&](const auto &r) { return r.flag == KVSearchResult::UntrackedFlight; });
    }));
    const auto &results = search->results();
    const int row = int(std::find_if(results.begin(), results.end(),
                                     [](const auto &r) { return r.flag == KVSearchResult::UntrackedFlight; })
                        - results.begin());
    search->didSelectRowAtIndexPath(search->tableView(), {0, row});
    const auto alerts = platform::AlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "Not currently tracked");
    EXPECT_TRUE(alerts[0]->message().startsWith("Flight " + untracked + " from "));
    // The search screen is still the one presented; the row only raised an alert.
    EXPECT_EQ(map->presentedViewController(), navigation);
    EXPECT_TRUE(map->selectedPlanes.empty());
    // Deleted so the next test starts with no visible alert.
    delete alerts[0];
}

TEST_F(SearchScreenTest, RowsUnderlineTheTypedPartAndShowTheirKind)
{
    type(QStringLiteral("zür"));
    ASSERT_TRUE(spinUntil([&] { return !search->results().empty(); }));
    auto *cell = qobject_cast<QUILSearchViewCell *>(search->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    QTextCursor cursor(cell->labelTextView()->document());
    // A cursor's charFormat is the format of the character before its position, so position 1
    // reads the first character, inside the typed "zür", and position 5 reads the fifth, past it.
    cursor.setPosition(1);
    EXPECT_TRUE(cursor.charFormat().fontUnderline());
    cursor.setPosition(5);
    EXPECT_FALSE(cursor.charFormat().fontUnderline());
    EXPECT_FALSE(cell->colorIcon()->image().isNull());

    const struct {
        const char *value, *phrase;
        int start;
    } cases[] = {{"BA123", "ba", 0}, {"G-EUPT", "eu", 2}, {"BA1", "BA12", -1}, {"BA1", "", -1}, {"ABC", "x", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(QUILSearchViewCell::underlinedRange(c.value, c.phrase).first, c.start) << c.value << c.phrase;

    search->view()->window()->resize(320, 480);
    const QImage shot = navigation->view()->grab().toImage();
    EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("search_results.png"))));
}

TEST_F(SearchScreenTest, GridBeforeAnyAircraftShowsTheError)
{
    // A manager that has loaded nothing, so the grid has no aircraft to show.
    kvLiveDataManager empty;
    KVScreenContext ctx = search->context();
    ctx.feed = &empty;
    search->setContext(ctx);
    // With no aircraft to show, the grid raises a single "Error" alert.
    search->gridPress();
    const auto alerts = platform::AlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "Error");
    delete alerts[0];
}

} // namespace
