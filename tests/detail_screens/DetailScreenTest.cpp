/*
 * Tests of the plane detail screen, run through the harness against three loopback simulators.
 * Most tests pick an aircraft with findPlane and the scheduledWithPhotos predicate, then open the
 * screen and check the model, the cells or the tab bar. Faults set through setDetailFaults make
 * the photo list, metadata and drawing endpoints fail or slow down together, each on its own
 * simulator. The tab tests seed the saved order and selection in UserDefaults before open(),
 * because the screen reads them when it builds its tabs.
 */
#include "tests/detail_screens/DetailScreenHarness.h"

#include "core/detail/KVPlaneDetailTabSettings.h"
#include "core/feed/kvLiveDataManager.h"
#include "detail/cells/KVDetailValueLabel.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVMapWarningOverlay.h"

#include <QMouseEvent>
#include <QTest>

using namespace korvane::test;

namespace {

// The condition findPlane applies to the simulator's replies: the metadata's "route" must be a
// JSON array and the photo list must have at least one entry.
bool scheduledWithPhotos(const QJsonObject &meta, const QJsonArray &photos)
{
    return meta.value("route").isArray() && !photos.isEmpty();
}

// Adds one helper to the harness, which sends each detail request to its own simulator.
class DetailScreenTest : public DetailScreenHarness
{
protected:
    // The same switch on the photo list, metadata and drawing endpoints, each on its service.
    void setDetailFaults(const feedsim::FaultSpec &spec)
    {
        // Each endpoint's fault goes on the simulator its service points at; the same fault set on
        // another simulator would never be reached by the screen's request.
        server->setFault(feedsim::Endpoint::PhotoList, spec);
        apiServer->setFault(feedsim::Endpoint::Metadata, spec);
        webServer->setFault(feedsim::Endpoint::Drawing, spec);
    }
};

TEST_F(DetailScreenTest, RequestsAskForTheAircraftAndFillTheModel)
{
    const FeedRow row = findPlane(scheduledWithPhotos);
    open(row);
    const KVPlaneDetailModel &model = screen->model();
    EXPECT_EQ(model.photoState(), KVPlaneDetailModel::PhotoState::List);
    EXPECT_TRUE(model.oagData().has_value());
    EXPECT_FALSE(model.planeTechnicalImage().isNull());
    EXPECT_EQ(model.flightNo(), row.planeActualFlightNo);
    // Each of the three requests named this aircraft, and went to its own service: the photo list
    // to the photo host, the metadata to the app API host, the drawing to the web host.
    const auto asked = [](const feedsim::FeedSimServer &sim, const char *path, const QString &naming) {
        // Counts the requests whose target begins with the path and contains the naming text. An
        // empty QString is contained in every string, so an empty naming counts every request to
        // that path.
        int n = 0;
        for (const auto &r : sim.recentRequests()) {
            const QString target = QString::fromStdString(r.target);
            n += target.startsWith(QLatin1String(path)) && target.contains(naming);
        }
        return n;
    };
    // The registration and type are percent-encoded here because the targets carry them encoded; a
    // registration with a space or slash would otherwise not match.
    const QString reg = QString::fromLatin1(QUrl::toPercentEncoding(row.planeReg));
    const QString type = QString::fromLatin1(QUrl::toPercentEncoding(row.planeType));
    // An expected count of 1 means exactly one request for each open; the two 0 rows make sure the
    // photo simulator got no metadata or drawing request.
    const struct {
        const char *what;
        const feedsim::FeedSimServer &sim;
        const char *path;
        QString naming;
        int expected;
    } hosts[] = {
        {"photo list on the photo host", *server, "/queryphoneJSON.php", reg, 1},
        {"metadata on the app API host", *apiServer, "/APPAPI/planeMetaDataV2.php", "adshex=" + row.adsHex, 1},
        {"drawing on the web host", *webServer, "/planeimages/getimageV2.asp", type, 1},
        {"no metadata on the photo host", *server, "/APPAPI/planeMetaDataV2.php", QString(), 0},
        {"no drawing on the photo host", *server, "/planeimages/getimageV2.asp", QString(), 0},
    };
    for (const auto &h : hosts)
        EXPECT_EQ(asked(h.sim, h.path, h.naming), h.expected) << h.what;
}

TEST_F(DetailScreenTest, FailedRequestsEndTheWaitingWithoutData)
{
    const FeedRow row = findPlane(scheduledWithPhotos);
    feedsim::FaultSpec broken;
    // A 503 status on all three endpoints, so each request fails rather than timing out.
    broken.status = 503;
    setDetailFaults(broken);
    int metadataPosts = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        KVPlaneDetailViewController::kMetadataUpdated, nullptr, [&](const platform::Notification &) { ++metadataPosts; });
    // waitForDrawing is false because the drawing never arrives, so the technical image stays null
    // and open() would wait its full 10 seconds and fail.
    open(row, false);
    // The metadata notification is still posted exactly once when the request fails, which is what
    // ends the screen's wait.
    EXPECT_TRUE(spinUntil([&] { return metadataPosts == 1; }));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_FALSE(screen->model().metadata().has_value());
    // The photo cell says the photos could not be loaded rather than spinning for ever or
    // claiming the aircraft has none.
    EXPECT_EQ(screen->model().photoState(), KVPlaneDetailModel::PhotoState::Failed);
    auto *cell = cellOf<KVPlaneOverviewImageViewCell>(0, KVPlaneOverviewViewController::Image);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->state(), KVPlaneOverviewImageViewCell::State::Failed);
    EXPECT_EQ(cell->warningOverlay()->textLabel()->text(), KVPlaneOverviewImageViewCell::loadFailureText());
    EXPECT_EQ(platform::alpha(cell->warningOverlay()), 1.0);
    EXPECT_TRUE(screen->model().planeTechnicalImage().isNull());
}

