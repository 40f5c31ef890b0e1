// The photo viewer, offscreen at scale 2, with the photos of the in-process simulator.
//
// - BM_PhotoViewerPageTurn: a viewer of seven 1,024 x 768 photos at 320 x 480 whose photos are
//   already decoded in the image loader's memory cache. One page turn is the end of the page
//   settling (the viewer works out the page, takes the new neighbour from the cache, lets the
//   far page's photo go and sets its title), the events that follow it run as the event loop
//   runs them (the deletions asked for with deleteLater() among them) and the next frame of the
//   viewer drawn. Pages go back and forth over the whole list. Reported: the resident memory at
//   the start and at the end. Target: under 4 ms of main-thread work, memory flat.
//
// - BM_GalleryOfHugePhotos: a grid of 40 thumbnails at 390 points wide whose every photo is a
//   4,000 x 4,000 PNG (the simulator's "huge" switch), then the viewer paged through 40 such
//   full-size photos. The main thread keeps drawing the grid (or the viewer) while the photos
//   arrive and decode. Reported: the longest main-thread step (events handled and a frame
//   drawn) once photos are arriving, the longest of the first frames before any has (showing
//   40 cells and sending 40 requests, the same whatever the photos), the resident memory at
//   the end and the highest seen while loading. Each step's length is given as wall time and
//   as the main thread's processor time (the wall time also counts waiting for a core). Targets: no step over 16 ms once photos
//   arrive, under 500 MB resident.
//
//   build/bench/bench_photos
#include "detail/tabs/photos/KVGalleryImageViewCell.h"
#include "detail/tabs/photos/KVImageScrollView.h"
#include "detail/tabs/photos/KVPlaneImageViewController.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "tools/feedsim/src/FeedSimServer.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

// The process's resident memory in megabytes.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Full-size (or thumbnail) photo addresses of the simulated world.
QStringList simulatorPhotos(feedsim::FeedSimServer &server, int count, const char *key = "URL")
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
                out.append(entry.toObject().value(QLatin1String(key)).toString());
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
    state.counters["start_resident_mb"] = residentMb();
    for (auto _ : state) {
        if (page + step < 0 || page + step >= photos.size())
            step = -step;
        page += step;
        pager->setContentOffset(QPointF(double(pager->width()) * page, 0));
        viewer->scrollViewDidEndDecelerating(pager);
        // Control back in the event loop: what the turn posted runs, and the objects it let go
        // with deleteLater() are deleted (processEvents() alone leaves those to a loop).
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            QPainter painter(&frame);
            view->render(&painter);
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["resident_mb"] = residentMb();
    if (viewer->currentIndex() != page)
        state.SkipWithError("the viewer is not on the page turned to");
    navigation.reset();
    platform::ScrollView::setAnimationsEnabled(true);
}
BENCHMARK(BM_PhotoViewerPageTurn)->Unit(benchmark::kMillisecond);

