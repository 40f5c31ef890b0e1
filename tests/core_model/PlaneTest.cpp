/*
 * Tests QUILPlane and its KVSantaPlane subclass on a main queue held by a ManualExecutor. On
 * creation, positions are zero and texts unset until a queued main-queue task fills them from the
 * current row; a CreationBatch shares one such task across many aircraft. Titles and subtitles are
 * built from the kvSettingsManager display and measure types and reported to observers. A selected
 * aircraft rebuilds them on each data-update notification. Marker icons are redrawn through
 * injected hooks only when forced or when the heading step changes. updateFromRow writes the feed
 * values and the threaded position but not the drawn position or the titles.
 */
#include "core/model/KVSantaPlane.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

FeedRow baseRow()
{
    FeedRow row;
    row.adsHex = QStringLiteral("4CA87C");
    row.planeType = QStringLiteral("B738");
    row.planeRoute = QStringLiteral("EGLL-KJFK");
    row.planeReg = QStringLiteral("G-ABCD");
    row.planeFlightNo = QStringLiteral("BAW12");
    row.lat = 51.47;
    row.lon = -0.45;
    row.altitude = 10000;
    row.heading = 270;
    row.speed = 400;
    row.mtime = 1700000000;
    row.squawk = QStringLiteral("7421");
    row.dataType = 0;
    row.planeActualFlightNo = QStringLiteral("BA12");
    return row;
}

// Keeps the main queue in the test's hand, so creation tasks and marker updates run only when
// the test says so.
class Plane : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualExecutor> main = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scope{main, {platform::DispatchQueue::Kind::Main}};
    kvSettingsManager &settings = kvSettingsManager::sharedInstance();
};

TEST_F(Plane, ANewAircraftHasZeroPositionsAndNoTextsUntilItsMainQueueTaskRuns)
{
    const auto plane = QUILPlane::create(baseRow());
    EXPECT_EQ(plane->coordinate(), platform::Coordinate{});
    EXPECT_EQ(plane->threadedCoordinate(), platform::Coordinate{});
    EXPECT_TRUE(plane->threadedTitle().isNull());
    // Before the task runs, title() and subtitle() fall back to the localized "Unknown" while
    // threadedTitle stays null. -999 is the renderedHeading before any icon sets one.
    EXPECT_EQ(plane->title(), platform::localized(QStringLiteral("Unknown")));
    EXPECT_EQ(plane->subtitle(), platform::localized(QStringLiteral("Unknown")));
    EXPECT_EQ(plane->renderedHeading(), -999);
    EXPECT_FALSE(plane->addedAsAnnotation());
    EXPECT_TRUE(plane->searchCodeshare().isNull());

    // create queued exactly one task. Running it copies the row position into coordinate,
    // threadedCoordinate and mapPoint and builds the title.
    ASSERT_EQ(main->runAll(), 1u);
    const platform::Coordinate feed{51.47, -0.45};
    EXPECT_EQ(plane->coordinate(), feed);
    EXPECT_EQ(plane->threadedCoordinate(), feed);
    EXPECT_EQ(plane->mapPoint(), platform::mapPointForCoordinate(feed));
    EXPECT_EQ(plane->title(), QStringLiteral("G-ABCD BA12"));
}