TEST_F(DetailScreenTest, ClosingWhileRequestsRunReachesNoTab)
{
    const FeedRow row = findPlane(scheduledWithPhotos);
    feedsim::FaultSpec slow;
    // Each reply is held 400 ms, so the screen is deleted while all three requests are still
    // running.
    slow.delayMs = 400;
    setDetailFaults(slow);
    int posts = 0;
    QList<platform::ObserverToken> tokens;
    for (const QString &name : {KVPlaneDetailViewController::kMetadataUpdated, KVPlaneDetailViewController::kImagesUpdated,
                                KVPlaneDetailViewController::kTechnicalImageUpdated})
        tokens.append(platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [&](const platform::Notification &) { ++posts; }));
    plane = QUILPlane::create(row);
    screen = new KVPlaneDetailViewController(plane);
    screen->view()->show();
    // The predicate is never true, so this only runs the event loop for 100 ms, long enough for
    // the requests to be sent.
    spinUntil([] { return false; }, 100); // the requests go out
    delete screen;
    screen = nullptr;
    // 900 ms is more than the 400 ms delay, so the replies arrive during this spin; any
    // notification they caused would be counted.
    spinUntil([] { return false; }, 900);
    for (const auto &t : tokens)
        platform::NotificationCenter::defaultCenter().removeObserver(t);
    EXPECT_EQ(posts, 0);
}

