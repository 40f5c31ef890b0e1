#pragma once

#include "platform/geo/Geometry.h"

#include <optional>

// The figures and small decisions of the live marker cycles of both map engines: caps, timer
// intervals, margins, the bounds check after a map move and the fitting of regions to the world.
// Plain values and functions, so the cycles' rules can be checked without a screen.
class KVMarkerCycleRules
{
public:
    // The figures of one kind of device (normal or slow).
    struct Figures {
        double fillInterval;          // seconds between fill ticks
        int totalCap;                 // visible annotations below which the fill adds
        int cellCap;                  // per cell of the 3 x 3 grid: totalCap / 9
        int perCellPerTick;           // aircraft taken per cell per fill tick
        int moveCap;                  // most aircraft in view for dead-reckoning moves
        int relocationLimit;          // relocation after a region change below this many objects
        int cullCount;                // cull when more backing aircraft than this are in view
    };
    static Figures figures(bool slowDevice);

    static constexpr double kOverlapBoxPoints = 12.0;   // overlap box, view points
    static constexpr unsigned kAirportMinZoom = 5;      // airports shown from this zoom level
    static constexpr double kMoveInterval = 1.0;        // dead-reckoning timer, seconds
    static constexpr double kMoveAnimationSeconds = 1.0;
    static constexpr double kMarginPoints = 100.0;      // margin around the view, view points
    static constexpr unsigned kCullMaxZoom = 7;         // cull only at this zoom level or below
    static constexpr int kGridSize = 3;                 // fill grid: kGridSize x kGridSize cells

    // --- the second engine (markers on GMapView) ---------------------------------------------
    // Its own figures (normal or slow device).
    struct GFigures {
        double fillInterval;    // seconds between fill ticks
        int fillCap;            // shown aircraft in view at which the fill stops
        int fillPerTick;        // new aircraft markers one fill tick adds at most
        int moveCap;            // most aircraft in view for dead-reckoning moves
        int relocationLimit;    // a settled camera relocates the shown aircraft below this many
    };
    static GFigures gFigures(bool slowDevice);

    static constexpr double kGSettleSeconds = 1.0;     // camera still this long: the move ends
    static constexpr float kGAirportMinZoom = 5.0f;    // airports shown from this camera zoom
    static constexpr float kGSelectionZoom = 8.0f;     // selection, bookmarks, first location fix
    static constexpr double kGInitialLatitude = 51.5;  // the camera before any region is known
    static constexpr double kGInitialLongitude = -0.127;
    static constexpr float kGInitialZoom = 6.0f;
    static constexpr double kGPathWidth = 3.0;         // the selected aircraft's path, points

    // What one fill tick does with the airport markers.
    enum class AirportAction {
        Add,        // zoomed in far enough and not hidden: the airports in view go on the map
        RemoveAll,  // hidden, or the zoom changed below the limit: every airport marker goes
        None,
    };
    static AirportAction gAirportAction(float zoom, float previousZoom, bool hideAirports);
    // How many aircraft not shown yet one fill tick takes, with `shownInView` shown in view:
    // up to the cap, and no more than fillPerTick (each new marker draws its icon).
    static int gFillTake(int shownInView, bool slowDevice);
    // Whether a settled camera relocates the shown aircraft in view.
    static bool gRelocatesAfterMove(int shownInView, bool slowDevice);

    // True when the dead-reckoning timer may move icons now.
    static bool shouldMovePlanes(bool moveShips, bool mapIsMoving, bool isVisible,
                                 int visiblePlaneCount, bool slowDevice);

    // The visible rect grown by the margin's width on the left and right and by its height at
    // the top and bottom.
    static platform::MapRect grownRect(const platform::MapRect &visible,
                                       const platform::MapSize &margin);

    // A box of `size` centred on a map point.
    static platform::MapRect boxAround(const platform::MapPoint &center,
                                       const platform::MapSize &size);

    // What the region change handler does with the feed's stored bounds.
    enum class BoundsAction {
        None,          // the centre lies inside the stored bounds
        Store,         // no bounds stored: store the view's widened bounds, send nothing
        StoreAndPoll,  // the centre has left them: store the widened bounds and poll at once
    };
    static BoundsAction boundsAction(const std::optional<platform::GeoBounds> &stored,
                                     const platform::Coordinate &center);

    // A region that the map can show: a non-finite or too large span (more than 180 degrees of
    // latitude or 360 of longitude, as widened bounds or an old bookmark may give) is limited
    // to the world; the centre is kept inside the world too. Never rejects a region.
    static platform::CoordinateRegion fittedToWorld(const platform::CoordinateRegion &region);

    // The first region of a screen made by an engine swap: the handed-over centre with the
    // stored bounds' spans, at least 0.2 degree each (0.2 by 0.2 without bounds).
    static platform::CoordinateRegion swapRegion(const platform::Coordinate &center,
                                                 const std::optional<platform::GeoBounds> &bounds);
};