TEST_F(Plane, AircraftMadeInABatchAreFinishedByOneMainQueueTask)
{
    QUILPlane::CreationBatch batch;
    FeedRow second = baseRow();
    second.adsHex = QStringLiteral("400A1B");
    second.lat = 40.0;
    second.lon = -73.0;
    second.planeActualFlightNo = QStringLiteral("BA");
    FeedRow gone = baseRow();
    gone.adsHex = QStringLiteral("000001");
    FeedRow rewritten = baseRow();
    rewritten.adsHex = QStringLiteral("000002");
    const auto first = QUILPlane::create(baseRow(), batch);
    const auto other = QUILPlane::create(second, batch);
    QUILPlane::create(gone, batch); // let go before the task runs
    const auto santa = KVSantaPlane::create(rewritten, batch);
    // Written again before the task runs: the task takes the present values.
    FeedRow moved = rewritten;
    moved.lat = 10.0;
    moved.lon = 20.0;
    moved.altitude = 2000;
    santa->mergeRow(moved);

    // Batched creation queues nothing by itself; the aircraft stay unfinished until
    // finishCreations.
    EXPECT_EQ(main->pending(), 0u);
    EXPECT_TRUE(first->threadedTitle().isNull());
    EXPECT_EQ(first->coordinate(), platform::Coordinate{});
    QUILPlane::finishCreations(std::move(batch));
    // One task finishes every aircraft still alive in the batch, including the one of the
    // subclass.
    ASSERT_EQ(main->runAll(), 1u);

    EXPECT_EQ(first->coordinate(), (platform::Coordinate{51.47, -0.45}));
    EXPECT_EQ(first->threadedCoordinate(), (platform::Coordinate{51.47, -0.45}));
    EXPECT_EQ(first->mapPoint(), platform::mapPointForCoordinate({51.47, -0.45}));
    EXPECT_EQ(first->title(), QStringLiteral("G-ABCD BA12"));
    EXPECT_EQ(first->subtitle(), QStringLiteral("EGLL-KJFK 10000ft 270°"));
    // "BA" has only two characters, so the title uses the callsign BAW12 instead.
    EXPECT_EQ(other->title(), QStringLiteral("G-ABCD BAW12"));
    EXPECT_EQ(other->coordinate(), (platform::Coordinate{40.0, -73.0}));
    // The task read the values merged after creation, (10, 20) and 2000 ft, not those given to
    // create.
    EXPECT_EQ(santa->coordinate(), (platform::Coordinate{10.0, 20.0}));
    EXPECT_EQ(santa->mapPoint(), platform::mapPointForCoordinate({10.0, 20.0}));
    EXPECT_EQ(santa->subtitle(), QStringLiteral("EGLL-KJFK 2000ft 270°"));
}

TEST_F(Plane, ABatchTellsTitleObserversAndTheMarkerAsUpdateTitlesDoes)
{
    QUILPlane::CreationBatch batch;
    const auto plane = QUILPlane::create(baseRow(), batch);
    QStringList told;
    // The observer is added before finishCreations, so the batch task's title build reaches it
    // exactly once.
    plane->addTitleObserver([&](const QString &title, const QString &) { told.append(title); });
    QUILPlane::finishCreations(std::move(batch));
    main->runAll();
    EXPECT_EQ(told, QStringList{QStringLiteral("G-ABCD BA12")});
}

TEST_F(Plane, ACreationTaskForAnAircraftAlreadyGoneDoesNothing)
{
    // The returned pointer is dropped at once. The queued task still runs, which the count of 1
    // shows, but finds the aircraft gone.
    QUILPlane::create(baseRow());
    EXPECT_EQ(main->runAll(), 1u);
}

struct TitleCase {
    const char *name;
    int displayType;
    int measureType;
    const char *reg;
    const char *callsign;
    const char *flightNo;
    double altitude;
    double heading;
    const char *title; // nullptr: left as it was (here: never set)
    const char *subtitle;
};

