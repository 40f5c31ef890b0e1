#pragma once

#include "core/model/QUILAirport.h"
#include "core/model/QUILAnnotation.h"
#include "core/model/QUILPlane.h"
#include "map/KVMapControllerOwner.h"

#include "platform/geo/GMarker.h"
#include "platform/geo/Geometry.h"
#include "platform/geo/SpatialIndex.h"
#include "platform/map/GMapView.h"
#include "platform/map/MapView.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// One interface in front of the two map engines: the platform map view (the visible view is a
// kvMapView) and the second engine's GMapView. Each operation tests the engine and does that
// engine's own thing. One adapter per map screen, owned by the screen.
//
// The adapter also owns the two hidden spatial indexes of the map screens:
// - backingMapView(): every aircraft of the filtered aircraft list;
// - backingAirportMapView(): every airport of the airport list.
// The screens fill them directly (addObjects / removeObjects) and ask them which objects lie in
// a map rect. The indexes answer from the positions read at their last refresh: after a feed
// merge moved the aircraft, call backingMapView().positionsChanged(); the screens move an
// aircraft's drawn position with updatePlaneLocation(), which tells the index of that one.
//
// Main thread only (map views, markers and the indexes are main-thread objects); the
// "com.quillmere.removepath" notification is posted synchronously on the calling thread.
class KVMapController
{
public:
    using PlaneIndex = platform::SpatialIndex<QUILPlane>;
    using AirportIndex = platform::SpatialIndex<QUILAirport>;
    using Annotation = std::shared_ptr<QUILAnnotation>;
    using Annotations = std::vector<Annotation>;
    using MapAnnotations = std::vector<std::shared_ptr<platform::MapAnnotation>>;

    // Posted (no object) when the selected aircraft's marker is removed on the second engine.
    static constexpr const char *kRemovePathNotification = "com.quillmere.removepath";
    // Degrees added on each side of the platform map's bounds when asked to widen them (also
    // for kvMapView::getCurrentMapBounds(), which asks boundsForRegion()).
    static constexpr double kBoundsPad = 1.0;
    // Largest zoom level reported (a degenerate region would otherwise give an infinite one).
    static constexpr int kMaxZoomLevel = 32;

    KVMapController();
    ~KVMapController();
    KVMapController(const KVMapController &) = delete;
    KVMapController &operator=(const KVMapController &) = delete;

    // --- screen, views, engine ----------------------------------------------------------------
    // The screen that owns the adapter (not owned); the screen clears it in its cleanup.
    KVMapControllerOwner *controller() const { return m_controller; }
    void setController(KVMapControllerOwner *controller) { m_controller = controller; }

    // The visible map view: a platform::MapView (usually a kvMapView) or a platform::GMapView.
    // Setting it fixes the engine (isAppleMap / isGoogleMap from the view's class); null lets
    // go of the current view and clears both flags. The adapter does not take the view from
    // its parent (the screen's view tree holds it); the adapter's teardown clears the view's
    // delegate, takes it off the screen and deletes it once the event loop runs (a view already
    // deleted by its parent is left alone).
    void setMapView(QWidget *view);
    QWidget *mapView() const { return m_mapView.data(); }
    // The visible view as the platform map view / the second engine's view; null on the other
    // engine.
    platform::MapView *appleMapView() const { return m_appleView.data(); }
    platform::GMapView *googleMapView() const { return m_googleView.data(); }

    bool isGoogleMap() const { return m_isGoogleMap; }
    bool isAppleMap() const { return m_isAppleMap; }

    // The hidden spatial indexes (never shown).
    PlaneIndex &backingMapView() { return m_backingMapView; }
    const PlaneIndex &backingMapView() const { return m_backingMapView; }
    AirportIndex &backingAirportMapView() { return m_backingAirportMapView; }
    const AirportIndex &backingAirportMapView() const { return m_backingAirportMapView; }

    // "addedAsAnnotation == YES": the object is shown on the visible map.
    static bool activeMarkerPredicate(const QUILAnnotation &object) { return object.addedAsAnnotation(); }

    // --- annotations ---------------------------------------------------------------------------
    // Platform: flags every object as shown, then adds them all in one call. Second engine:
    // addAnnotation() for every object not yet shown (shown ones are skipped).
    void addAnnotations(const Annotations &objects);
    // Platform: flags and adds the object, returns it. Second engine: flags it, makes its marker
    // (stored in the object's gMapMarker), returns null; an object whose marker is still on the
    // map keeps that marker (refreshed) instead of getting a second one.
    Annotation addAnnotation(const Annotation &object);
    // Platform: clears every object's flag, then removes them all in one call. Second engine:
    // removeAnnotation() for every object.
    void removeAnnotations(const Annotations &objects);
    // Platform: clears the flag and removes the object. Second engine: clears the flag; when the
    // object is the screen's selection, the screen deselects it and, for an aircraft,
    // "com.quillmere.removepath" is posted; then its marker is removed and the handle cleared.
    void removeAnnotation(const Annotation &object);
    // Moves the aircraft's drawn position (QUILPlane::updateLocation) and has backingMapView()
    // read its position again, so that the index finds the aircraft where it is drawn. On the
    // platform map an aircraft shown there is drawn at its new place without further input.
    void updatePlaneLocation(QUILPlane &plane, platform::Coordinate location);
    // Platform: selects the object on the visible map (callout shown). Second engine: nothing
    // (the screen selects markers itself).
    void selectAnnotation(const Annotation &object, bool animated);
    // Platform: nothing. Second engine: every marker whose user data is a map object is removed
    // and its object's handle and flag cleared; then the map loses every marker and line.
    void clearMap();

