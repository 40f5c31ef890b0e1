// The single-table detail design against the simulator: header, sections, drawing, photo states,
// toolbar, live refresh and the seasonal sound.
#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/tabs/photos/KVPlaneImageViewController.h"
#include "detail/v2/planeDetailFlagCell.h"
#include "detail/v2/planeDetailImageCell.h"
#include "detail/v2/planeDetailLongCell.h"
#include "detail/v2/planeDetailViewControllerV2.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/ScopedFeedSim.h"
#include "tools/feedsim/src/Metadata.h"
#include "tests/support/TestSupport.h"
#include "ui/KVScreenRouter.h"

#include <QCoreApplication>
#include <QDir>
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using korvane::test::spinUntil;

// Tests the single-table plane detail screen against a feed simulator and one live-data manager,
// both created once for the whole suite. Each test picks or builds an aircraft, opens the screen
// inside a navigation controller and window, and checks labels, table sections, photo states,
// toolbar routing, feed-driven reloads and sound. SetUp installs router factories and a browser
// handler that record what the screen asks for instead of showing it. close() must run before the
// next open(), because open() replaces screen, navigation and window without freeing the old ones.
class PlaneDetailV2Test : public ::testing::Test
{
protected:
    // The suite fails here if the simulator does not start or the first feed reply leaves the
    // store empty within the 20000 limit given to spinUntil. Every later test relies on that
    // store.
    static void SetUpTestSuite()
    {
        sim = new korvane::test::ScopedFeedSim(korvane::test::ScopedFeedSim::frozenWorld(1500, 7));
        ASSERT_TRUE(sim->start());
        // These settings are fixed once, before the manager exists, so every test formats its
        // values the same way.
        kvSettingsManager::sharedInstance().setICAOType(1);
        kvSettingsManager::sharedInstance().setMeasureType(0);
        kvSettingsManager::sharedInstance().setLocalTime(0);
        feed = new kvLiveDataManager;
        feed->updateLiveDataFromServer();
        ASSERT_TRUE(spinUntil([] { return !feed->getPlaneArray().isEmpty(); }, 20000));
    }
    static void TearDownTestSuite()
    {
        // Teardown runs in the reverse order of creation: the manager goes before the simulator it
        // was reading from.
        delete feed;
        feed = nullptr;
        delete sim;
        sim = nullptr;
    }

