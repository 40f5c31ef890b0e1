// The route map of an archived flight (the History tab's pushed screen), offscreen at scale 2.
//
// - BM_RouteMapFrame2000PointTrack: the route map of a flight from London to New York whose
//   track has 2,000 positions, fitted to its pins in a 320 x 640 screen; each iteration pans the
//   map a little and draws one whole frame (base map, the blue line, the pins and the origin's
//   callout). Argument 0: both airports known (two pins); 1: a route the database does not know,
//   so the track is pinned (thinned to its most pins). Target: a frame under 16 ms.
//
//   build/bench/bench_route_map
#include "core/history/ArchiveFlight.h"
#include "core/lookup/KVFlightDataManager.h"
#include "detail/tabs/history/KVPlaneHistoryDetailViewController.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/map/MapView.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

// A track from JFK back to LHR (newest first, as the archive sends it), on a gentle arc.
QJsonObject trackReply(int count)
{
    QJsonArray positions;
    for (int i = 0; i < count; ++i) {
        const double f = double(i) / double(count - 1);
        const double lat = 40.64 + (51.47 - 40.64) * f + 9.0 * std::sin(M_PI * f);
        const double lon = -73.78 + (-0.46 + 73.78) * f;
        if (i % 3 == 1)
            positions.append(QJsonObject{{"lat", QString::number(lat, 'f', 5)}, {"lon", QString::number(lon, 'f', 5)}});
        else
            positions.append(QJsonObject{{"lat", lat}, {"lon", lon}});
    }
    return QJsonObject{{"locations", QJsonObject{{"location", positions}}}};
}

void BM_RouteMapFrame2000PointTrack(benchmark::State &state)
{
    // No archive host: the screen's own track request fails at once and is ignored.
    platform::ServiceAddresses::setBaseUrl(platform::Service::AppApi, QStringLiteral("http://127.0.0.1:9/"));
    KVFlightDataManager::sharedInstance().getAirportFullName(QStringLiteral("LHR"));
    ArchiveFlight flight(QStringLiteral("BA117"), state.range(0) == 0 ? QStringLiteral("LHR-JFK") : QStringLiteral("ZZZZ"));
    flight.setFlightID(QStringLiteral("1"));
    auto screen = std::make_unique<KVPlaneHistoryDetailViewController>();
    screen->setFlight(flight);
    QWidget *view = screen->view();
    view->resize(320, 640);
    view->show();
    screen->viewWillAppear(false);
    QCoreApplication::processEvents();
    screen->parseJSON(trackReply(2000));
    platform::MapView *map = screen->mapView();
    // Settle the fit animation and the pins' drops.
    map->setRegion(map->region(), false);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    const platform::Coordinate centre = map->centerCoordinate();
    const double step = map->region().span.longitudeDelta * 0.01;
    int frame = 0;
    for (auto _ : state) {
        map->setCenterCoordinate({centre.latitude, centre.longitude + step * double(frame++ % 10)}, false);
        QImage image = map->renderImage(2.0);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = double(screen->points().size());
    state.counters["pins"] = double(map->annotations().size());
}
BENCHMARK(BM_RouteMapFrame2000PointTrack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
