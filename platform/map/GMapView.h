#pragma once

#include "platform/geo/GCameraPosition.h"
#include "platform/map/GProjection.h"
#include "platform/map/MapCanvasContent.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class GMapViewDelegate;
class GMarker;
class GPolyline;
class LocationManager;
class MapCanvas;

// The package's map types, with the package's numbers.
enum class GMapType { Normal = 1, Satellite = 2, Terrain = 3, Hybrid = 4 };

// The second map engine's view: a camera (target and float zoom), markers with icons, anchors
// and info windows, polylines, projection, map types, the my-location dot, gesture switches and
// the tap and camera callbacks, on the shared map canvas. The view owns its markers and lines
// (std::shared_ptr); hold them elsewhere with std::weak_ptr. What a test needs (markers and
// their frames, the selected marker, the info window, lines, the camera, callbacks) is
// readable without pixels. Main thread only.
class GMapView : public QWidget, public MapCanvasContent {
    Q_OBJECT
public:
    static constexpr float kMinZoom = 2.0f;
    static constexpr float kMaxZoom = 21.0f;

    explicit GMapView(QWidget *parent = nullptr,
                      const GCameraPosition &camera = GCameraPosition::camera(0.0, 0.0, kMinZoom));
    ~GMapView() override;

    MapCanvas *canvas() const { return m_canvas; }
    void setDelegate(GMapViewDelegate *delegate) { m_delegate = delegate; }
    GMapViewDelegate *delegate() const { return m_delegate; }

    // The camera now (during an animation, its current step).
    GCameraPosition camera() const;
    void setCamera(const GCameraPosition &camera);
    void animateToCameraPosition(const GCameraPosition &camera);
    void animateToLocation(Coordinate location);
    void animateToZoom(float zoom);
    bool isCameraAnimating() const;
    GProjection projection() const;

    // Markers, drawn in the order added (the selected one on top). Adding a marker that is on
    // this map already keeps it once; a marker on another map moves here.
    std::shared_ptr<GMarker> addMarker(const std::shared_ptr<GMarker> &marker);
    void removeMarker(const GMarker *marker);
    void removeMarker(const std::shared_ptr<GMarker> &marker) { removeMarker(marker.get()); }
    const std::vector<std::shared_ptr<GMarker>> &markers() const { return m_markers; }
    std::shared_ptr<GMarker> selectedMarker() const { return m_selected; }
    // Selects a marker on this map and shows its info window; null closes it.
    void setSelectedMarker(const std::shared_ptr<GMarker> &marker);
    bool isInfoWindowShown() const;
    QRectF infoWindowRect() const;
    // Where a marker's icon is drawn now, in view points.
    QRectF markerFrame(const GMarker &marker) const;
    // The front-most marker whose icon is under the point.
    std::shared_ptr<GMarker> markerAt(QPointF point) const;

    std::shared_ptr<GPolyline> addPolyline(const std::shared_ptr<GPolyline> &polyline);
    void removePolyline(const GPolyline *polyline);
    void removePolyline(const std::shared_ptr<GPolyline> &polyline) { removePolyline(polyline.get()); }
    const std::vector<std::shared_ptr<GPolyline>> &polylines() const { return m_polylines; }

    // Removes every marker and line.
    void clear();

    GMapType mapType() const { return m_mapType; }
    void setMapType(GMapType type);

    // While the my-location display is on the view reads the device's position itself (a
    // LocationManager) and draws the dot at each fix; with no position source nothing is drawn.
    bool isMyLocationEnabled() const { return m_myLocationEnabled; }
    void setMyLocationEnabled(bool enabled);
    std::optional<Coordinate> myLocation() const { return m_myLocation; }
    // Feeds the device's position to the map (the location service calls it).
    void updateMyLocation(Coordinate coordinate);

    bool scrollGestures() const;
    void setScrollGestures(bool enabled);
    bool zoomGestures() const;
    void setZoomGestures(bool enabled);
    // The map is always flat and north-up; these switches are kept for the callers that set them.
    bool tiltGestures() const { return m_tilt; }
    void setTiltGestures(bool enabled) { m_tilt = enabled; }
    bool rotateGestures() const { return m_rotate; }
    void setRotateGestures(bool enabled) { m_rotate = enabled; }

    // The notices of the map's data, for the legal page.
    static QString openSourceLicenseInfo();
    static QString productName();

    // What a tap at a view point does (see GMapViewDelegate).
    void tapAt(QPointF point);

    QImage renderImage(qreal devicePixelRatio = 1.0);
    void paintMapContent(QPainter &painter, const MapViewport &viewport, Frame frame) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncGeometry() const;
    QRectF frameFor(const GMarker &marker, const MapViewport &vp) const;
    QRectF layoutInfoWindow(const MapViewport &vp) const;
    void detach(GMarker &marker);
    const std::vector<MapPoint> &polylinePoints(const GPolyline &polyline);

    MapCanvas *m_canvas = nullptr;
    GMapViewDelegate *m_delegate = nullptr;
    GMapType m_mapType = GMapType::Normal;
    std::vector<std::shared_ptr<GMarker>> m_markers;
    std::shared_ptr<GMarker> m_selected;
    std::vector<std::shared_ptr<GPolyline>> m_polylines;
    std::unordered_map<const GPolyline *, std::vector<MapPoint>> m_lineCache;
    bool m_myLocationEnabled = false;
    std::optional<Coordinate> m_myLocation;
    LocationManager *m_locationManager = nullptr; // made when the display is first switched on
    bool m_tilt = true;
    bool m_rotate = true;
};

} // namespace platform