void BM_GalleryOfHugePhotos(benchmark::State &state)
{
    feedsim::ServerOptions options;
    options.aircraft = 2000;
    options.logToStderr = false;
    options.clock.mode = feedsim::ClockSettings::Mode::Frozen;
    options.clock.frozenAt = 1765000000;
    feedsim::FeedSimServer server(options);
    if (!server.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    feedsim::FaultSpec huge;
    huge.huge = true;
    server.setFault(feedsim::Endpoint::Photo, huge);
    constexpr int kPhotos = 40;
    const QStringList thumbnails = simulatorPhotos(server, kPhotos, "THUMBNAILPATH");
    const QStringList photos = simulatorPhotos(server, kPhotos, "URL");
    if (thumbnails.size() < kPhotos || photos.size() < kPhotos) {
        state.SkipWithError("too few photos");
        return;
    }
    // The simulator draws each huge photo once (64 MB for a moment); that happens here, before
    // anything is measured, so that only the application's memory is seen.
    {
        httplib::Client client("127.0.0.1", server.port());
        for (const QString &address : thumbnails + photos) {
            const QUrl url(address);
            client.Get((url.path() + "?" + url.query(QUrl::FullyEncoded)).toStdString());
        }
    }
    platform::ImageLoader::shared().clearCache();

    double longestStepMs = 0, firstFramesMs = 0, peakMb = 0;
    // Main-thread processor time: on a busy machine the wall time of a step also counts the
    // time the thread waited for a core.
    auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    double longestCpuMs = 0;
    auto step = [&] (QWidget *shown, QImage &frame) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        {
            QPainter painter(&frame);
            shown->render(&painter);
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        // Steps before the first photo is held are the window's first frames and the requests
        // going out, whatever the photos are; they are reported apart.
        if (platform::ImageLoader::shared().heldBytes() == 0) {
            firstFramesMs = std::max(firstFramesMs, ms);
        } else {
            longestStepMs = std::max(longestStepMs, ms);
            longestCpuMs = std::max(longestCpuMs, threadCpuMs() - cpuStart);
        }
        peakMb = std::max(peakMb, residentMb());
    };

    for (auto _ : state) {
        const double startMb = residentMb();
        peakMb = startMb;
        longestStepMs = 0;
        // The grid: two columns of 145-point cells, as the Photos tab lays them out.
        QWidget grid;
        grid.resize(390, 844);
        QList<KVGalleryImageViewCell *> cells;
        for (int i = 0; i < kPhotos; ++i) {
            auto *cell = new KVGalleryImageViewCell(QRect(10 + (i % 2) * 155, 10 + (i / 2) * 155, 145, 145), &grid);
            cell->imageView()->setImageWithURL(QUrl(thumbnails[i]));
            cells.append(cell);
        }
        grid.show();
        QImage frame(grid.size(), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer waited;
        waited.start();
        auto arrived = [&] {
            for (auto *cell : cells)
                if (cell->imageView()->image().isNull() && !cell->imageView()->hasLoadFailed())
                    return false;
            return true;
        };
        while (!arrived() && waited.elapsed() < 120000)
            step(&grid, frame);
        int shown = 0;
        for (auto *cell : cells)
            shown += cell->imageView()->image().isNull() ? 0 : 1;
        state.counters["grid_photos_shown"] = shown;
        state.counters["grid_longest_step_ms"] = longestStepMs;
        state.counters["grid_first_frames_ms"] = firstFramesMs;
        state.counters["grid_longest_step_cpu_ms"] = longestCpuMs;
        const double gridPeak = peakMb;

        // The viewer paged through every full-size photo, each page given time to arrive.
        platform::ScrollView::setAnimationsEnabled(false);
        auto *viewer = new KVPlaneImageViewController(photos, 0);
        auto navigation = std::make_unique<platform::NavigationController>(viewer);
        QWidget *view = navigation->view();
        view->resize(390, 844);
        view->show();
        navigation->viewWillAppear(false);
        navigation->viewDidAppear(false);
        QImage viewerFrame(view->size(), QImage::Format_ARGB32_Premultiplied);
        platform::ScrollView *pager = viewer->scrollView();
        longestStepMs = 0;
        longestCpuMs = 0;
        for (int page = 0; page < kPhotos; ++page) {
            pager->setContentOffset(QPointF(double(pager->width()) * page, 0));
            viewer->scrollViewDidEndDecelerating(pager);
            QElapsedTimer pageWait;
            pageWait.start();
            platform::ImageView *image = viewer->page(page)->imageView();
            while ((image->image().isNull() || image->isLoading()) && !image->hasLoadFailed()
                   && pageWait.elapsed() < 20000)
                step(view, viewerFrame);
        }
        state.counters["viewer_longest_step_ms"] = longestStepMs;
        state.counters["viewer_longest_step_cpu_ms"] = longestCpuMs;
        state.counters["peak_resident_mb"] = std::max(gridPeak, peakMb);
        state.counters["resident_mb"] = residentMb();
        state.counters["start_resident_mb"] = startMb;
        state.counters["loader_held_mb"] = platform::ImageLoader::shared().heldBytes() / 1048576.0;
        state.counters["loader_cached_mb"] = platform::ImageLoader::shared().cachedBytes() / 1048576.0;
        navigation.reset();
        platform::ScrollView::setAnimationsEnabled(true);
    }
}
BENCHMARK(BM_GalleryOfHugePhotos)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
