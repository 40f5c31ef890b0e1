#pragma once

// The second engine's map screen driven by hand (see MapScreenHarnessBase): made as an engine
// swap makes it, at (50, 10) and zoom 8, loaded, shown, appeared and with its camera settled.
#include "map/KVGMapViewController.h"
#include "map/KVMarkerCycleRules.h"

#include "core/markers/kvPlaneMarkerManager.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/geo/GCameraPosition.h"
#include "platform/geo/GMarker.h"
#include "platform/map/GMapView.h"

#include "tests/map_screen/MapScreenHarnessBase.h"
#include "tests/map_screen/MapScreenTestSupport.h"

namespace mapscreen {

class GMapScreenHarness : public MapScreenHarnessBase
{
public:
    // `slowDevice`: the screen runs on a device of the slow list, with the smaller figures.
    // `storeBounds`: the feed holds map bounds before the screen starts. `firstLoad`: the screen
    // is made as the launch makes it, not as an engine swap does.
    explicit GMapScreenHarness(bool slowDevice = false, QSize viewSize = QSize(800, 600), bool storeBounds = true,
                               bool firstLoad = false)
        : MapScreenHarnessBase(storeBounds), m_slow(slowDevice)
    {
        if (slowDevice)
            platform::DeviceInfo::setHardwareModel(QStringLiteral("iPod4,1"));
        // The marker icons, as the start-up sets them up.
        kvPlaneMarkerManager::sharedInstance();
        screen = firstLoad ? new KVGMapViewController
                           : new KVGMapViewController(QString(), 8, platform::Coordinate{50.0, 10.0});
        present(screen, viewSize, [this] { return screen->gMapView()->canvas(); });
        settleCamera();
    }

    ~GMapScreenHarness()
    {
        screen->cleanup();
        delete screen;
        if (m_slow)
            platform::DeviceInfo::reset();
    }

    platform::GMapView *map() const { return screen->gMapView(); }

    // Ends the camera's animation and lets the settle time pass: the move has ended.
    void settleCamera()
    {
        settle();
        clock->advance(KVMarkerCycleRules::kGSettleSeconds);
        executor->runAll();
    }
    // Puts the camera there and lets it settle.
    void moveCamera(platform::Coordinate target, float zoom)
    {
        map()->setCamera(platform::GCameraPosition::camera(target.latitude, target.longitude, zoom));
        settleCamera();
    }

    std::size_t planesOnMap() const
    {
        std::size_t n = 0;
        for (const auto &a : mc()->annotations())
            n += dynamic_cast<QUILPlane *>(a.get()) ? 1 : 0;
        return n;
    }

    // Rows of `count` aircraft spread over the middle of the view, numbered from `first`.
    std::vector<FeedRow> rowsInView(int count, int first = 0, const QString &prefix = QStringLiteral("v")) const
    {
        const platform::GProjection projection = map()->projection();
        const int columns = 40;
        const int rowsNeeded = (count + columns - 1) / columns;
        std::vector<FeedRow> rows;
        for (int i = 0; i < count; ++i) {
            const double x = map()->width() * (0.1 + 0.8 * (i % columns + 0.5) / columns);
            const double y = map()->height() * (0.15 + 0.7 * (i / columns + 0.5) / std::max(1, rowsNeeded));
            rows.push_back(rowAt(prefix + QString::number(first + i), projection.coordinateForPoint(QPointF(x, y))));
        }
        return rows;
    }

    KVGMapViewController *screen = nullptr;

private:
    bool m_slow = false;
};

} // namespace mapscreen