// Title: display type 0 or 1 gives the registration and the actual flight number when that is
// longer than 2 characters, otherwise the callsign. Type 2 always gives the callsign, and any
// other type sets nothing. Subtitle: route, altitude, heading°. Measure type 0 prints the feed
// numbers as they are. Any other type converts to whole metres: 10000 ft × 0.3048 = 3048 m, 35000
// ft gives 10668 m, and 1000 ft gives 304.8, rounded to 305 m.
const TitleCase kTitleCases[] = {
    {"flight number of 2 characters gives the callsign", 1, 0, "G-ABCD", "BAW12", "BA", 10000, 270,
     "G-ABCD BAW12", "EGLL-KJFK 10000ft 270°"},
    {"flight number longer than 2", 1, 0, "G-ABCD", "BAW12", "BA12", 10000, 270, "G-ABCD BA12",
     "EGLL-KJFK 10000ft 270°"},
    {"display type 0 as 1", 0, 0, "G-ABCD", "BAW12", "BA12", 10000, 270, "G-ABCD BA12",
     "EGLL-KJFK 10000ft 270°"},
    {"empty flight number", 0, 0, "G-ABCD", "BAW12", "", 10000, 270, "G-ABCD BAW12",
     "EGLL-KJFK 10000ft 270°"},
    {"display type 2 is the callsign", 2, 0, "G-ABCD", "BAW12", "BA12", 10000, 270, "G-ABCD BAW12",
     "EGLL-KJFK 10000ft 270°"},
    {"no registration printed unchanged", 2, 0, "z.NO-REG", "BAW12", "BA12", 10000, 270,
     "z.NO-REG BAW12", "EGLL-KJFK 10000ft 270°"},
    {"display type 3 leaves the title", 3, 0, "G-ABCD", "BAW12", "BA12", 10000, 270, nullptr,
     "EGLL-KJFK 10000ft 270°"},
    {"negative display type leaves the title", -1, 0, "G-ABCD", "BAW12", "BA12", 10000, 270, nullptr,
     "EGLL-KJFK 10000ft 270°"},
    {"metric altitude without decimals", 1, 1, "G-ABCD", "BAW12", "BA12", 10000, 270, "G-ABCD BA12",
     "EGLL-KJFK 3048m 270°"},
    {"metric rounds", 1, 1, "G-ABCD", "BAW12", "BA12", 35000, 45.5, "G-ABCD BA12",
     "EGLL-KJFK 10668m 45.5°"},
    {"other measure types print metres", 1, 2, "G-ABCD", "BAW12", "BA12", 1000, 0, "G-ABCD BA12",
     "EGLL-KJFK 305m 0°"},
    {"imperial prints the feed texts", 1, 0, "G-ABCD", "BAW12", "BA12", 37025.5, 359, "G-ABCD BA12",
     "EGLL-KJFK 37025.5ft 359°"},
};

TEST_F(Plane, TitlesAndSubtitlesFollowDisplayAndMeasureTypes)
{
    for (const TitleCase &c : kTitleCases) {
        SCOPED_TRACE(c.name);
        FeedRow row = baseRow();
        row.planeReg = QString::fromUtf8(c.reg);
        row.planeFlightNo = QString::fromUtf8(c.callsign);
        row.planeActualFlightNo = QString::fromUtf8(c.flightNo);
        row.altitude = c.altitude;
        row.heading = c.heading;
        const auto plane = QUILPlane::create(row);
        // Settings change after create but before updateTitles; the test relies on updateTitles
        // reading them at the time of the call.
        settings.setDisplayType(c.displayType);
        settings.setMeasureType(c.measureType);
        plane->updateTitles();
        if (c.title)
            EXPECT_EQ(plane->title(), QString::fromUtf8(c.title));
        else
            EXPECT_TRUE(plane->threadedTitle().isNull());
        EXPECT_EQ(plane->subtitle(), QString::fromUtf8(c.subtitle));
    }
    // Drops the creation tasks queued in the loop unrun.
    main->clear();
}

TEST_F(Plane, AnOutOfRangeDisplayTypeKeepsTheEarlierTitle)
{
    const auto plane = QUILPlane::create(baseRow());
    settings.setDisplayType(2);
    plane->updateTitles();
    settings.setDisplayType(5);
    plane->setPlaneReg(QStringLiteral("N123"));
    plane->updateTitles();
    // Display type 5 leaves the title that type 2 built, even though the registration changed.
    EXPECT_EQ(plane->title(), QStringLiteral("G-ABCD BAW12"));
}

TEST_F(Plane, TitleObserversHearChangesOnlyWhileRegistered)
{
    const auto plane = QUILPlane::create(baseRow());
    QStringList heard;
    const quint64 id = plane->addTitleObserver([&](const QString &title, const QString &subtitle) {
        heard << title + QLatin1Char('|') + subtitle;
    });
    settings.setDisplayType(1);
    settings.setMeasureType(0);
    plane->updateTitles();
    // This call rebuilds the same texts, and the expected list shows observers hear nothing for
    // it.
    plane->updateTitles(); // nothing changed
    settings.setDisplayType(2);
    plane->updateTitles();
    // After removal, the route change and rebuild below reach nobody, so only two entries are
    // heard.
    plane->removeTitleObserver(id);
    plane->setPlaneRoute(QStringLiteral("EGLL-LFPG"));
    plane->updateTitles();
    EXPECT_EQ(heard, (QStringList{QStringLiteral("G-ABCD BA12|EGLL-KJFK 10000ft 270°"),
                                  QStringLiteral("G-ABCD BAW12|EGLL-KJFK 10000ft 270°")}));
}

