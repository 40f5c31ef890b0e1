// The application against the simulator with a busy world, driven the way a user drives it:
// drags across the map and wheel zooms in and out, for a minute by default. A watchdog thread
// posts a stamped event to the main thread every 5 ms; the delay until the main thread runs it
// is how long the main thread was unavailable. At the end it prints the longest stall, the
// percentiles, the stalls over 50 ms, the aircraft in the store and on the map, and the resident
// memory. It also records when the map is painted: the intervals between painted frames while
// the scripted user drags the map.
//
// Run: build/bench/bench_app_run [--seconds 60] [--aircraft 15000] [--seed 1] [--engine 0|1]
//                                [--grab FILE.png] [--stalls]
// (--engine picks the map engine, the setting MapImplementationType: 0 the platform map, 1 the
// second engine; --grab saves the window as it is at the end; --stalls lists every stall over
// 16 ms with its time on the monotonic clock, to line up with a profile taken by
// `perf record -k CLOCK_MONOTONIC -t PID`)
// (offscreen unless a display is set; with a display the window is shown while it runs)
#include "app/AppDelegate.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/map/GMapView.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapView.h"
#include "platform/ui/Window.h"

#include "tools/feedsim/src/FeedSimServer.h"

#include "bench/MainThreadWatchdog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Stalls over this are listed with --stalls: when the stamped event was posted (seconds on the
// monotonic clock, as `perf record -k CLOCK_MONOTONIC` stamps its samples) and how long it waited.
constexpr double kLoggedStallMs = 16.0;

// A scripted user, one event per frame at 60 frames a second, in cycles of three seconds: a drag
// of 40 frames in a new direction, a wheel step in or out (in for a while, then out, so the view
// sweeps from continents to airports), then the map held still for the rest of the cycle, which
// is when the map fills with aircraft.
class Driver
{
public:
    explicit Driver(platform::MapCanvas *canvas) : m_canvas(canvas) {}

    void step()
    {
        if (!m_canvas)
            return;
        const QPointF centre(m_canvas->width() / 2.0, m_canvas->height() / 2.0);
        const int cycle = m_frame / kCycleFrames;
        const int phase = m_frame % kCycleFrames;
        if (phase < 40) {
            const double angle = double(cycle) * 2.399963; // the golden angle: a new direction each time
            const QPointF delta(std::cos(angle) * 6.0, std::sin(angle) * 6.0);
            const QPointF at = centre + delta * (phase - 20);
            if (phase == 0)
                send(QEvent::MouseButtonPress, at, Qt::LeftButton);
            else if (phase == 39)
                send(QEvent::MouseButtonRelease, at, Qt::NoButton);
            else
                send(QEvent::MouseMove, at, Qt::LeftButton);
        } else if (phase == 50) {
            const bool in = (cycle / 6) % 2 == 0;
            QWheelEvent wheel(centre, m_canvas->mapToGlobal(centre), QPoint(), QPoint(0, in ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_canvas, &wheel);
        }
        ++m_frame;
    }

    // True while the current cycle's drag is under way.
    bool panning() const { return m_frame % kCycleFrames < 40; }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, m_canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_canvas, &event);
    }

    static constexpr int kCycleFrames = 180;
    platform::MapCanvas *m_canvas;
    int m_frame = 0;
};