    // Convenience overloads for lists of a map object subclass (aircraft, airports).
    template <class T>
        requires(std::is_base_of_v<QUILAnnotation, T> && !std::is_same_v<T, QUILAnnotation>)
    void addAnnotations(const std::vector<std::shared_ptr<T>> &objects)
    {
        addAnnotations(Annotations(objects.begin(), objects.end()));
    }
    template <class T>
        requires(std::is_base_of_v<QUILAnnotation, T> && !std::is_same_v<T, QUILAnnotation>)
    void removeAnnotations(const std::vector<std::shared_ptr<T>> &objects)
    {
        removeAnnotations(Annotations(objects.begin(), objects.end()));
    }

    // Platform: the visible view's annotations (with the user-location annotation while shown).
    // Second engine: the user data of every marker that is a map object, in marker order.
    MapAnnotations annotations() const;
    // Platform: the visible view's annotations in the rect (aircraft, airports, user location).
    // Second engine: the aircraft of backingMapView() in the rect that are shown as markers
    // (never airports).
    MapAnnotations annotationsInMapRect(const platform::MapRect &rect) const;

    // --- region, bounds, conversions ------------------------------------------------------------
    // Platform: the view's centre. Second engine: the camera's target.
    platform::Coordinate centerCoordinate() const;
    // The map's bounds (north, south, east, west), the one value that goes to the live feed.
    // Platform: the region's half spans around its centre, widened by kBoundsPad on each side
    // when `widen`; neither clamped nor wrapped. Second engine: the coordinates under the view's
    // top-left and bottom-right corners (rotated first when the map is turned); `widen` is
    // ignored. Nothing without a map view.
    std::optional<platform::GeoBounds> currentMapBounds(bool widen) const;
    // The platform engine's bounds of a region (half spans around the centre, widened by
    // kBoundsPad on each side when `widen`; neither clamped nor wrapped).
    static platform::GeoBounds boundsForRegion(const platform::CoordinateRegion &region, bool widen);
    // Platform: the visible view's (guarded, on a kvMapView) visible map rect. Second engine: the
    // rect between the map points under the view's top-left and bottom-right corners; across
    // the antimeridian it reaches past the world's east edge, as the platform map's does.
    platform::MapRect visibleMapRect() const;
    // Platform: an empty rect (all four values 0; the screen converts with kvMapView). Second
    // engine: the rect between the map points under the rect's corners, as visibleMapRect().
    platform::MapRect mapRectForRect(const QRectF &rect) const;

    // Second engine: the bearing of the screen's upward direction, degrees in [0, 360).
    // Platform: 0.
    float getMapOrientation() const;
    // Second engine: the coordinate turned about the view centre by getMapOrientation() (plain
    // rotation in degree space). Platform: the coordinate unchanged.
    platform::Coordinate rotateCoordinateForMapProjectionWithCoord(platform::Coordinate coordinate) const;
    // Platform: 20 - log2(longitude span * 2^28 / (view width in points * 180)), truncated toward
    // zero, limited to 0..kMaxZoomLevel (0 without a size or a span). Second engine: 0.
    int getZoomLevel() const;
    // The zoom formula on its own (tests, and callers with a region and a width at hand).
    static int zoomLevelForSpan(double longitudeSpan, double viewWidth);

    // --- map settings and camera ---------------------------------------------------------------
    // The setting `MapType`. Platform: 0 standard, 1 satellite, 2 hybrid. Second engine:
    // 0 normal, 1 satellite, 2 hybrid, 3 terrain. Other values change nothing.
    void setMapType(int type);
    // Platform: the user-location annotation. Second engine: the my-location display.
    void setShowUserLocation(bool show);
    // Platform: centres the view. Second engine: animated, the camera glides to the coordinate
    // (zoom unchanged); not animated, a camera at the coordinate with the current zoom at once.
    void setCenterCoordinate(platform::Coordinate coordinate, bool animated);
    void setCenterCoordinate(platform::Coordinate coordinate) { setCenterCoordinate(coordinate, false); }
    // Second engine: the camera glides to the zoom level. Platform: nothing.
    void setZoom(float level);

    // --- markers of the second engine ----------------------------------------------------------
    // The map object a marker of this adapter stands for (its user data), or null.
    static Annotation annotationForMarker(const platform::GMarker &marker);

private:
    Annotation addMarkerFor(const Annotation &object);
    void removeMarkerFor(const Annotation &object);
    platform::Coordinate gCoordinateAt(QPointF point) const;
    // Second engine: the map rect from the map point under `topLeft` east and south to the one
    // under `bottomRight` (view points).
    platform::MapRect gMapRectBetween(QPointF topLeft, QPointF bottomRight) const;

    KVMapControllerOwner *m_controller = nullptr;
    QPointer<QWidget> m_mapView;
    QPointer<platform::MapView> m_appleView;
    QPointer<platform::GMapView> m_googleView;
    PlaneIndex m_backingMapView;
    bool m_isGoogleMap = false;
    bool m_isAppleMap = false;
    AirportIndex m_backingAirportMapView;
};