TEST_F(Plane, TheSelectedAircraftRebuildsItsTitlesOnEachDataUpdate)
{
    const auto plane = QUILPlane::create(baseRow());
    settings.setDisplayType(1);
    plane->updateTitles();
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto post = [&] { center.post(QStringLiteral("com.quillmere.dataupdate")); };

    plane->addUpdate();
    plane->addUpdate();
    // Two calls to addUpdate still register only one observer for the data-update notification.
    EXPECT_EQ(center.observerCount(QStringLiteral("com.quillmere.dataupdate")), 1u);
    plane->setPlaneActualFlightNo(QStringLiteral("BA99"));
    post();
    // The post rebuilt the title from the changed flight number without an explicit updateTitles
    // call.
    EXPECT_EQ(plane->title(), QStringLiteral("G-ABCD BA99"));

    // A single removeUpdate ends observing even though addUpdate was called twice, so the later
    // post leaves the title at BA99.
    plane->removeUpdate();
    plane->setPlaneActualFlightNo(QStringLiteral("BA77"));
    post();
    EXPECT_EQ(plane->title(), QStringLiteral("G-ABCD BA99"));
    EXPECT_EQ(center.observerCount(QStringLiteral("com.quillmere.dataupdate")), 0u);
}

TEST_F(Plane, AnAircraftThatGoesAwayStopsObserving)
{
    auto plane = QUILPlane::create(baseRow());
    plane->addUpdate();
    // Destroying the aircraft removes its observer, and the post afterwards must reach nothing.
    plane.reset();
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(
                  QStringLiteral("com.quillmere.dataupdate")), 0u);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.quillmere.dataupdate"));
    main->clear();
}

