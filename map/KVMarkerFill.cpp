/*
 * Works out one fill tick from the shown points and the backing lookups. It counts what is shown
 * in the view and decides the airports. It then picks aircraft not on the map yet: all of them
 * under the cap, or cell by cell over the grid above it.
 */
#include "map/KVMarkerFill.h"

#include "core/model/QUILAirport.h"
#include "core/model/QUILPlane.h"

using platform::MapPoint;
using platform::MapRect;

KVMarkerFill::Plan KVMarkerFill::plan(const Input &input, const Sources &sources)
{
    Plan result;
    const KVMarkerCycleRules::Figures fig = KVMarkerCycleRules::figures(input.slowDevice);
    const MapRect r = input.visibleRect;
    // An empty view gives an empty plan, so airports are neither added nor removed.
    if (r.isEmpty())
        return result;

    const KVOverlapIndex shown(sources.shownPoints, input.overlapBox);
    result.shown = shown.countInRect(r);

    if (input.zoomLevel < KVMarkerCycleRules::kAirportMinZoom || input.hideAirports) {
        result.removeAllAirports = true;
    } else if (sources.backingAirportsInRect) {
        result.airportsToAdd = sources.backingAirportsInRect(r);
    }

    // Airports are decided before this check, so they are still handled once the aircraft cap is
    // reached.
    if (result.shown >= std::size_t(fig.totalCap) || !sources.backingPlanesInRect)
        return result;

    const auto onMap = [&](const QUILPlane &plane) {
        return sources.isOnMap ? sources.isOnMap(plane) : plane.addedAsAnnotation();
    };

    const std::vector<PlanePtr> inView = sources.backingPlanesInRect(r);
    // At or under the cap, every aircraft in view that is not on the map yet goes on it, without
    // the overlap check.
    if (inView.size() <= std::size_t(fig.totalCap)) {
        for (const PlanePtr &plane : inView) {
            if (plane && !onMap(*plane))
                result.planesToAdd.push_back(plane);
        }
        return result;
    }

    // More aircraft in view than the cap: spread the new icons over a 3 x 3 grid.
    result.usedGrid = true;
    const int n = KVMarkerCycleRules::kGridSize;
    const double cw = r.width() / n;
    const double ch = r.height() / n;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const MapRect cell{{r.minX() + col * cw, r.minY() + row * ch}, {cw, ch}};
            std::size_t k = shown.countInRect(cell);
            // On a normal device, a cell already showing 30 of its 33 takes at most 3, and one
            // showing 34 is skipped.
            if (k > std::size_t(fig.cellCap))
                continue;
            int taken = 0;
            for (const PlanePtr &plane : sources.backingPlanesInRect(cell)) {
                // The index holds only the points shown at the tick's start, so aircraft taken in
                // this tick are not checked against each other.
                if (plane && !onMap(*plane) && !shown.anyInBox(plane->mapPoint())) {
                    result.planesToAdd.push_back(plane);
                    ++k;
                    ++taken;
                }
                if (taken >= fig.perCellPerTick || k >= std::size_t(fig.cellCap))
                    break;
            }
        }
    }
    return result;
}