// Records the interval between consecutive paints of the map canvas while the user drags.
class FrameClock : public QObject
{
public:
    FrameClock(platform::MapCanvas *canvas, const Driver &driver) : m_driver(driver)
    {
        if (canvas)
            canvas->installEventFilter(this);
    }
    const std::vector<double> &intervals() const { return m_intervals; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto now = Clock::now();
        if (m_driver.panning() && m_hasLast)
            m_intervals.push_back(std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        m_hasLast = m_driver.panning();
        return false;
    }

private:
    const Driver &m_driver;
    std::vector<double> m_intervals;
    Clock::time_point m_last;
    bool m_hasLast = false;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("KORVANE_DATA_DIR", data.filePath(QStringLiteral("data")).toUtf8());
    qputenv("KORVANE_CACHE_DIR", data.filePath(QStringLiteral("cache")).toUtf8());

    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const int seconds = platform::optionValue(arguments, QStringLiteral("--seconds")).value_or(QString()).toInt();
    const int aircraft = platform::optionValue(arguments, QStringLiteral("--aircraft")).value_or(QString()).toInt();
    const int seed = platform::optionValue(arguments, QStringLiteral("--seed")).value_or(QString()).toInt();
    const int engine = platform::optionValue(arguments, QStringLiteral("--engine")).value_or(QString()).toInt();

    feedsim::ServerOptions options;
    options.aircraft = aircraft > 0 ? aircraft : 15000;
    options.seed = seed > 0 ? unsigned(seed) : 1;
    options.logToStderr = false;
    feedsim::FeedSimServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "simulator: %s\n", server.errorString().c_str());
        return 1;
    }
    platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi, QString::fromStdString(server.baseUrl()));

    kvSettingsManager::sharedInstance().setMapImplementationType(engine);
    AppDelegate delegate;
    if (!delegate.didFinishLaunchingWithOptions())
        return 1;
    platform::AppLifecycle::sharedInstance().becomeActive();

    // Wait for the first whole-world reply before the minute starts.
    QElapsedTimer waited;
    waited.start();
    while (!kvLiveDataManager::sharedInstance().hasLoadedData() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("first reply merged after %lld ms: %lld aircraft in the store\n",
                static_cast<long long>(waited.elapsed()),
                static_cast<long long>(kvLiveDataManager::sharedInstance().planeCount()));

    platform::MapView *mapView = delegate.window() ? delegate.window()->findChild<platform::MapView *>() : nullptr;
    platform::GMapView *gMapView =
        delegate.window() ? delegate.window()->findChild<platform::GMapView *>() : nullptr;
    platform::MapCanvas *canvas = mapView ? mapView->canvas() : (gMapView ? gMapView->canvas() : nullptr);
    if (!canvas)
        std::printf("no map view in the window: measuring an idle main thread\n");
    std::printf("measuring from %.3f s on the monotonic clock, process %lld\n",
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count(),
                static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);
    std::printf("map engine: %s\n", gMapView ? "second engine (GMapView)" : "platform map (MapView)");
    Driver driver(canvas);
    FrameClock frameClock(canvas, driver);
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, &app, [&driver] { driver.step(); });
    frames.start(16);

    MainThreadWatchdog watchdog(&app);
    watchdog.start();
    size_t mostShown = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        if (mapView)
            mostShown = std::max(mostShown, mapView->annotations().size());
        else if (gMapView)
            mostShown = std::max(mostShown, gMapView->markers().size());
    });
    sampler.start(1000);
    QTimer::singleShot((seconds > 0 ? seconds : 60) * 1000, &app, &QCoreApplication::quit);
    app.exec();
    watchdog.stop();
    frames.stop();
    if (const auto grab = platform::optionValue(arguments, QStringLiteral("--grab")); grab && delegate.window())
        delegate.window()->grab().save(*grab);

    const std::vector<MainThreadWatchdog::Sample> samples = watchdog.samples();
    std::vector<double> delays;
    delays.reserve(samples.size());
    for (const MainThreadWatchdog::Sample &s : samples)
        delays.push_back(s.ms);
    const double longest = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    const auto over50 = std::count_if(delays.begin(), delays.end(), [](double d) { return d > 50; });
    std::printf("main thread: %zu samples, median %.2f ms, p99 %.2f ms, p99.9 %.2f ms, longest %.2f ms, "
                "stalls over 50 ms: %lld\n",
                delays.size(), percentile(delays, 0.5), percentile(delays, 0.99), percentile(delays, 0.999),
                longest, static_cast<long long>(over50));
    if (arguments.contains(QStringLiteral("--stalls")))
        for (const MainThreadWatchdog::Sample &s : samples)
            if (s.ms > kLoggedStallMs)
                std::printf("stall posted at %.3f s: %.2f ms\n",
                            std::chrono::duration<double>(s.posted.time_since_epoch()).count(), s.ms);
    const std::vector<double> &frameIntervals = frameClock.intervals();
    const double longestFrame =
        frameIntervals.empty() ? 0 : *std::max_element(frameIntervals.begin(), frameIntervals.end());
    std::printf("map frames while panning: %zu intervals, median %.2f ms, p99 %.2f ms, longest %.2f ms\n",
                frameIntervals.size(), percentile(frameIntervals, 0.5), percentile(frameIntervals, 0.99),
                longestFrame);
    std::printf("aircraft: %lld in the store, at most %zu annotations or markers on the map\n",
                static_cast<long long>(kvLiveDataManager::sharedInstance().planeCount()), mostShown);
    std::printf("resident memory: %.1f MiB\n", double(residentKiB()) / 1024.0);
    platform::AppLifecycle::sharedInstance().terminate();
    return longest > 50 ? 2 : 0;
}