    // Faults from a previous test are cleared first. Both router factories record the request and
    // return a bare view controller, so a toolbar tap pushes a placeholder the test can inspect
    // and pop. The browser handler stores the URL and reports success instead of launching
    // anything.
    void SetUp() override
    {
        (*sim)->clearFaults();
        router.setFactory(KVScreenRouter::Screen::AlertCreator, [this](const KVScreenRouter::Request &r) {
            asked.push_back(r);
            return new platform::ViewController;
        });
        router.setFactory(KVScreenRouter::Screen::OlderHistory, [this](const KVScreenRouter::Request &r) {
            asked.push_back(r);
            return new platform::ViewController;
        });
        platform::SystemBrowser::setHandler([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // close() runs before the handler is reset, so nothing the screen does while closing
        // reaches a real browser.
        close();
        platform::SystemBrowser::setHandler({});
    }

    void close()
    {
        // The root is detached before the window is destroyed. The screen pointer is only cleared
        // here and not deleted, because it was handed to the navigation controller.
        if (window)
            window->setRootViewController(nullptr);
        window.reset();
        delete navigation;
        navigation = nullptr;
        screen = nullptr;
    }

    // An aircraft of the store that fits.
    std::shared_ptr<QUILPlane> planeWhere(const std::function<bool(const FeedRow &)> &fits) const
    {
        // Returns the first match in store order. When nothing matches, it records a non-fatal
        // failure and returns null, so callers assert on the result.
        for (const auto &plane : feed->getPlaneArray())
            if (fits(plane->row()))
                return plane;
        ADD_FAILURE() << "no aircraft fits";
        return nullptr;
    }

    // Opens the screen in a navigation stack and waits for both replies (or their failure).
    void open(const std::shared_ptr<QUILPlane> &plane, bool waitForReplies = true)
    {
        (*sim)->clearRecentRequests();
        screen = new planeDetailViewControllerV2;
        // The screen's own context is read, given the suite's feed and this fixture's router, then
        // written back, so its other fields keep the screen's defaults.
        KVScreenContext context = screen->context();
        context.feed = feed;
        context.router = &router;
        screen->setContext(context);
        screen->setDetailPlane(plane);
        navigation = new platform::NavigationController(screen);
        window = std::make_unique<platform::Window>(QSize(360, 720));
        window->setRootViewController(navigation);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(spinUntil([&] { return screen->isViewLoaded(); }));
        // Tests that pass false carry on while requests may still be in flight, for example when
        // replies are delayed on purpose or do not matter.
        if (waitForReplies) {
            ASSERT_TRUE(spinUntil([&] { return screen->pendingRequests() == 0; }));
        }
        // One more event pass delivers anything the last replies queued.
        QCoreApplication::processEvents();
    }

    bool answered(const std::string &path) const
    {
        // The match is by prefix: rfind(path, 0) == 0 holds only when the target starts with path.
        // So "/APPAPI/planeMetaDataV1.php?adshex=..." matches "/APPAPI/planeMetaDataV1.php". A
        // status of 0 counts as not yet answered.
        for (const auto &r : (*sim)->recentRequests())
            if (r.target.rfind(path, 0) == 0 && r.status != 0)
                return true;
        return false;
    }

    std::string requestedTarget(const std::string &path) const
    {
        // Returns the full target, query included, of the first request with that prefix, or an
        // empty string when none was made since the last clear.
        for (const auto &r : (*sim)->recentRequests())
            if (r.target.rfind(path, 0) == 0)
                return r.target;
        return {};
    }

    // Builds each row's cell through the table and reads long cells as title, space, data. For
    // example, title "From:" and data "LHR" give "From: LHR". Flag cells give their country name.
    // Other cell types are skipped, so the list can be shorter than the row count.
    QStringList sectionTexts(int section)
    {
        QStringList texts;
        platform::TableView *table = screen->detailTableView();
        for (int row = 0; row < screen->numberOfRowsInSection(table, section); ++row) {
            auto *cell = table->cellForRowAtIndexPath({section, row});
            if (auto *longCell = qobject_cast<planeDetailLongCell *>(cell))
                texts.append(longCell->titleLabel()->text() + ' ' + longCell->dataLabel()->text());
            else if (auto *flag = qobject_cast<planeDetailFlagCell *>(cell))
                texts.append(flag->countryName()->text());
        }
        return texts;
    }

    void save(const QString &name)
    {
        // Pending repaints are processed before the grab. A failed write is only a non-fatal
        // expectation.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(korvane::test::artifactsDir()).filePath(name)));
    }

    // The static members are shared by all tests. The rest belong to a fixture that gtest builds
    // fresh for each test, so the recorded requests and URLs start empty.
    static inline korvane::test::ScopedFeedSim *sim = nullptr;
    static inline kvLiveDataManager *feed = nullptr;
    KVScreenRouter router;
    std::vector<KVScreenRouter::Request> asked;
    QList<QUrl> opened;
    planeDetailViewControllerV2 *screen = nullptr;
    platform::NavigationController *navigation = nullptr;
    std::unique_ptr<platform::Window> window;
};

bool airlineFlight(const FeedRow &row)
{
    // Requires at least five characters with letters at positions 0 and 2, a flight number unlike
    // the registration, and a different, non-empty actual flight number. It also requires a route
    // containing '-'. "BAW123" meets the length and letter rules.
    return row.planeFlightNo.size() >= 5 && row.planeFlightNo.at(0).isLetter() && row.planeFlightNo.at(2).isLetter()
           && row.planeFlightNo != row.planeReg && !row.planeActualFlightNo.isEmpty()
           && row.planeActualFlightNo != row.planeFlightNo && row.planeRoute.contains('-');
}

TEST_F(PlaneDetailV2Test, AnAirlineFlightShowsItsHeaderSectionsAndDrawing)
{
    const auto plane = planeWhere(airlineFlight);
    ASSERT_TRUE(plane);
    open(plane);
    const FeedRow row = plane->row();
    EXPECT_EQ(screen->title(), row.planeReg);
    EXPECT_EQ(screen->flightNoLabel()->text(), row.planeFlightNo);
    EXPECT_EQ(screen->actualFlightNoLabel()->text(), row.planeActualFlightNo);
    EXPECT_FALSE(screen->airlineNameLabel()->text().isEmpty());

    platform::TableView *table = screen->detailTableView();
    // Five sections: route, then three rows, then the drawing at section 2, the data rows at
    // section 3, and one more.
    EXPECT_EQ(screen->numberOfSectionsInTableView(table), 5);
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), screen->table().routeArray.size());
    EXPECT_EQ(screen->numberOfRowsInSection(table, 1), 3);
    // The drawing row is twice the height of an ordinary row.
    EXPECT_EQ(screen->heightForRowAtIndexPath(table, {2, 0}), 88);
    EXPECT_EQ(screen->heightForRowAtIndexPath(table, {1, 0}), 44);
    const QStringList route = sectionTexts(0);
    ASSERT_GE(route.size(), 2);
    EXPECT_TRUE(route[0].startsWith("From: ")) << route[0].toStdString();
    EXPECT_TRUE(route[1].startsWith("To: ")) << route[1].toStdString();
    const QStringList data = sectionTexts(3);
    EXPECT_TRUE(data.contains("ADSHEX Code: " + row.adsHex)) << data.join('|').toStdString();
    // The timestamp went through the aircraft's own setter.
    EXPECT_TRUE(plane->timestamp().endsWith(" UTC")) << plane->timestamp().toStdString();

