// The screens the application's factories make for the alert kinds, and what they hand on.
#include "app/KVScreenFactories.h"

#include "core/feed/FeedRow.h"
#include "core/model/QUILPlane.h"
#include "core/push/APNSManager.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/KVPlaneDetailViewController.h"
#include "detail/archive/ArchiveRootViewController.h"
#include "screens/alerts/AlertCreator.h"
#include "screens/alerts/AlertTableView.h"
#include "screens/grid/QUILGridViewController.h"
#include "screens/oldsearch/searchTableView.h"
#include "ui/KVScreenContext.h"
#include "ui/KVScreenRouter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Screen = KVScreenRouter::Screen;

// Each test gets a router with the application's factories registered and a context whose push
// pointer is this fixture's own manager, so a test can check by address that a made screen carries
// exactly this context.
class ScreenFactories : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerScreenFactories(router);
        // The push checks below compare against this member's address, so a screen built with any
        // other context fails them.
        context.push = &push;
    }

    // Every request carries the fixture's context; callers add a plane, a delegate or bounds only
    // where a case needs them.
    KVScreenRouter::Request request(Screen screen) const
    {
        KVScreenRouter::Request r;
        r.screen = screen;
        r.context = &context;
        return r;
    }

    KVScreenRouter router;
    APNSManager push;
    KVScreenContext context;
};

// The callsign goes in planeFlightNo and the flight number in planeActualFlightNo, so the creator
// test can tell which of the two reaches the alert; hex and registration are fixed for every plane
// made here.
std::shared_ptr<QUILPlane> plane(const char *callsign, const char *flightNumber)
{
    FeedRow row;
    row.adsHex = QStringLiteral("400A0B");
    row.planeReg = QStringLiteral("G-EUPT");
    row.planeFlightNo = QString::fromLatin1(callsign);
    row.planeActualFlightNo = QString::fromLatin1(flightNumber);
    return QUILPlane::create(row);
}

TEST_F(ScreenFactories, TheAlertListGetsTheAskingScreensCollaborators)
{
    // make answers a raw pointer; the unique_ptr takes it so the made screen is deleted when the
    // test ends.
    std::unique_ptr<platform::ViewController> made(router.make(request(Screen::Alerts)));
    // qobject_cast answers null when the made object is not an AlertTableView, and the ASSERT then
    // stops the test before the pointer is used.
    auto *list = qobject_cast<AlertTableView *>(made.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->context().push, &push);
}

TEST_F(ScreenFactories, TheCreatorIsStaticWithAnAircraftAndFreeTextWithout)
{
    std::unique_ptr<platform::ViewController> freeText(router.make(request(Screen::AlertCreator)));
    auto *creator = qobject_cast<AlertCreator *>(freeText.get());
    ASSERT_TRUE(creator);
    // With no plane on the request the creator is made for free text, so staticType is false.
    EXPECT_FALSE(creator->staticType());
    EXPECT_EQ(creator->context().push, &push);

    // The same screen kind again, now with a plane: the creator is static and its registration and
    // hex come from the feed row built by plane.
    KVScreenRouter::Request withPlane = request(Screen::AlertCreator);
    withPlane.plane = plane("BAW123", "BA123");
    std::unique_ptr<platform::ViewController> made(router.make(withPlane));
    creator = qobject_cast<AlertCreator *>(made.get());
    ASSERT_TRUE(creator);
    EXPECT_TRUE(creator->staticType());
    EXPECT_EQ(creator->reg(), "G-EUPT");
    EXPECT_EQ(creator->adshex(), "400A0B");
    // The flight the alert watches follows the labels setting: callsigns or flight numbers.
    EXPECT_EQ(creator->flightnumber(), kvSettingsManager::sharedInstance().DisplayType() == 2 ? "BAW123" : "BA123");
}

TEST_F(ScreenFactories, PlaneListAndOlderSearchGetTheMapScreenAndItsBounds)
{
    // The delegate is a plain view controller; only the bounds and the context are checked on the
    // made screens.
    platform::ViewController mapScreen;
    KVScreenRouter::Request r = request(Screen::PlaneList);
    r.delegate = &mapScreen;
    // Whatever the field order, the same value must come back unchanged from boundsArray on both
    // screen kinds.
    r.bounds = platform::GeoBounds{52, 50, 1, -1};
    std::unique_ptr<platform::ViewController> made(router.make(r));
    auto *grid = qobject_cast<QUILGridViewController *>(made.get());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->boundsArray(), r.bounds);
    EXPECT_EQ(grid->context().push, &push);

    // Only the screen kind changes, so the older search gets the very delegate, bounds and context
    // the plane list got.
    r.screen = Screen::OlderSearch;
    // reset deletes the plane list before taking the new screen.
    made.reset(router.make(r));
    auto *older = qobject_cast<searchTableView *>(made.get());
    ASSERT_TRUE(older);
    EXPECT_EQ(older->boundsArray(), r.bounds);
    EXPECT_EQ(older->context().push, &push);
}

TEST_F(ScreenFactories, TheOlderHistoryListIsMadeForTheAircraft)
{
    KVScreenRouter::Request withPlane = request(Screen::OlderHistory);
    withPlane.plane = plane("BAW123", "BA123");
    std::unique_ptr<platform::ViewController> made(router.make(withPlane));
    auto *list = qobject_cast<ArchiveRootViewController *>(made.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->adshex(), "400A0B");
    EXPECT_EQ(list->reg(), "G-EUPT");
    // With no plane the older history factory makes nothing, so make answers null and there is
    // nothing to delete.
    EXPECT_EQ(router.make(request(Screen::OlderHistory)), nullptr);
}

} // namespace

// The context is a copy of the shared one with this test's router put in, so the router check
// compares against a local address.
TEST(ScreenFactoriesDetail, AircraftDetailIsMadeForTheAircraftAndItsContext)
{
    KVScreenRouter router;
    registerScreenFactories(router);
    KVScreenContext context = KVScreenContext::shared();
    context.router = &router;

    FeedRow row;
    row.adsHex = QStringLiteral("4CA7B3");
    row.planeReg = QStringLiteral("EI-DCL");
    KVScreenRouter::Request request;
    request.screen = KVScreenRouter::Screen::PlaneDetail;
    request.context = &context;
    request.plane = QUILPlane::create(row);
    std::unique_ptr<platform::ViewController> made(router.make(request));
    auto *detail = dynamic_cast<KVPlaneDetailViewController *>(made.get());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->detailPlane(), request.plane);
    EXPECT_EQ(detail->context().router, &router);
    // The chart's engine check goes through the application delegate; none is running here.
    ASSERT_TRUE(detail->context().mapEngine);
    // The assert above guards this call: currentMapEngine is reached only once the context's
    // mapEngine is set.
    EXPECT_EQ(detail->context().currentMapEngine(), KVMapEngine::Unknown);

    // The same request without its plane: the detail factory then makes nothing and make answers
    // null.
    request.plane.reset();
    EXPECT_EQ(router.make(request), nullptr);
}
