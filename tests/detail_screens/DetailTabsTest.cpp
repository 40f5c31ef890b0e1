#include "tests/detail_screens/DetailScreenHarness.h"

#include "detail/cells/KVDetailValueLabel.h"
#include "detail/cells/KVPlaneOverviewDesignatorViewCell.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftViewController.h"
#include "detail/tabs/airline/KVPlaneAirlineViewController.h"
#include "detail/tabs/departures/KVPlaneDepartureViewController.h"
#include "detail/tabs/overview/KVPlaneOverviewViewController.h"

using namespace korvane::test;

namespace {

enum Built { OverviewTab = 0, AircraftTab = 1, DeparturesTab = 4, AirlineTab = 5 };

class DetailTabsTest : public DetailScreenHarness
{
protected:
    void saveAll(const QString &prefix)
    {
        screenshot(OverviewTab, prefix + "-overview.png");
        screenshot(AircraftTab, prefix + "-aircraft.png");
        screenshot(DeparturesTab, prefix + "-departures.png");
        screenshot(AirlineTab, prefix + "-airline.png");
        screenshot(2, prefix + "-flight.png");
    }
};

TEST_F(DetailTabsTest, FullMetadataFillsEveryTab)
{
    QJsonObject meta;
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
    EXPECT_EQ(schedule.value(0), dep.left(2) + ":" + dep.mid(2));
    const QStringList terminals =
        texts(cellOf<KVDetailTableViewCell>(DeparturesTab, KVPlaneDepartureViewController::Terminal));
    EXPECT_EQ(terminals.value(0), record[82].toString().isEmpty() ? "N/A" : record[82].toString());

    // Airline: the country of the registration prefix.
    const QStringList country = texts(cellOf<KVDetailTableViewCell>(AirlineTab, KVPlaneAirlineViewController::Country));
    EXPECT_NE(country.value(0), "Unknown");
    EXPECT_EQ(country.value(0), screen->model().airlineCountry());

    saveAll("detail-full");
}

TEST_F(DetailTabsTest, SparseDataShowsNotAvailableAndTheNoPhotoBanner)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &photos) {
        return !m.value("route").isArray() && photos.isEmpty();
    });
    open(row, false);
    auto *image = cellOf<KVPlaneOverviewImageViewCell>(OverviewTab, KVPlaneOverviewViewController::Image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->state(), KVPlaneOverviewImageViewCell::State::NoPhoto);
    auto *table = tableOf(OverviewTab);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, KVPlaneOverviewViewController::Designator}).height(), 0);
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(OverviewTab, KVPlaneOverviewViewController::Status)),
              QStringList{"N/A"});
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(DeparturesTab, KVPlaneDepartureViewController::Terminal)),
              (QStringList{"N/A", "N/A"}));
    saveAll("detail-sparse");
}

TEST_F(DetailTabsTest, EmptyMetadataReplyLeavesTheRowsAtNotAvailable)
{
    const FeedRow row = findPlane([](const QJsonObject &m, const QJsonArray &) { return m.value("route").isArray(); });
    feedsim::FaultSpec empty;
    empty.empty = true;
    server->setFault(feedsim::Endpoint::Metadata, empty);
    open(row, false);
    ASSERT_TRUE(screen->model().metadata().has_value());
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(AircraftTab, KVPlaneAircraftViewController::Registered)),
              (QStringList{"N/A", "N/A"}));
    EXPECT_EQ(texts(cellOf<KVDetailTableViewCell>(AirlineTab, KVPlaneAirlineViewController::Country)).value(0), "Unknown");
}

TEST_F(DetailTabsTest, RouteAndDesignatorCellsFollowTheirLists)
{
    KVPlaneOverviewRouteViewCell route;
    route.setData({QStringList{"A", "B", "C", "D", "E"}});
    EXPECT_EQ(route.visibleStops(), (QStringList{"B", "C", "D"}));
    route.setData({QStringList{"A", "E"}});
    EXPECT_TRUE(route.visibleStops().isEmpty()); // a shorter route hides the old stops
    route.setData({QStringList{"A"}});
    EXPECT_EQ(route.fromText(), "Unknown");
    EXPECT_EQ(route.toText(), "Unknown");
    for (const auto &[n, h] : std::vector<std::pair<int, qreal>>{{0, 46}, {2, 46}, {3, 62}, {11, 190}, {12, 206}}) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list.append(QString::number(i));
        EXPECT_EQ(KVPlaneOverviewRouteViewCell::heightWithData(list), h) << n;
    }
    EXPECT_EQ(KVPlaneOverviewRouteViewCell::heightWithData(std::nullopt), 46);

    KVPlaneOverviewDesignatorViewCell designators;
    designators.setData({QStringList{"1", "2", "3", "4", "5"}});
    designators.setData({QStringList{"a", "b", "c"}});
    EXPECT_EQ(designators.visibleLines(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(KVPlaneOverviewDesignatorViewCell::heightWithData({}), 0);
    EXPECT_EQ(KVPlaneOverviewDesignatorViewCell::heightWithData({"x"}), 44);
    EXPECT_EQ(KVPlaneOverviewDesignatorViewCell::heightWithData(QStringList(15, "x")), 268);
}

} // namespace