    // The drawing row asks for the type in the airline's name, one encoded value.
    auto *drawing = qobject_cast<planeDetailImageCell *>(table->cellForRowAtIndexPath({2, 0}));
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->planeType()->text(), row.planeType);
    EXPECT_TRUE(drawing->drawingUrl().path().endsWith("/planeimages/getimage.asp"));
    // The query is the airline's ICAO code, or its code when there is none, then "_", then the
    // type with each '?' replaced by 'z', then ".png". For example, "BAW" and "B7?8" give
    // "imagename=BAW_B7z8.png".
    EXPECT_EQ(drawing->drawingUrl().query(), "imagename=" + screen->airline().icao.value_or(screen->airline().code) + "_"
                                                 + QString(row.planeType).replace('?', 'z') + ".png");
    // The metadata request carries the aircraft's hex code as its only query value.
    EXPECT_EQ(requestedTarget("/APPAPI/planeMetaDataV1.php"), "/APPAPI/planeMetaDataV1.php?adshex=" + row.adsHex.toStdString());
    // The simulator draws every type it flies: the drawing arrives and is shown.
    EXPECT_TRUE(spinUntil([&] { return !drawing->planeImage()->image().isNull(); }));
    save(QStringLiteral("detail_v2.png"));
}

TEST_F(PlaneDetailV2Test, APrivateAircraftHasNoAirlineUntilTheOperatorIsNamed)
{
    auto row = planeWhere(airlineFlight)->row();
    // Setting both flight numbers to the registration makes the aircraft fail airlineFlight's
    // tests, so the header starts with no airline name.
    row.planeFlightNo = row.planeReg;
    row.planeActualFlightNo = row.planeReg;
    row.adsHex = QStringLiteral("FFFFFD"); // the service knows nothing of it: {}
    const auto plane = QUILPlane::create(row);
    open(plane);
    EXPECT_TRUE(screen->airlineNameLabel()->text().isEmpty());
    // open() has already waited for the empty service reply, so this injected reply is the last
    // one processed. Its country code must fill section five with the country name.
    screen->processMetadata(QJsonObject{{"Operator", "Private"}, {"Country", "G"}});
    EXPECT_EQ(screen->airlineNameLabel()->text(), "Private");
    EXPECT_EQ(screen->table().sectionFiveValues, QStringList{"United Kingdom"});

    // With this flight number the label must stay empty. The test does not wait for replies here.
    row.planeFlightNo = QStringLiteral("z.NO-FLIGHTNO");
    close();
    open(QUILPlane::create(row), false);
    EXPECT_TRUE(screen->flightNoLabel()->text().isEmpty());
}

