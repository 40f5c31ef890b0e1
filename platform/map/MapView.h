#pragma once

#include "platform/geo/Geometry.h"
#include "platform/map/MapCanvasContent.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class MapAnnotation;
class MapAnnotationView;
class MapCanvas;
class MapOverlay;
class MapOverlayView;
class MapViewDelegate;
class UserLocationAnnotation;
class LocationManager;

enum class MapType { Standard = 0, Satellite = 1, Hybrid = 2 };
enum class UserTrackingMode { None = 0, Follow = 1, FollowWithHeading = 2 };

// The platform map view: a region of the world on the shared map canvas with annotations
// (drawn by annotation views that the delegate makes and the view reuses), a selection with a
// callout, overlays drawn in the order they were added, the user-location annotation and the
// three map types. Everything a test needs (region, annotations, views and their frames, the
// selection, the callout and its accessory, overlays, callbacks) is readable without pixels.
//
// The region is reported as the view will show it: while an animation runs, region(),
// centerCoordinate() and visibleMapRect() answer its target. Until the view has a size, a region
// that is set is kept and applied at the first layout. Main thread only.
class MapView : public QWidget, public MapCanvasContent {
    Q_OBJECT
public:
    explicit MapView(QWidget *parent = nullptr);
    ~MapView() override;

    MapCanvas *canvas() const { return m_canvas; }
    void setDelegate(MapViewDelegate *delegate) { m_delegate = delegate; }
    MapViewDelegate *delegate() const { return m_delegate; }

    // Region and visible rect.
    CoordinateRegion region() const;
    // Fits the region to the view's aspect (the whole region stays visible).
    void setRegion(const CoordinateRegion &region, bool animated);
    CoordinateRegion regionThatFits(const CoordinateRegion &region) const;
    Coordinate centerCoordinate() const;
    void setCenterCoordinate(Coordinate center, bool animated);
    virtual MapRect visibleMapRect() const;
    void setVisibleMapRect(const MapRect &rect, bool animated);
    Coordinate convertPointToCoordinate(QPointF point) const;
    QPointF convertCoordinateToPoint(Coordinate coordinate) const;
    // View points per map point of the target viewport.
    double zoomScale() const;

    MapType mapType() const { return m_mapType; }
    void setMapType(MapType type);
    bool isZoomEnabled() const;
    void setZoomEnabled(bool enabled);
    bool isScrollEnabled() const;
    void setScrollEnabled(bool enabled);

