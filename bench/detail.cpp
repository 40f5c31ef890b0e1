// The aircraft detail screen, offscreen at scale 2, against the in-process simulator.
//
// - BM_DetailOpenUntilFirstTabDrawn: with the reference database warm, a new detail screen for
//   an aircraft of the simulated world is made, derives its texts, starts its three requests,
//   builds its eight tabs and draws the selected (Overview) tab once. Target: under 30 ms.
// - BM_PhotoReplyToDisplay2000x1500: a 2,000 x 1,500 JPEG photo loaded by the image loader into
//   the Overview photo cell and drawn; only the main thread's CPU time from the request to the
//   drawn cell is counted (the decode runs on the thread pool). Target: under 4 ms.
//
// - BM_SingleTableLiveRefresh: the single-table detail design open on an aircraft of the live
//   store, shown and drawn once, reference lookups and drawing cached; one feed update: the
//   notification, the store check, the table's texts rebuilt and reloaded and the screen drawn.
//   Main-thread CPU time. Target: under 2 ms.
//
//   build/bench/bench_detail
#include "core/lookup/KVFlightDataManager.h"
#include "core/model/QUILPlane.h"
#include "detail/KVPlaneDetailViewController.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/v2/planeDetailViewControllerV2.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/graphics/ImageLoader.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <ctime>
#include <thread>

namespace {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

feedsim::FeedSimServer &simulator()
{
    static feedsim::FeedSimServer *server = [] {
        feedsim::ServerOptions options;
        options.aircraft = 500;
        options.logToStderr = false;
        options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
        options.clock.frozenAt = 1765000000;
        auto *s = new feedsim::FeedSimServer(options);
        s->start();
        platform::ServiceAddresses::setBaseUrl(platform::Service::Photo, QString::fromStdString(s->baseUrl()));
        return s;
    }();
    return *server;
}

FeedRow benchRow()
{
    FeedRow row;
    row.adsHex = QStringLiteral("4CA7B3");
    row.planeType = QStringLiteral("A320");
    row.planeRoute = QStringLiteral("LHR-JFK");
    row.planeReg = QStringLiteral("G-EUUA");
    row.planeFlightNo = QStringLiteral("BAW12");
    row.planeActualFlightNo = QStringLiteral("BA12");
    row.speed = 450;
    row.altitude = 36000;
    row.heading = 270;
    row.mtime = 1765000000;
    return row;
}

void BM_DetailOpenUntilFirstTabDrawn(benchmark::State &state)
{
    simulator();
    const FeedRow row = benchRow();
    // Warm the reference database: the lookups the screen makes are answered from its cache.
    {
        auto warm = std::make_unique<KVPlaneDetailViewController>(QUILPlane::create(row));
        warm->view()->resize(390, 844);
        QCoreApplication::processEvents();
    }
    QImage image(QSize(390, 844) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        auto plane = QUILPlane::create(row);
        auto *screen = new KVPlaneDetailViewController(plane);
        QWidget *view = screen->view();
        view->resize(390, 844);
        view->show();
        {
            QPainter painter(&image);
            view->render(&painter);
        }
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DetailOpenUntilFirstTabDrawn)->Unit(benchmark::kMillisecond);

// Serves one 2,000 x 1,500 JPEG on loopback.
struct PhotoServer
{
    PhotoServer()
    {
        QImage photo(2000, 1500, QImage::Format_RGB32);
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 0, 1500);
        sky.setColorAt(0, QColor(90, 140, 210));
        sky.setColorAt(1, QColor(220, 230, 245));
        p.fillRect(photo.rect(), sky);
        p.setBrush(Qt::white);
        p.drawRoundedRect(400, 650, 1200, 160, 80, 80);
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 85);
        body = bytes.toStdString();
        server.Get("/photo.jpg", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(body, "image/jpeg");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~PhotoServer()
    {
        server.stop();
        thread.join();
    }
    std::string body;
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

void BM_PhotoReplyToDisplay2000x1500(benchmark::State &state)
{
    PhotoServer photos;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/photo.jpg").arg(photos.port));
    KVPlaneOverviewImageViewCell cell(QRect(0, 0, 390, 0));
    cell.resize(390, 140);
    cell.show();
    QImage image(QSize(390, 140) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        platform::ImageLoader::shared().clearCache();
        cell.showNoImage();
        const double start = threadCpuSeconds();
        cell.setImageURL(url);
        while (cell.image().isNull()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Waiting for the network and the pool costs the main thread no CPU time.
            QThread::usleep(200);
        }
        {
            QPainter painter(&image);
            cell.render(&painter);
        }
        state.SetIterationTime(threadCpuSeconds() - start);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PhotoReplyToDisplay2000x1500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SingleTableLiveRefresh(benchmark::State &state)
{
    feedsim::FeedSimServer &sim = simulator();
    for (auto service : {platform::Service::AppApi, platform::Service::Web})
        platform::ServiceAddresses::setBaseUrl(service, QString::fromStdString(sim.baseUrl()));
    kvSettingsManager::sharedInstance().setICAOType(1);
    kvLiveDataManager feed;
    feed.updateLiveDataFromServer();
    QElapsedTimer waited;
    waited.start();
    while (feed.getPlaneArray().isEmpty() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::shared_ptr<QUILPlane> plane;
    for (const auto &candidate : feed.getPlaneArray())
        if (candidate->planeRoute().contains('-') && candidate->planeFlightNo().size() >= 5)
            plane = candidate;
    if (!plane) {
        state.SkipWithError("no airline flight in the simulated world");
        return;
    }
    auto *screen = new planeDetailViewControllerV2;
    KVScreenContext context = screen->context();
    context.feed = &feed;
    screen->setContext(context);
    screen->setDetailPlane(plane);
    platform::NavigationController navigation(screen);
    QWidget *view = navigation.view();
    view->resize(390, 844);
    view->show();
    navigation.viewWillAppear(false);
    navigation.viewDidAppear(false);
    // Both replies handled, the drawing loaded: the caches are warm.
    waited.restart();
    while ((screen->pendingRequests() > 0 || waited.elapsed() < 500) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QImage image(QSize(390, 844) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const int before = screen->tableReloads();
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        platform::NotificationCenter::defaultCenter().post(kvLiveDataManager::kJsonUpdatedNotification);
        QCoreApplication::processEvents();
        if (state.range(0) == 1) {
            QPainter painter(&image);
            view->render(&painter);
        } else if (state.range(0) == 2) {
            QPainter painter(&image);
            screen->detailTableView()->render(&painter);
        }
        state.SetIterationTime(threadCpuSeconds() - start);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (screen->tableReloads() - before < int(state.iterations()))
        state.SkipWithError("the table did not follow every update");
    navigation.viewWillDisappear(false);
    navigation.viewDidDisappear(false);
}
BENCHMARK(BM_SingleTableLiveRefresh)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