// The header names the operator with the airline's radio callsign in parentheses; "Private" and
// "Corporate" stand alone, and so does an operator whose code names no airline.
TEST_F(PlaneDetailV2Test, TheHeaderNamesTheOperatorWithTheAirlinesCallsign)
{
    const struct {
        const char *callsign;
        const char *op;
        const char *header;
    } cases[] = {
        {"BAW12", "British Airways", "British Airways (SPEEDBIRD)"},
        {"DLH400", "Lufthansa Cargo", "Lufthansa Cargo (LUFTHANSA)"},
        {"EZY12AB", "easyJet Europe", "easyJet Europe (EASY)"},
        {"BAW12", "Corporate", "Corporate"},
        {"BAW12", "Private", "Private"},
        {"XQZ1", "Acme Air", "Acme Air"},
    };
    const FeedRow base = planeWhere(airlineFlight)->row();
    // Each case opens and closes its own screen, so no header text carries over. Because open()
    // waits for replies, the service's empty answer cannot arrive after the injected one. "XQZ1"
    // with "Acme Air" stays bare because that code names no airline.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.callsign + std::string(" / ") + c.op);
        FeedRow row = base;
        row.planeFlightNo = QString::fromLatin1(c.callsign);
        row.adsHex = QStringLiteral("FFFFFD"); // the service knows nothing of it: {}
        open(QUILPlane::create(row));
        screen->processMetadata(QJsonObject{{"Operator", c.op}, {"Country", "G"}});
        EXPECT_EQ(screen->airlineNameLabel()->text(), QString::fromLatin1(c.header));
        close();
    }
}

TEST_F(PlaneDetailV2Test, WithoutPhotosTheHintOpensTheUploadSite)
{
    (*sim)->setFault(feedsim::Endpoint::PhotoList, [] {
        // An empty photo list, as opposed to a failed one, must also fall back to the upload hint.
        feedsim::FaultSpec s;
        s.empty = true;
        return s;
    }());
    open(planeWhere(airlineFlight));
    ASSERT_TRUE(spinUntil([&] { return screen->noImageLabel()->isVisible(); }));
    EXPECT_TRUE(screen->noImageLabel()->text().contains("Upload your own to"));
    EXPECT_TRUE(screen->fullImageArray().isEmpty());
    ASSERT_TRUE(screen->photoButton());
    // With no photos, the photo button opens the upload site through the recorded browser handler
    // rather than a viewer.
    QTest::mouseClick(screen->photoButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), planeDetailViewControllerV2::uploadSiteUrl());
    save(QStringLiteral("detail_v2_no_photo.png"));
}

TEST_F(PlaneDetailV2Test, AFailedPhotoListStopsTheSpinnerAndShowsTheUploadHint)
{
    // An aircraft whose registration has photos (the same 7 as given to frozenWorld) is chosen, so
    // the hint can only come from the injected fault.
    const auto plane = planeWhere([](const FeedRow &row) {
        return airlineFlight(row) && feedsim::photoCount(7, row.planeReg.toStdString()) > 0;
    });
    const struct
    {
        const char *name;
        feedsim::FaultSpec fault;
    } cases[] = {
        {"503", [] { feedsim::FaultSpec s; s.status = 503; return s; }()},
        {"close", [] { feedsim::FaultSpec s; s.close = true; return s; }()},
        {"nonjson", [] { feedsim::FaultSpec s; s.nonJson = true; return s; }()},
    };
    // Each case sets its own fault, clears the recorded URLs, and closes and clears faults at the
    // end, so one failure mode cannot mask another.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        (*sim)->setFault(feedsim::Endpoint::PhotoList, c.fault);
        opened.clear();
        open(plane);
        ASSERT_TRUE(spinUntil([&] { return screen->noImageLabel()->isVisible(); }));
        // A failed reply must stop the spinner as well as show the hint.
        EXPECT_FALSE(screen->activityIndicator()->isAnimating());
        EXPECT_TRUE(screen->fullImageArray().isEmpty());
        ASSERT_TRUE(screen->photoButton());
        QTest::mouseClick(screen->photoButton(), Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), planeDetailViewControllerV2::uploadSiteUrl());
        close();
        (*sim)->clearFaults();
    }
}

