// The photo viewer, offscreen at scale 2, with the photos of the in-process simulator.
//
// - BM_PhotoViewerPageTurn: a viewer of seven 1,024 x 768 photos at 320 x 480 whose photos are
//   already decoded in the image loader's memory cache. One page turn is the end of the page
//   settling (the viewer works out the page, takes the new neighbour from the cache, lets the
//   far page's photo go and sets its title) and the next frame of the viewer drawn. Pages go
//   back and forth over the whole list. Target: under 4 ms of main-thread work.
//
//   build/bench/bench_photos
#include "detail/tabs/photos/KVImageScrollView.h"
#include "detail/tabs/photos/KVPlaneImageViewController.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

// Seven full-size photo addresses of the simulated world.
QStringList simulatorPhotos(feedsim::FeedSimServer &server, int count)
{
    httplib::Client client("127.0.0.1", server.port());
    auto feed = client.Get("/APPAPI/planeUpdateFAA.php?routetype=IATA&FAA=1&ts=0");
    QStringList out;
    if (!feed)
        return out;
    const QJsonObject planes =
        QJsonDocument::fromJson(QByteArray::fromStdString(feed->body)).object().value("planes").toObject();
    for (auto it = planes.begin(); it != planes.end() && out.size() < count; ++it) {
        const QString reg = it.value().toArray().at(2).toString();
        auto list = client.Get("/queryphoneJSON.php?querytext=" + QUrl::toPercentEncoding(reg).toStdString());
        if (!list)
            continue;
        for (const QJsonValue &entry : QJsonDocument::fromJson(QByteArray::fromStdString(list->body)).array())
            if (out.size() < count)
                out.append(entry.toObject().value("URL").toString());
    }
    return out;
}

void BM_PhotoViewerPageTurn(benchmark::State &state)
{
    feedsim::ServerOptions options;
    options.aircraft = 300;
    options.logToStderr = false;
    options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
    options.clock.frozenAt = 1765000000;
    feedsim::FeedSimServer server(options);
    if (!server.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    const QStringList photos = simulatorPhotos(server, 7);
    if (photos.size() < 7) {
        state.SkipWithError("too few photos");
        return;
    }
    // Every photo decoded in the loader's cache.
    int decoded = 0;
    QObject waiter;
    for (const QString &address : photos)
        platform::ImageLoader::shared().load(QUrl(address), &waiter, [&decoded](const QImage &image) {
            decoded += image.isNull() ? 0 : 1;
        });
    while (decoded < photos.size()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }

    platform::ScrollView::setAnimationsEnabled(false);
    auto *viewer = new KVPlaneImageViewController(photos, 0);
    auto navigation = std::make_unique<platform::NavigationController>(viewer);
    QWidget *view = navigation->view();
    view->resize(320, 480);
    view->show();
    navigation->viewWillAppear(false);
    navigation->viewDidAppear(false);
    QCoreApplication::processEvents();

    QImage frame(QSize(320, 480) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    platform::ScrollView *pager = viewer->scrollView();
    int page = 0, step = 1;
    for (auto _ : state) {
        if (page + step < 0 || page + step >= photos.size())
            step = -step;
        page += step;
        pager->setContentOffset(QPointF(double(pager->width()) * page, 0));
        viewer->scrollViewDidEndDecelerating(pager);
        {
            QPainter painter(&frame);
            view->render(&painter);
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
    if (viewer->currentIndex() != page)
        state.SkipWithError("the viewer is not on the page turned to");
    navigation.reset();
    platform::ScrollView::setAnimationsEnabled(true);
}
BENCHMARK(BM_PhotoViewerPageTurn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
