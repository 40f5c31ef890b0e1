#include "app/KVScreenFactories.h"
#include "core/model/QUILPlane.h"
#include "detail/KVPlaneDetailViewController.h"
#include "ui/KVScreenContext.h"
#include "ui/KVScreenRouter.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenFactories, AircraftDetailIsMadeForTheAircraftAndItsContext)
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

    request.plane.reset();
    EXPECT_EQ(router.make(request), nullptr);
}

} // namespace