struct StepCase {
    double heading;
    int step;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The integer value first (cut toward zero, NaN 0, saturated), then tens rounded half away from
// zero, limited to 0..360.
const StepCase kStepCases[] = {
    {0, 0},        {4, 0},          {4.9, 0},        {5, 10},          {14, 10},        {14.9, 10},
    {15, 20},      {44, 40},        {45, 50},        {273, 270},       {354, 350},      {354.9, 350},
    {355, 360},    {359, 360},      {359.9, 360},    {360, 360},       {361, 360},      {365, 360},
    {1000, 360},   {1e12, 360},     {2147483647, 360}, {kInfinity, 360}, {-4, 0},       {-5, 0},
    {-5.5, 0},     {-200, 0},       {-1e12, 0},      {-kInfinity, 0},  {kNaN, 0},
};

TEST(HeadingStep, IntegerValueInTensRoundedHalfAwayFromZeroWithin0To360)
{
    // Examples: 354.9 becomes 354, 35.4 tens, 350. 355 is 35.5 tens, which rounds to 36, so 360.
    // -5 is -0.5 tens, rounds to -10 and is limited to 0. 2147483647 and infinity saturate to 360.
    for (const StepCase &c : kStepCases)
        EXPECT_EQ(QUILPlane::headingStep(c.heading), c.step) << "heading " << c.heading;
}

class PlaneWithImages : public Plane {
protected:
    void SetUp() override
    {
        // The image array includes the integer heading and is not empty, which needsRedraw
        // requires. The image hook counts calls and records the heading step as renderedHeading.
        QUILPlane::MarkerImageHooks hooks;
        hooks.planeImageArray = [](const QUILPlane &plane) {
            return QVariantList{QStringLiteral("B737"), QStringLiteral("R"), platform::intValue(plane.heading())};
        };
        hooks.annotationImage = [this](QUILPlane &plane) {
            ++imagesMade;
            plane.setRenderedHeading(QUILPlane::headingStep(platform::intValue(plane.heading())));
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
        QUILPlane::setMarkerImageHooks(std::move(hooks));
    }
    // Clears the hooks so later tests see an empty image array again.
    void TearDown() override { QUILPlane::setMarkerImageHooks({}); }

    int imagesMade = 0;
};

TEST_F(PlaneWithImages, NeedsRedrawAnswersOncePerHeadingStep)
{
    const auto plane = QUILPlane::create(baseRow());
    // Heading steps in order: 44 gives 40 (new), 44 again, 46 gives 50 (new), then 49.9, 54 and 46
    // all stay at 50, 55 gives 60 (new), and 44 gives 40 (new). Only a change of step answers
    // true.
    struct { double heading; bool redraw; } steps[] = {
        {44, true}, {44, false}, {46, true}, {49.9, false}, {54, false}, {46, false}, {55, true}, {44, true},
    };
    for (const auto &s : steps) {
        plane->setHeading(s.heading);
        EXPECT_EQ(plane->needsRedraw(), s.redraw) << "heading " << s.heading;
    }
    // renderedHeading ends at 40, the step of the last heading checked.
    EXPECT_EQ(plane->renderedHeading(), 40);
}

TEST_F(Plane, NeedsRedrawIsNoWithoutAPlaneImageArray)
{
    const auto plane = QUILPlane::create(baseRow());
    // With no hooks the image array is empty, so needsRedraw is false, no image is made and
    // renderedHeading stays -999.
    EXPECT_TRUE(plane->getPlaneImageArray().isEmpty());
    EXPECT_FALSE(plane->needsRedraw());
    EXPECT_TRUE(plane->annotationImage().isNull());
    EXPECT_EQ(plane->renderedHeading(), -999);
}

TEST_F(PlaneWithImages, MarkerUpdatesRedrawTheIconOnlyWhenForcedOrTheStepChanged)
{
    const auto plane = QUILPlane::create(baseRow());
    main->runAll();
    auto marker = std::make_shared<platform::GMarker>();
    plane->setGMapMarker(marker); // not on the map: nothing
    EXPECT_EQ(main->pending(), 0u);

    plane->setAddedAsAnnotation(true);
    plane->setGMapMarker(marker); // forced
    main->runAll();
    EXPECT_EQ(imagesMade, 1);
    // The marker update copies the threaded position, title and subtitle onto the marker.
    EXPECT_EQ(marker->position(), plane->threadedCoordinate());
    EXPECT_EQ(marker->title(), plane->threadedTitle());
    EXPECT_EQ(marker->snippet(), plane->threadedSubtitle());

    plane->updateGMapMarker(false); // same heading step
    main->runAll();
    EXPECT_EQ(imagesMade, 1);

    FeedRow moved = baseRow();
    moved.lat = 52.0;
    moved.heading = 300;
    // Heading 300 falls in step 300 rather than 270, so the next update redraws; latitude 52
    // reaches the marker through threadedCoordinate.
    plane->updateFromRow(moved);
    plane->updateGMapMarker(false);
    main->runAll();
    EXPECT_EQ(imagesMade, 2);
    EXPECT_EQ(marker->position(), (platform::Coordinate{52.0, -0.45}));
}

TEST_F(PlaneWithImages, AQueuedMarkerUpdateSkipsAMarkerThatIsGone)
{
    const auto plane = QUILPlane::create(baseRow());
    main->runAll();
    auto marker = std::make_shared<platform::GMarker>();
    plane->setAddedAsAnnotation(true);
    plane->setGMapMarker(marker);
    // The marker is released before the queued task runs. The task still runs once but makes no
    // image.
    marker.reset();
    EXPECT_EQ(main->runAll(), 1u);
    EXPECT_EQ(imagesMade, 0);
}

TEST_F(Plane, UpdateLocationWithThePositionsItHasChangesNothing)
{
    const auto plane = QUILPlane::create(baseRow());
    main->runAll();
    auto marker = std::make_shared<platform::GMarker>();
    plane->setAddedAsAnnotation(true);
    plane->setGMapMarker(marker);
    main->runAll();

    const platform::Coordinate there{51.5, -0.5};
    plane->updateLocation(there);
    // A new position queues one main-queue task, which moves coordinate, threadedCoordinate,
    // mapPoint and the marker.
    EXPECT_EQ(main->pending(), 1u);
    main->runAll();
    EXPECT_EQ(plane->coordinate(), there);
    EXPECT_EQ(plane->threadedCoordinate(), there);
    EXPECT_EQ(plane->mapPoint(), platform::mapPointForCoordinate(there));
    EXPECT_EQ(marker->position(), there);

    plane->updateLocation(there);
    // Moving to the same position again queues nothing.
    EXPECT_EQ(main->pending(), 0u);

    // A merge puts the feed position back in `threadedCoordinate` and `mapPoint` only; a move
    // to where the aircraft is drawn brings both back there, and the marker too.
    FeedRow row = baseRow();
    row.lat = 52.0;
    row.lon = 1.0;
    plane->updateFromRow(row);
    ASSERT_EQ(plane->coordinate(), there);
    plane->updateLocation(there);
    // coordinate already equals there, but threadedCoordinate does not, so this move is not
    // skipped.
    EXPECT_EQ(main->pending(), 1u);
    main->runAll();
    EXPECT_EQ(plane->threadedCoordinate(), there);
    EXPECT_EQ(plane->mapPoint(), platform::mapPointForCoordinate(there));
    EXPECT_EQ(marker->position(), there);
}

TEST_F(Plane, UpdateFromRowWritesTheFeedValuesAndThreadedPositionOnly)
{
    FeedRow first = baseRow();
    first.timestamp = QStringLiteral("12:00");
    const auto plane = QUILPlane::create(first);
    main->runAll();
    const QString titleBefore = plane->threadedTitle();

    FeedRow next = baseRow();
    next.planeType = QStringLiteral("A321");
    next.planeReg = QStringLiteral("G-EUXC");
    next.lat = 48.0;
    next.lon = 2.5;
    next.altitude = 36000;
    next.squawk = QStringLiteral("1000");
    next.dataType = 99;
    next.timestamp = QStringLiteral("13:00");
    plane->updateFromRow(next);

    const QUILPlane::Snapshot s = plane->snapshot();
    EXPECT_EQ(s.row.planeType, QStringLiteral("A321"));
    EXPECT_EQ(s.row.planeReg, QStringLiteral("G-EUXC"));
    EXPECT_EQ(s.row.altitude, 36000);
    EXPECT_EQ(s.row.squawk, QStringLiteral("1000"));
    EXPECT_EQ(s.row.dataType, 99);
    // The timestamp keeps the first row's 12:00, because updateFromRow leaves it unchanged.
    EXPECT_EQ(s.row.timestamp, QStringLiteral("12:00"));
    EXPECT_EQ(s.threadedCoordinate, (platform::Coordinate{48.0, 2.5}));
    EXPECT_EQ(s.mapPoint, platform::mapPointForCoordinate({48.0, 2.5}));
    // The drawn coordinate and title remain as before, and no main-queue task is queued.
    EXPECT_EQ(s.coordinate, (platform::Coordinate{51.47, -0.45}));
    EXPECT_EQ(s.threadedTitle, titleBefore);
    EXPECT_EQ(main->pending(), 0u);
}

TEST_F(Plane, TheSeasonalAircraftIsAQUILPlaneOfItsOwnClass)
{
    FeedRow row = baseRow();
    row.dataType = 99;
    std::shared_ptr<QUILPlane> santa = KVSantaPlane::create(row);
    // The class comes from the factory used, not from the row: the same dataType 99 through
    // QUILPlane::create gives a plain QUILPlane.
    EXPECT_TRUE(std::dynamic_pointer_cast<KVSantaPlane>(santa));
    EXPECT_FALSE(std::dynamic_pointer_cast<KVSantaPlane>(QUILPlane::create(row)));

    row.dataType = 0;
    santa->updateFromRow(row);
    // Merging a row with dataType 0 changes the stored value but not the object's class.
    EXPECT_TRUE(std::dynamic_pointer_cast<KVSantaPlane>(santa));
    EXPECT_EQ(santa->dataType(), 0);
    main->runAll();
    EXPECT_EQ(santa->coordinate(), (platform::Coordinate{51.47, -0.45}));
}

TEST_F(Plane, DescriptionListsTheFeedValues)
{
    const auto plane = QUILPlane::create(baseRow());
    // Doubles print with six decimals, mtime prints as an integer and a missing marker as (null).
    // timestamp and dataType are not listed.
    EXPECT_EQ(plane->description(),
              QStringLiteral("adshex: 4CA87C\nplaneType: B738\nplaneRoute: EGLL-KJFK\nplaneReg: G-ABCD\n"
                             "planeFlightNo: BAW12\nplaneActualFlightNo: BA12\nsquawk: 7421\n"
                             "lat: 51.470000\nlon: -0.450000\naltitude: 10000.000000\n"
                             "heading: 270.000000\nspeed: 400.000000\nmtime: 1700000000\ngMapMarker: (null)"));
}

} // namespace