    // Annotations. Adding an annotation already shown keeps it once; removing an absent one
    // does nothing; removing the selected one deselects it.
    void addAnnotation(const std::shared_ptr<MapAnnotation> &annotation);
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations);
    void removeAnnotation(const std::shared_ptr<MapAnnotation> &annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations);
    // In the order added (the user location among them while it is shown).
    std::vector<std::shared_ptr<MapAnnotation>> annotations() const;
    bool containsAnnotation(const MapAnnotation *annotation) const;
    // The annotations whose coordinate lies in the rect (the world wraps east-west).
    std::vector<std::shared_ptr<MapAnnotation>> annotationsInMapRect(const MapRect &rect) const;
    std::shared_ptr<MapAnnotationView> viewForAnnotation(const MapAnnotation *annotation) const;
    std::shared_ptr<MapAnnotationView> viewForAnnotation(const std::shared_ptr<MapAnnotation> &a) const
    {
        return viewForAnnotation(a.get());
    }
    // A view waiting for reuse under the identifier (prepared for reuse), or null.
    std::shared_ptr<MapAnnotationView> dequeueReusableAnnotationView(const QString &identifier);
    // The annotation views from back to front.
    std::vector<std::shared_ptr<MapAnnotationView>> annotationViewsInDrawingOrder() const;
    void bringAnnotationViewToFront(const std::shared_ptr<MapAnnotationView> &view);

    // Moves made inside `changes` (coordinates changed there) glide from the old to the new
    // place over `seconds` instead of jumping.
    void animateAnnotationMoves(double seconds, const std::function<void()> &changes);
    // Tells the view that an annotation's coordinate has changed: the view draws it at its new
    // place without waiting for other changes. Any number of moves told before the event loop
    // turns give one layout and one repaint. An annotation the view does not show is ignored.
    void annotationMoved(const MapAnnotation *annotation);

    // Selection (one annotation at a time) and its callout.
    void selectAnnotation(const std::shared_ptr<MapAnnotation> &annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation> &annotation, bool animated);
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    bool isCalloutShown() const;
    QString calloutTitle() const;
    QString calloutSubtitle() const;
    // In view points, as last drawn (or laid out now when needed).
    QRectF calloutRect() const;
    QRectF calloutAccessoryRect() const;
    // What a tap on the callout's accessory does.
    void tapCalloutAccessory();

    // What a tap at a view point does: the accessory of the callout, else the front-most
    // annotation view under the point is selected, else the selection is cleared.
    void tapAt(QPointF point);
    std::shared_ptr<MapAnnotationView> annotationViewAt(QPointF point) const;

    // User location. While it is shown the view reads the device's position itself (a
    // LocationManager) and puts the user-location annotation at each fix; with no position
    // source nothing is shown.
    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserLocation(bool shows);
    std::shared_ptr<UserLocationAnnotation> userLocation() const { return m_userLocation; }
    bool isUserLocationVisible() const;
    // Feeds the device's position to the map (the location service calls it).
    void updateUserLocation(Coordinate coordinate);
    UserTrackingMode userTrackingMode() const { return m_trackingMode; }
    void setUserTrackingMode(UserTrackingMode mode, bool animated);

    // Overlays, drawn in the order added, over the base map and under the annotations.
    void addOverlay(const std::shared_ptr<MapOverlay> &overlay);
    void addOverlays(const std::vector<std::shared_ptr<MapOverlay>> &overlays);
    void removeOverlay(const std::shared_ptr<MapOverlay> &overlay);
    void removeOverlays(const std::vector<std::shared_ptr<MapOverlay>> &overlays);
    std::vector<std::shared_ptr<MapOverlay>> overlays() const;
    std::shared_ptr<MapOverlayView> viewForOverlay(const MapOverlay *overlay) const;

    // The whole map (base map, overlays, annotations, callout) as an image.
    QImage renderImage(qreal devicePixelRatio = 1.0);
    // On a live frame at most about kRedrawBudget of marker drawing is done (and never fewer
    // than kRedrawsPerFrame markers): the other changed markers show their previous drawing, or
    // wait if they have none, and are drawn in the next frames, which the view asks for.
    void paintMapContent(QPainter &painter, const MapViewport &viewport, Frame frame) override;
    static constexpr std::chrono::microseconds kRedrawBudget{4000};
    static constexpr int kRedrawsPerFrame = 16;

    // Lays annotation views out for the current viewport (done before every frame; tests call
    // it to read frames without drawing).
    void layoutAnnotationViews();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry {
        std::shared_ptr<MapAnnotation> annotation;
        std::shared_ptr<MapAnnotationView> view;
    };
    struct Glide {
        MapPoint from;
        qint64 startMs = 0;
        qint64 durationMs = 0;
    };
    struct OverlayEntry {
        std::shared_ptr<MapOverlay> overlay;
        std::shared_ptr<MapOverlayView> view;
    };

    MapViewport targetViewport() const;
    void syncGeometry() const;
    MapPoint drawnMapPoint(const Entry &entry, qint64 nowMs) const;
    std::shared_ptr<MapAnnotationView> makeView(const std::shared_ptr<MapAnnotation> &annotation);
    void addEntries(const std::vector<std::shared_ptr<MapAnnotation>> &annotations,
                    std::vector<std::shared_ptr<MapAnnotationView>> &made);
    void recycle(const std::shared_ptr<MapAnnotationView> &view);
    void applyPendingRegion();
    void movementStarted(bool animated);
    void movementEnded(bool animated);
    QRectF layoutCallout(const MapViewport &vp, QRectF *accessory) const;
    void paintOverlays(QPainter &p, const MapViewport &vp);
    void paintCallout(QPainter &p, const MapViewport &vp);
    void syncUserLocationAnnotation();

    MapCanvas *m_canvas = nullptr;
    MapViewDelegate *m_delegate = nullptr;
    MapType m_mapType = MapType::Standard;

    std::vector<std::shared_ptr<MapAnnotation>> m_order;            // insertion order
    std::unordered_map<const MapAnnotation *, Entry> m_entries;
    std::vector<std::shared_ptr<MapAnnotationView>> m_drawOrder;    // back to front
    std::unordered_map<QString, std::vector<std::shared_ptr<MapAnnotationView>>> m_reuse;
    std::unordered_map<const MapAnnotation *, Glide> m_glides;
    QElapsedTimer m_glideClock;
    QTimer m_glideTimer;

    std::shared_ptr<MapAnnotation> m_selected;

    std::vector<OverlayEntry> m_overlays;

    bool m_showsUserLocation = false;
    std::shared_ptr<UserLocationAnnotation> m_userLocation;
    bool m_userLocationOnMap = false;
    LocationManager *m_locationManager = nullptr; // made when the user location is first shown
    UserTrackingMode m_trackingMode = UserTrackingMode::None;

    std::optional<std::pair<CoordinateRegion, bool>> m_pendingRegion;
    bool m_inUserGesture = false;
    bool m_moveRepaintPending = false; // annotationMoved() has asked for a repaint this turn
};

} // namespace platform
