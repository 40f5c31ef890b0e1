#pragma once

// Shared by the plane list and older search tests: a feed of its own holding a few aircraft at
// known places, and the map screen that opens the screens.
#include "core/feed/FeedReply.h"
#include "core/feed/kvLiveDataManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/screens_search/SearchTestSupport.h"

#include <QDir>

namespace searchtest {

inline FeedRow planeRow(const char *hex, const char *reg, const char *callsign, const char *flightNo, double lat,
                        double lon, double altitude = 30000, double speed = 400)
{
    FeedRow row;
    row.adsHex = QString::fromLatin1(hex);
    row.planeReg = QString::fromLatin1(reg);
    row.planeFlightNo = QString::fromLatin1(callsign);
    row.planeActualFlightNo = QString::fromLatin1(flightNo);
    row.planeType = QStringLiteral("A320");
    row.planeRoute = QStringLiteral("LHR-JFK");
    row.squawk = QStringLiteral("7000");
    row.lat = lat;
    row.lon = lon;
    row.altitude = altitude;
    row.speed = speed;
    row.heading = 90;
    row.mtime = 1700000000;
    return row;
}

class PlaneListWorld : public ::testing::Test {
protected:
    // Inside 50..52 N, 1 W..1 E: G-CCCC, G-AAAA, G-BBBB; outside: EI-DDD, N1EEE; across the
    // 180 degree meridian: ZK-FFF (179.5 E) and N2GGG (179.5 W).
    void SetUp() override
    {
        platform::TableView::setAnimationsEnabled(false);
        rows = {planeRow("400003", "G-CCCC", "BAW3", "BA3", 51.0, 0.5, 35000, 450),
                planeRow("400001", "G-AAAA", "BAW1", "BA1", 50.0, -1.0, 12000, 300),
                planeRow("400002", "G-BBBB", "EZY22", "U2022", 52.0, 1.0, 35000, 200),
                planeRow("4CA004", "EI-DDD", "RYR4", "FR4", 53.4, -6.2, 20000, 380),
                planeRow("A00005", "N1EEE", "AAL5", "AA5", 40.6, -73.8, 5000, 250),
                planeRow("C80006", "ZK-FFF", "ANZ6", "NZ6", -10.0, 179.5, 39000, 480),
                planeRow("A00007", "N2GGG", "UAL7", "UA7", -10.0, -179.5, 37000, 470)};
        setRows(rows);
        map = new FakeMapScreen;
        map->view()->resize(480, 400);
        map->view()->show();
    }
    void TearDown() override
    {
        delete map;
        feed.reset();
    }

    // The store holds exactly these aircraft once the merge has run.
    void setRows(const std::vector<FeedRow> &list)
    {
        auto reply = std::make_shared<FeedReply>();
        reply->rows = list;
        reply->serial = FeedReply::nextSerial();
        feed->setMainDictionary(reply);
        feed->parseLiveData(false, true);
        ASSERT_TRUE(spinUntil([&] {
            return feed->planeCount() == qsizetype(list.size())
                   && (list.empty() || feed->getPlaneObject(list.back().adsHex) != nullptr);
        }));
    }

    KVScreenContext contextWithFeed() const
    {
        KVScreenContext ctx = KVScreenContext::shared();
        ctx.feed = feed.get();
        return ctx;
    }

    // Shows a screen as the map shows its screens: in a navigation controller, modally.
    platform::NavigationController *present(platform::ViewController *screen)
    {
        auto *navigation = new platform::NavigationController(screen);
        map->presentViewController(navigation, false);
        EXPECT_TRUE(spinUntil([&] { return screen->isViewLoaded(); }));
        navigation->view()->window()->resize(480, 400);
        QCoreApplication::processEvents();
        return navigation;
    }

    static void save(QWidget *widget, const QString &name)
    {
        const QImage shot = widget->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(name)));
    }

    static QStringList regs(const std::vector<std::shared_ptr<QUILPlane>> &planes)
    {
        QStringList out;
        for (const auto &p : planes)
            out << p->planeReg();
        return out;
    }

    std::vector<FeedRow> rows;
    std::unique_ptr<kvLiveDataManager> feed = std::make_unique<kvLiveDataManager>();
    FakeMapScreen *map = nullptr;
    const platform::GeoBounds box{52, 50, 1, -1};
};

} // namespace searchtest
