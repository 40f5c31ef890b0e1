#pragma once

#include "core/detail/KVPlaneDetailTabSettings.h"
#include "core/model/QUILPlane.h"
#include "detail/KVPlaneDetailBaseViewController.h"
#include "detail/KVPlaneDetailViewController.h"
#include "detail/cells/KVDetailTableViewCell.h"
#include "detail/cells/KVDetailValueLabel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "tests/support/TestSupport.h"
#include "ui/KVScreenContext.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvane::test {

// The detail screen against the simulator on loopback. The photo, app API and web services each
// point at their own simulator (the same world: same seed, same frozen clock), so a request sent
// to the wrong service is not answered. `server` is the photo service's and gives the aircraft.
class DetailScreenHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The saved tab order and selection of another test do not carry over.
        platform::UserDefaults::standard().removeObjectForKey(KVPlaneDetailTabSettings::kOrderKey);
        platform::UserDefaults::standard().removeObjectForKey(KVPlaneDetailTabSettings::kSelectedKey);
        feedsim::ServerOptions options;
        options.seed = 7;
        options.aircraft = 1500;
        options.logToStderr = false;
        options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
        options.clock.frozenAt = 1765000000;
        server = std::make_unique<feedsim::FeedSimServer>(options);
        apiServer = std::make_unique<feedsim::FeedSimServer>(options);
        webServer = std::make_unique<feedsim::FeedSimServer>(options);
        const std::pair<platform::Service, feedsim::FeedSimServer *> services[] = {
            {platform::Service::Photo, server.get()},
            {platform::Service::AppApi, apiServer.get()},
            {platform::Service::Web, webServer.get()},
        };
        for (const auto &[service, sim] : services) {
            ASSERT_TRUE(sim->start()) << sim->errorString();
            ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(service, QString::fromStdString(sim->baseUrl())));
        }
        httplib::Client client("127.0.0.1", server->port());
        auto res = client.Get("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=0");
        ASSERT_TRUE(res);
        planes = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("planes").toObject();
        ASSERT_FALSE(planes.isEmpty());
    }

    void TearDown() override
    {
        delete screen;
        platform::ServiceAddresses::reset();
    }

    static FeedRow rowOf(const QString &hex, const QJsonArray &a)
    {
        FeedRow row;
        row.adsHex = hex;
        row.planeType = a[0].toString();
        row.planeRoute = a[1].toString();
        row.planeReg = a[2].toString();
        row.planeFlightNo = a[3].toString();
        row.lat = a[4].toDouble();
        row.lon = a[5].toDouble();
        row.altitude = a[6].toDouble();
        row.heading = a[7].toDouble();
        row.speed = a[8].toDouble();
        row.mtime = a[9].toDouble();
        row.squawk = a[10].toString();
        row.dataType = a[11].toInt();
        row.planeActualFlightNo = a[12].toString();
        return row;
    }

    // The first aircraft of the feed for which the test's condition holds on the simulator's
    // own replies (metadata and photo list).
    FeedRow findPlane(const std::function<bool(const QJsonObject &metadata, const QJsonArray &photos)> &fits)
    {
        httplib::Client client("127.0.0.1", server->port());
        for (auto it = planes.begin(); it != planes.end(); ++it) {
            const FeedRow row = rowOf(it.key(), it.value().toArray());
            auto meta = client.Get("/APPAPI/planeMetaDataV2.php?adshex=" + row.adsHex.toStdString());
            auto photos = client.Get("/queryphoneJSON.php?querytext="
                                     + QUrl::toPercentEncoding(row.planeReg).toStdString());
            if (!meta || !photos)
                continue;
            if (fits(QJsonDocument::fromJson(QByteArray::fromStdString(meta->body)).object(),
                     QJsonDocument::fromJson(QByteArray::fromStdString(photos->body)).array()))
                return row;
        }
        ADD_FAILURE() << "no aircraft fits";
        return {};
    }

    // Opens the detail screen for the row at the width and waits until the three requests have
    // answered.
    void open(const FeedRow &row, bool waitForDrawing = true, int width = 320)
    {
        for (feedsim::FeedSimServer *sim : simulators())
            sim->clearRecentRequests();
        plane = QUILPlane::create(row);
        screen = new KVPlaneDetailViewController(plane);
        useMapEngine(engine);
        QWidget *v = screen->view();
        v->resize(width, 900);
        v->show();
        const bool done = spinUntil(
            [&] {
                const auto &m = screen->model();
                return m.photoState() != KVPlaneDetailModel::PhotoState::Loading && metadataSettled()
                       && (!waitForDrawing || !m.planeTechnicalImage().isNull());
            },
            10000);
        ASSERT_TRUE(done) << "the requests did not all answer";
        QCoreApplication::processEvents();
    }

public:
    // The texts of a detail cell's value labels, in order.
    static QStringList texts(KVDetailTableViewCell *cell)
    {
        QStringList out;
        if (cell)
            for (auto *label : cell->valueLabels())
                out.append(label->text());
        return out;
    }

protected:
    // The visible map's engine as the screen and its tabs see it (before the view loads).
    void useMapEngine(KVMapEngine answer)
    {
        KVScreenContext context = screen->context();
        context.mapEngine = [answer] { return answer; };
        screen->setContext(context);
    }

    // The three simulators (a test may point a service elsewhere).
    std::vector<feedsim::FeedSimServer *> simulators() const
    {
        return {server.get(), apiServer.get(), webServer.get()};
    }

    bool metadataSettled() const
    {
        for (const feedsim::FeedSimServer *sim : simulators())
            for (const auto &r : sim->recentRequests())
                if (r.target.rfind("/APPAPI/planeMetaDataV2.php", 0) == 0 && r.status != 0)
                    return screen->model().metadata().has_value() || screen->model().metadataFailed()
                           || r.status != 200;
        return false;
    }

    platform::TableView *tableOf(int builtIndex)
    {
        auto *tab = screen->allControllers().value(builtIndex).data();
        if (!tab)
            return nullptr;
        return tab->view()->findChild<platform::TableView *>();
    }

    template <typename Cell> Cell *cellOf(int builtIndex, int row)
    {
        platform::TableView *table = tableOf(builtIndex);
        return table ? dynamic_cast<Cell *>(table->cellForRowAtIndexPath(platform::IndexPath{0, row})) : nullptr;
    }

    // Shows the tab (by its built index) and saves the screen as an artifact.
    void screenshot(int builtIndex, const QString &name)
    {
        auto *tabs = screen->tabBarController();
        const auto controllers = tabs->viewControllers();
        for (int i = 0; i < controllers.size(); ++i)
            if (!controllers[i]->childViewControllers().isEmpty()
                && controllers[i]->childViewControllers().first() == screen->allControllers().value(builtIndex))
                tabs->setSelectedIndex(i);
        QCoreApplication::processEvents();
        screen->view()->resize(320, 640);
        QCoreApplication::processEvents();
        const QString path = QDir(artifactsDir()).filePath(name);
        EXPECT_TRUE(screen->view()->grab().save(path)) << path.toStdString();
        screen->view()->resize(320, 900);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<feedsim::FeedSimServer> server;    // photo service
    std::unique_ptr<feedsim::FeedSimServer> apiServer; // app API service (metadata)
    std::unique_ptr<feedsim::FeedSimServer> webServer; // web service (technical drawing)
    QJsonObject planes;
    std::shared_ptr<QUILPlane> plane;
    KVPlaneDetailViewController *screen = nullptr;
    // The engine the screens of open() are told of; the platform map unless a test says.
    KVMapEngine engine = KVMapEngine::AppleMap;
};

} // namespace korvane::test
