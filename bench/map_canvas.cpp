// One frame of the platform map view, offscreen into an image: the base map with its place
// names and 300 aircraft markers with label boxes drawn by the aircraft annotation views,
// 390 x 844 points at scale 2, the map panning between frames. BM_MapViewFrameRedraw300 also
// redraws every marker view in each frame (as after a settings change or a feed update that
// turns every aircraft). A third case draws the same traffic on the second engine's view with
// labelled marker icons.
//
//   build-annot/bench/bench_map_canvas --benchmark_filter=MapView
#include "core/feed/FeedRow.h"
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "map/kvPlaneAnnotationView.h"
#include "platform/foundation/Bundle.h"
#include "platform/geo/GMarker.h"
#include "platform/geo/PlaceList.h"
#include "platform/geo/MapAnnotation.h"
#include "platform/map/BaseMapData.h"
#include "platform/map/GMapView.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapLabelPlacement.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include "bench/OffscreenBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

using namespace platform;

namespace {

QImage planeIcon()
{
    static const QImage icon = [] {
        QImage img(60, 60, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2.0);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath body;
        body.moveTo(15, 2);
        body.cubicTo(17, 4, 17, 8, 17, 11);
        body.lineTo(28, 17);
        body.lineTo(28, 19);
        body.lineTo(17, 16);
        body.lineTo(16.5, 24);
        body.lineTo(20, 27);
        body.lineTo(20, 28);
        body.lineTo(15, 27);
        body.lineTo(10, 28);
        body.lineTo(10, 27);
        body.lineTo(13.5, 24);
        body.lineTo(13, 16);
        body.lineTo(2, 19);
        body.lineTo(2, 17);
        body.lineTo(13, 11);
        body.cubicTo(13, 8, 13, 4, 15, 2);
        p.setPen(QPen(QColor(80, 60, 0), 0.8));
        p.setBrush(QColor(255, 204, 0));
        p.drawPath(body);
        return img;
    }();
    return icon;
}

// Hands out aircraft views as the platform-map screen does: reused by identifier.
struct Delegate : MapViewDelegate {
    std::shared_ptr<MapAnnotationView> viewForAnnotation(MapView &map, const std::shared_ptr<MapAnnotation> &a) override
    {
        auto v = map.dequeueReusableAnnotationView(QStringLiteral("PlanePinID"));
        if (!v)
            v = std::make_shared<kvPlaneAnnotationView>(a, QStringLiteral("PlanePinID"));
        v->setAnnotation(a);
        v->setCanShowCallout(true);
        v->setCalloutOffset(QPointF(0, 5));
        return v;
    }
};

std::vector<Coordinate> traffic(int n)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> lat(50.0, 2.5), lon(8.0, 2.2);
    std::vector<Coordinate> out;
    for (int i = 0; i < n; ++i)
        out.push_back({lat(rng), lon(rng)});
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Renders frames while panning; `beforeFrame` runs inside the timed part of each frame.
void runFrames(benchmark::State &state, MapCanvas *canvas, const std::function<void()> &beforeFrame = {})
{
    // The place names are placed once per process on a worker thread; the frames draw them.
    MapLabelPlacement::shared()->prepareAll();
    std::vector<double> times;
    std::vector<double> land, lines, base;
    QImage frame;
    int step = 0;
    for (auto _ : state) {
        // Pan by a few points between frames so the base map and markers move as in a drag.
        canvas->panBy(QPointF((step % 40) < 20 ? -3.0 : 3.0, (step % 20) < 10 ? 2.0 : -2.0));
        ++step;
        const auto t0 = std::chrono::steady_clock::now();
        if (beforeFrame)
            beforeFrame();
        canvas->renderInto(frame, 2.0);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(frame.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        land.push_back(canvas->renderer().lastStats().landMicros / 1000.0);
        lines.push_back(canvas->renderer().lastStats().linesMicros / 1000.0);
        base.push_back(canvas->renderer().lastStats().totalMicros / 1000.0);
    }
    state.counters["basemap_ms"] = median(base);
    state.counters["place_names"] = canvas->renderer().lastStats().labels;
    state.counters["land_ms"] = median(land);
    state.counters["lines_ms"] = median(lines);
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = median(times);
    state.counters["p90_ms"] = times.empty() ? 0.0 : times[times.size() * 9 / 10];
}

const char *const kTypes[] = {"B738", "A320", "B744", "A388", "E190", "B77W", "A333", "DH8D", "C172", "B763",
                               "A346", "CRJ9", "B788", "LJ45", "GLF5", "MD11"};

// 300 aircraft of mixed types, headings and labels around the map's centre.
std::vector<std::shared_ptr<MapAnnotation>> makeAircraft()
{
    std::vector<std::shared_ptr<MapAnnotation>> planes;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> heading(0.0, 360.0);
    int i = 0;
    for (const Coordinate c : traffic(300)) {
        FeedRow row;
        row.adsHex = QStringLiteral("4C%1").arg(i, 4, 16, QLatin1Char('0'));
        row.planeType = QString::fromLatin1(kTypes[i % 16]);
        row.planeReg = QStringLiteral("D-A%1").arg(QChar('A' + i % 26)).append(QChar('A' + i / 26 % 26));
        row.planeFlightNo = QStringLiteral("KVR%1").arg(1000 + i);
        row.planeActualFlightNo = QStringLiteral("KV%1").arg(100 + i);
        row.lat = c.latitude;
        row.lon = c.longitude;
        row.altitude = 30000;
        row.speed = 420;
        row.heading = heading(rng);
        row.dataType = i % 9 == 0 ? 1 : 0;
        planes.push_back(QUILPlane::create(row));
        ++i;
    }
    // The new aircraft get their coordinates on the main queue.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return planes;
}

void mapViewFrames(benchmark::State &state, bool redrawEveryMarker)
{
    auto &settings = kvSettingsManager::sharedInstance();
    settings.setShowFlightNo(1);
    settings.setDisplayType(int(state.range(2)));
    settings.setPlaneColour(0);
    Delegate delegate;
    MapView map;
    map.resize(390, 844);
    map.setDelegate(&delegate);
    map.setMapType(MapType(state.range(1)));
    map.setRegion({{50.0, 8.0}, {0.0, 360.0 / std::exp2(double(state.range(0))) * 390.0 / 256.0}}, false);
    const auto planes = makeAircraft();
    map.addAnnotations(planes);
    map.renderImage(2.0); // the first frame draws every marker view (and fills the image cache)

    int labelled = 0;
    for (const auto &view : map.annotationViewsInDrawingOrder()) {
        const auto *planeView = dynamic_cast<const kvPlaneAnnotationView *>(view.get());
        labelled += planeView && planeView->lastDrawing() && planeView->lastDrawing()->label ? 1 : 0;
    }
    const auto views = map.annotationViewsInDrawingOrder();
    if (redrawEveryMarker) {
        runFrames(state, map.canvas(), [&] {
            for (const auto &view : views)
                view->setNeedsDisplay();
        });
    } else {
        runFrames(state, map.canvas());
    }
    state.counters["annotations_in_view"] = double(map.annotationsInMapRect(map.visibleMapRect()).size());
    state.counters["labelled_markers"] = labelled;
    map.setDelegate(nullptr);
}

void BM_MapViewFrame300(benchmark::State &state)
{
    mapViewFrames(state, false);
}
// Zoom 6 over Europe, standard and hybrid styles (both with place names); zoom 8; zoom 10
// (city names); zoom 2 (low detail, graticule). Third argument: the label's display type
// (0 registration, 2 callsign).
BENCHMARK(BM_MapViewFrame300)
    ->Args({6, 0, 0})
    ->Args({6, 2, 0})
    ->Args({8, 0, 2})
    ->Args({10, 0, 0})
    ->Args({2, 0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_MapViewFrameRedraw300(benchmark::State &state)
{
    mapViewFrames(state, true);
}
BENCHMARK(BM_MapViewFrameRedraw300)->Args({6, 0, 0})->Unit(benchmark::kMillisecond);

void BM_GMapViewFrame300(benchmark::State &state)
{
    GMapView map(nullptr, GCameraPosition::camera(50.0, 8.0, float(state.range(0))));
    map.resize(390, 844);
    int i = 0;
    for (const Coordinate c : traffic(300)) {
        // A labelled icon, as the second engine's aircraft markers carry.
        QImage icon(100, 64, QImage::Format_ARGB32_Premultiplied);
        icon.setDevicePixelRatio(2.0);
        icon.fill(Qt::transparent);
        {
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            p.drawImage(QPointF(10, 0), planeIcon());
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::red);
            p.drawRoundedRect(QRectF(5, 22, 40, 10), 5, 5);
            p.setPen(Qt::white);
            QFont font;
            font.setPixelSize(10);
            p.setFont(font);
            p.drawText(QRectF(0, 20.5, 50, 10), Qt::AlignCenter, QStringLiteral("KVR%1").arg(1000 + i++));
        }
        auto m = std::make_shared<GMarker>();
        m->setPosition(c);
        m->setIcon(icon);
        m->setGroundAnchor({0.5, 0.5});
        map.addMarker(m);
    }
    runFrames(state, map.canvas());
}
BENCHMARK(BM_GMapViewFrame300)->Arg(6)->Unit(benchmark::kMillisecond);

// Placing the place names of one zoom level from scratch, on the worker thread that prepares
// them (once per level and process; the frames above only look the placement up). Measuring
// the names is part of the first level placed.
void BM_LabelPlacementLevel(benchmark::State &state)
{
    const auto candidates = MapLabelPlacement::shippedCandidates(*BaseMapData::shared(BaseMapData::Detail::Medium),
                                                                 *PlaceList::shared());
    std::size_t placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MapLabelPlacement placement(candidates);
        state.ResumeTiming();
        placed = placement.level(int(state.range(0))).labels.size();
    }
    state.counters["labels"] = double(placed);
    state.counters["candidates"] = double(candidates.size());
}
BENCHMARK(BM_LabelPlacementLevel)->Arg(3)->Arg(6)->Arg(9)->Arg(12)->Unit(benchmark::kMillisecond);

// Loading the shipped places and making the shared placement (on a worker thread at the first
// frame that shows names).
void BM_LabelPlacesLoad(benchmark::State &state)
{
    const QByteArray tsv = Bundle::dataForResource(QStringLiteral("cities"), QStringLiteral("tsv"));
    for (auto _ : state) {
        const PlaceList places(tsv);
        auto candidates = MapLabelPlacement::shippedCandidates(*BaseMapData::shared(BaseMapData::Detail::Medium), places);
        benchmark::DoNotOptimize(candidates.data());
    }
}
BENCHMARK(BM_LabelPlacesLoad)->Unit(benchmark::kMillisecond);

// Loading both levels of the shipped base map from disk (the canvas does it once at start).
void BM_BaseMapLoad(benchmark::State &state)
{
    const QString low = BaseMapData::resourcePath(QStringLiteral("basemap-110m.kvb"));
    const QString medium = BaseMapData::resourcePath(QStringLiteral("basemap-50m.kvb"));
    for (auto _ : state) {
        auto a = BaseMapData::loadFile(low);
        auto b = BaseMapData::loadFile(medium);
        benchmark::DoNotOptimize(a.get());
        benchmark::DoNotOptimize(b.get());
    }
}
BENCHMARK(BM_BaseMapLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