TEST_F(PlaneDetailV2Test, PhotosLoadIntoTheHeaderAndKeepBothListsAligned)
{
    // An airline flight whose registration has photos.
    open(planeWhere([](const FeedRow &row) {
        return airlineFlight(row) && feedsim::photoCount(7, row.planeReg.toStdString()) > 0;
    }));
    ASSERT_TRUE(spinUntil([&] { return !screen->fullImageArray().isEmpty(); }));
    // The full-size and thumbnail lists are filled together, so the same index refers to the same
    // photo in both.
    EXPECT_EQ(screen->fullImageArray().size(), screen->thumbnailImageArray().size());
    if (!screen->fullImageArray().isEmpty()) {
        ASSERT_TRUE(spinUntil([&] { return !screen->planeImageView()->image().isNull(); }));
        EXPECT_FALSE(screen->noImageLabel()->isVisible());
        // The photo opens the paged viewer over the full-size photos.
        ASSERT_TRUE(screen->photoButton());
        QTest::mouseClick(screen->photoButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The viewer must be pushed on top, with a gallery equal to the screen's full-size list.
        auto *viewer = qobject_cast<KVPlaneImageViewController *>(navigation->topViewController());
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->gallery(), screen->fullImageArray());
        navigation->popViewController(false);
    }
    // A reply with an address of another scheme or a value of the wrong type drops that entry.
    screen->processImagesWithDict(QJsonArray{
        QJsonObject{{"THUMBNAILPATH", "http://127.0.0.1/t.jpg"}, {"URL", "http://127.0.0.1/f.jpg"}},
        QJsonObject{{"THUMBNAILPATH", "file:///etc/passwd"}, {"URL", "http://127.0.0.1/f2.jpg"}},
        QJsonObject{{"THUMBNAILPATH", 7}, {"URL", "http://127.0.0.1/f3.jpg"}}});
    // Only the first entry survives: the second has a file-scheme thumbnail and the third a
    // numeric one. The lists now hold exactly one address each, so this call replaces what the
    // simulator's reply filled in.
    EXPECT_EQ(screen->fullImageArray(), QStringList{"http://127.0.0.1/f.jpg"});
    EXPECT_EQ(screen->thumbnailImageArray(), QStringList{"http://127.0.0.1/t.jpg"});
}

TEST_F(PlaneDetailV2Test, ToolbarOpensTheCreatorAndTheHistoryAndShareExplains)
{
    const auto plane = planeWhere(airlineFlight);
    open(plane, false);
    // The toolbar buttons are found by object name under the navigation controller's view, not
    // through the screen.
    auto *alarm = navigation->view()->findChild<platform::Button *>("alarmButton");
    auto *history = navigation->view()->findChild<platform::Button *>("historyButton");
    auto *share = navigation->view()->findChild<platform::Button *>("shareButton");
    ASSERT_TRUE(alarm && history && share);
    QTest::mouseClick(alarm, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].screen, KVScreenRouter::Screen::AlertCreator);
    // The request carries the same aircraft object the screen was opened with.
    EXPECT_EQ(asked[0].plane, plane);
    // The placeholder returned by the factory is popped before the next tap.
    navigation->popViewController(false);
    QTest::mouseClick(history, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].screen, KVScreenRouter::Screen::OlderHistory);
    EXPECT_EQ(asked[1].plane, plane);
    navigation->popViewController(false);
    QCoreApplication::processEvents();

    QTest::mouseClick(share, Qt::LeftButton);
    // Share does not route anywhere. It shows exactly one alert with the text below.
    const auto alerts = platform::AlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->title(), "Error");
    EXPECT_EQ(alerts.first()->message(), "Sharing is only available in our new design!");
    EXPECT_EQ(alerts.first()->buttonTitleAtIndex(0), "OK");
    // The alert is dismissed so it cannot linger into a later test.
    QTest::mouseClick(alerts.first()->buttonAtIndex(0), Qt::LeftButton);
}

