// A fresh start of the application against the simulator alone: an empty data and cache folder,
// the launch as main() runs it, then the event loop until the first aircraft is drawn on the map.
// A watchdog thread posts a stamped event to the main thread every 5 ms from before the launch;
// the delay until the main thread runs it is how long the main thread was unavailable. It prints
// how long the launch took until it returned (the window shown and the application active), the
// time from then to the first aircraft drawn, the longest stall in that span (and in the seconds
// after it, while the first replies settle), the part of the launch block after the window
// appeared, and, with --stalls, every stall over 16 ms with its time from the launch's return.
// Each run is one process, as every start of the application is.
//
// Run: build/bench/bench_app_start [--aircraft 5000] [--engine 0|1] [--settle 3] [--stalls]
//                                  [--grab FILE.png]
// (offscreen unless a display is set; exits with 2 when a stall from the window appearing on,
// the rest of the launch included, passed 100 ms)
#include "app/AppDelegate.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILPlane.h"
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
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes the first paint of the map canvas that draws an aircraft.
class FirstAircraft : public QObject
{
public:
    FirstAircraft(platform::MapCanvas *canvas, platform::MapView *map, platform::GMapView *gmap)
        : m_map(map), m_gmap(gmap)
    {
        if (canvas)
            canvas->installEventFilter(this);
    }
    bool seen() const { return m_seen; }
    Clock::time_point at() const { return m_at; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        if (aircraftShown()) {
            m_seen = true;
            m_at = Clock::now();
        }
        return false;
    }

private:
    bool aircraftShown() const
    {
        if (m_map) {
            for (const auto &annotation : m_map->annotations())
                if (dynamic_cast<const QUILPlane *>(annotation.get()) && m_map->viewForAnnotation(annotation))
                    return true;
            return false;
        }
        return m_gmap && !m_gmap->markers().empty();
    }

    platform::MapView *m_map;
    platform::GMapView *m_gmap;
    bool m_seen = false;
    Clock::time_point m_at;
};

// Notes when the application's window is first shown (the launch shows it before its last steps).
class WindowShown : public QObject
{
public:
    bool seen() const { return m_seen; }
    Clock::time_point at() const { return m_at; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Show && qobject_cast<platform::Window *>(watched)) {
            m_seen = true;
            m_at = Clock::now();
        }
        return false;
    }