TEST_F(DetailScreenTest, LiveUpdatesReachTheOpenOverview)
{
    const FeedRow row = findPlane(scheduledWithPhotos);
    open(row);
    plane->setSpeed(100);
    // Clearing the timestamp first means the " UTC" check below can only pass if the update wrote
    // a new text.
    plane->setTimestamp(QString());
    // Posting the live-data notification by hand stands in for a feed refresh; the screen rereads
    // the aircraft it holds.
    platform::NotificationCenter::defaultCenter().post(kvLiveDataManager::kJsonUpdatedNotification);
    ASSERT_TRUE(spinUntil([&] { return screen->model().speedWithKts().contains("(100 kts)"); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(spinUntil(
        [&] {
            // The Speed row's first value label must match the model's text; the cell is looked up
            // again on each spin because the table may rebuild it.
            auto *cell = cellOf<KVDetailTableViewCell>(0, KVPlaneOverviewViewController::Speed);
            return cell && cell->valueLabels()[0]->text() == screen->model().speedWithKts();
        },
        2000));
    // The position time text is written back to the aircraft.
    EXPECT_TRUE(plane->timestamp().endsWith(" UTC"));
}

TEST_F(DetailScreenTest, TabOrderAndSelectionAreSavedAndRestored)
{
    auto &defaults = platform::UserDefaults::standard();
    // The saved order names two tabs, which move to the front; the other six keep their built
    // order behind them. Index 2 is then Overview.
    defaults.setObject(QVariantList{"Photos", "Flight"}, KVPlaneDetailTabSettings::kOrderKey);
    defaults.setInteger(2, KVPlaneDetailTabSettings::kSelectedKey);
    const FeedRow row = findPlane(scheduledWithPhotos);
    open(row, false);
    auto *tabs = screen->tabBarController();
    const auto order = tabs->viewControllers();
    ASSERT_EQ(order.size(), 8);
    QStringList titles;
    for (auto *nav : order)
        titles.append(nav->childViewControllers().value(0) ? nav->childViewControllers().value(0)->title() : QString());
    EXPECT_EQ(titles, (QStringList{"Photos", "Flight", "Overview", "Aircraft", "Aircraft History", "Departures",
                                   "Airline", "Create Alert"}));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    // Eight tabs: the bar shows four and "More".
    EXPECT_EQ(tabs->tabBar()->items().size(), 5);
    EXPECT_EQ(tabs->tabBar()->items().last().title, "More");

    // A press on the second bar item selects it and saves the index at once.
    QWidget *bar = tabs->tabBar();
    // Bar item 1 is Flight under the saved order.
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabs->tabBar()->itemRect(1).center());
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(defaults.integerForKey(KVPlaneDetailTabSettings::kSelectedKey), 1);
}

TEST_F(DetailScreenTest, TheMoreListShowsTheTabsThatDoNotFit)
{
    open(findPlane(scheduledWithPhotos), false);
    auto *tabs = screen->tabBarController();
    // With no saved order, bar item 4 is "More", which opens the list of the remaining tabs
    // instead of selecting one.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->itemRect(4).center());
    ASSERT_TRUE(tabs->isShowingMoreList());
    auto *list = tabs->moreNavigationController()->view()->findChild<platform::TableView *>();
    ASSERT_NE(list, nullptr);
    // Four rows, for tab indices 4 to 7; row 0 is Departures and row 1 is Airline, tab index 5.
    ASSERT_EQ(list->numberOfRowsInSection(0), 4);
    auto *first = list->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textLabel()->text(), "Departures");
    // Choosing Airline shows it, keeps "More" lit and saves its index.
    const QRectF row = list->rectForRowAtIndexPath({0, 1});
    // The row rectangle is in content coordinates, so the scroll offset is subtracted to get a
    // point in the viewport that receives the click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(int(row.center().x()), int(row.center().y() - list->contentOffset().y())));
    EXPECT_FALSE(tabs->isShowingMoreList());
    EXPECT_EQ(tabs->selectedIndex(), 5);
    // The bar keeps its "More" item (4) selected while the controller's selected index is 5.
    EXPECT_EQ(tabs->tabBar()->selectedIndex(), 4);
    EXPECT_EQ(tabs->selectedViewController()->childViewControllers().value(0)->title(), "Airline");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(KVPlaneDetailTabSettings::kSelectedKey), 5);
}

// A saved order that names a tab this version does not have keeps the tabs it does name in
// front; a selection out of range selects the first tab.
TEST_F(DetailScreenTest, BadSavedTabValuesAreSkipped)
{
    auto &defaults = platform::UserDefaults::standard();
    // "Radar" matches no tab and is skipped; Photos and Airline keep their saved order in front.
    defaults.setObject(QVariantList{"Photos", "Radar", "Airline"}, KVPlaneDetailTabSettings::kOrderKey);
    // 42 is past the last of the eight tabs, so the first tab is selected instead.
    defaults.setInteger(42, KVPlaneDetailTabSettings::kSelectedKey);
    open(findPlane(scheduledWithPhotos), false);
    auto *tabs = screen->tabBarController();
    EXPECT_EQ(tabs->selectedIndex(), 0);
    QStringList titles;
    for (auto *nav : tabs->viewControllers())
        titles.append(nav->childViewControllers().value(0) ? nav->childViewControllers().value(0)->title() : QString());
    // After the named tabs, the others follow in built order: Overview, Aircraft, Flight, Aircraft
    // History, Departures, Create Alert.
    EXPECT_EQ(titles, (QStringList{"Photos", "Airline", "Overview", "Aircraft", "Flight", "Aircraft History",
                                   "Departures", "Create Alert"}));
}

} // namespace