TEST_F(PlaneDetailV2Test, TheTableFollowsTheFeedOnlyWhileShownAndTheAircraftIsKnown)
{
    open(planeWhere(airlineFlight));
    // Posts the feed-update notification and runs its handlers at once, so reload counts can be
    // checked right after.
    auto post = [] {
        platform::NotificationCenter::defaultCenter().post(kvLiveDataManager::kJsonUpdatedNotification);
        QCoreApplication::processEvents();
    };
    int before = screen->tableReloads();
    post();
    EXPECT_EQ(screen->tableReloads(), before + 1);

    // Covered by a pushed screen: several updates, no reload; the first after it returns does.
    navigation->pushViewController(new platform::ViewController, false);
    QCoreApplication::processEvents();
    before = screen->tableReloads();
    post();
    post();
    EXPECT_EQ(screen->tableReloads(), before);
    navigation->popViewController(false);
    QCoreApplication::processEvents();
    post();
    // Popping adds no reload of its own: after the return, only the next update reloads, giving
    // exactly one.
    EXPECT_EQ(screen->tableReloads(), before + 1);

    // An aircraft the store no longer holds keeps what was shown.
    close();
    FeedRow gone = planeWhere(airlineFlight)->row();
    // This hex code must not be in the store, as asserted below, so the screen has nothing to
    // refresh from.
    gone.adsHex = QStringLiteral("FFFFFE");
    open(QUILPlane::create(gone));
    ASSERT_EQ(feed->getPlaneObject(gone.adsHex), nullptr);
    before = screen->tableReloads();
    post();
    EXPECT_EQ(screen->tableReloads(), before);
}

TEST_F(PlaneDetailV2Test, TheSeasonalAircraftLoopsItsSoundWhileShown)
{
    FeedRow row = planeWhere(airlineFlight)->row();
    open(QUILPlane::create(row), false);
    // An ordinary data type starts no player.
    EXPECT_EQ(screen->backgroundMusicPlayer(), nullptr);
    close();

    // Data type 99 is what makes the screen create a looping player for its sound file.
    row.dataType = 99;
    open(QUILPlane::create(row), false);
    platform::AudioPlayer *player = screen->backgroundMusicPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->numberOfLoops(), -1);
    EXPECT_TRUE(player->filePath().endsWith("santa_loop.wav"));
    EXPECT_TRUE(player->isPlaying());
    navigation->pushViewController(new platform::ViewController, false);
    QCoreApplication::processEvents();
    // Covering the screen pauses the sound, and uncovering it resumes the same player.
    EXPECT_FALSE(player->isPlaying());
    navigation->popViewController(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(PlaneDetailV2Test, RepliesAfterTheScreenClosedAreDropped)
{
    // Both replies are held back by 300 so that they arrive after the screen has closed.
    for (auto endpoint : {feedsim::Endpoint::PhotoList, feedsim::Endpoint::MetadataV1}) {
        feedsim::FaultSpec slow;
        slow.delayMs = 300;
        (*sim)->setFault(endpoint, slow);
    }
    open(planeWhere(airlineFlight), false);
    close();
    // The wait ends once the simulator has answered both requests, within 5000.
    EXPECT_TRUE(spinUntil([&] { return answered("/queryphoneJSON.php") && answered("/APPAPI/planeMetaDataV1.php"); },
                          5000));
    // The short wait lets any queued reply handlers run. The test passes as long as they act on no
    // closed screen.
    QTest::qWait(50);
}

} // namespace