private:
    bool m_seen = false;
    Clock::time_point m_at;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("KORVANE_DATA_DIR", data.filePath(QStringLiteral("data")).toUtf8());
    qputenv("KORVANE_CACHE_DIR", data.filePath(QStringLiteral("cache")).toUtf8());

    const auto processStart = Clock::now();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    const QStringList arguments = QApplication::arguments();
    const int aircraft = platform::optionValue(arguments, QStringLiteral("--aircraft")).value_or(QString()).toInt();
    const int engine = platform::optionValue(arguments, QStringLiteral("--engine")).value_or(QString()).toInt();
    const double settle =
        platform::optionValue(arguments, QStringLiteral("--settle")).value_or(QStringLiteral("3")).toDouble();

    feedsim::ServerOptions options;
    options.aircraft = aircraft > 0 ? aircraft : 5000;
    options.logToStderr = false;
    feedsim::FeedSimServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "simulator: %s\n", server.errorString().c_str());
        return 1;
    }
    for (platform::Service service :
         {platform::Service::AppApi, platform::Service::Web, platform::Service::Photo, platform::Service::Chart,
          platform::Service::Account, platform::Service::Analytics, platform::Service::Push})
        platform::ServiceAddresses::setBaseUrl(service, QString::fromStdString(server.baseUrl()));
    if (engine != 0)
        kvSettingsManager::sharedInstance().setMapImplementationType(engine);

    MainThreadWatchdog watchdog(&app);
    watchdog.start();
    WindowShown windowShown;
    app.installEventFilter(&windowShown);
    const auto launchStart = Clock::now();
    AppDelegate delegate;
    if (!delegate.didFinishLaunchingWithOptions())
        return 1;
    platform::AppLifecycle::sharedInstance().becomeActive();
    const auto shown = Clock::now();
    app.removeEventFilter(&windowShown);

    platform::MapView *mapView = delegate.window() ? delegate.window()->findChild<platform::MapView *>() : nullptr;
    platform::GMapView *gMapView = delegate.window() ? delegate.window()->findChild<platform::GMapView *>() : nullptr;
    platform::MapCanvas *canvas = mapView ? mapView->canvas() : (gMapView ? gMapView->canvas() : nullptr);
    FirstAircraft first(canvas, mapView, gMapView);

    // Until the first aircraft is drawn (a minute at most), then `settle` seconds more.
    QTimer check;
    bool quitting = false;
    QObject::connect(&check, &QTimer::timeout, &app, [&] {
        if (quitting)
            return;
        if (first.seen()) {
            quitting = true;
            QTimer::singleShot(int(settle * 1000), &app, &QCoreApplication::quit);
        } else if (msSince(shown) > 60000) {
            quitting = true;
            QCoreApplication::quit();
        }
    });
    check.start(20);
    app.exec();
    watchdog.stop();
    if (const auto grab = platform::optionValue(arguments, QStringLiteral("--grab")); grab && delegate.window())
        delegate.window()->grab().save(*grab);

    const std::vector<MainThreadWatchdog::Sample> samples = watchdog.samples();
    const auto longestIn = [&](Clock::time_point from, Clock::time_point to) {
        double longest = 0;
        for (const auto &s : samples)
            if (s.posted + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(s.ms))
                    > from
                && s.posted < to)
                longest = std::max(longest, s.ms);
        return longest;
    };
    std::printf("process start to launch: %.1f ms\n", msSince(processStart, launchStart));
    std::printf("launch (until it returned, the application active): %.1f ms\n", msSince(launchStart, shown));
    if (first.seen())
        std::printf("launch returned to first aircraft drawn: %.1f ms\n", msSince(shown, first.at()));
    else
        std::printf("launch returned to first aircraft drawn: none drawn within a minute\n");
    const auto end = first.seen() ? first.at() : Clock::now();
    const double untilFirst = longestIn(shown, end);
    const double afterFirst = first.seen() ? longestIn(first.at(), Clock::now()) : 0;
    std::printf("longest main-thread stall, launch returned to first aircraft: %.1f ms\n", untilFirst);
    // The figure above holds the launch block itself, which ends after the launch returns (the
    // window is painted only once the event loop runs); this one holds only what began after it.
    double begunAfterShown = 0;
    for (const auto &s : samples)
        if (s.posted >= shown && s.posted < end)
            begunAfterShown = std::max(begunAfterShown, s.ms);
    std::printf("longest main-thread stall begun after the launch returned, to first aircraft: %.1f ms\n",
                begunAfterShown);
    std::printf("longest main-thread stall, %.0f s after the first aircraft: %.1f ms\n", settle, afterFirst);
    // The window appears when the launch shows it; the launch's last steps and the activation
    // still run before the event loop first paints it: that part of the launch block freezes the
    // shown window, the part before it has no window to freeze.
    double fromWindowShown = untilFirst;
    if (windowShown.seen()) {
        double launchAfterShow = 0;
        for (const auto &s : samples) {
            const auto ran = s.posted + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double, std::milli>(s.ms));
            if (s.posted <= windowShown.at() && ran >= windowShown.at())
                launchAfterShow = std::max(launchAfterShow, msSince(windowShown.at(), ran));
        }
        std::printf("launch until the window appeared: %.1f ms; main thread busy from then until the event "
                    "loop ran: %.1f ms\n",
                    msSince(launchStart, windowShown.at()), launchAfterShow);
        fromWindowShown = std::max(launchAfterShow, begunAfterShown);
        std::printf("longest main-thread stall from the window appearing to the first aircraft: %.1f ms\n",
                    fromWindowShown);
    }
    if (arguments.contains(QStringLiteral("--stalls"))) {
        // One line per stall: the first stamped event that waited over 16 ms; the events posted
        // while it lasted waited for the same stall.
        Clock::time_point stallEnd;
        for (const auto &s : samples) {
            const auto ran = s.posted + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double, std::milli>(s.ms));
            if (s.ms <= 16 || s.posted < stallEnd)
                continue;
            stallEnd = ran;
            std::printf("stall from %+.1f ms after the launch returned (%.3f s monotonic): %.1f ms\n",
                        msSince(shown, s.posted), std::chrono::duration<double>(s.posted.time_since_epoch()).count(),
                        s.ms);
        }
    }
    std::printf("aircraft in the store: %lld\n", static_cast<long long>(kvLiveDataManager::sharedInstance().planeCount()));
    platform::AppLifecycle::sharedInstance().terminate();
    return std::max(fromWindowShown, afterFirst) > 100 ? 2 : 0;
}
