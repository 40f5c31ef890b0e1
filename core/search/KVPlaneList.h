#pragma once

#include "core/model/QUILPlane.h"
#include "core/search/QUILGridColumn.h"
#include "platform/geo/Geometry.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

class kvLiveDataManager;

// The aircraft lists of the plane list and the older search screen: the nearby and the whole
// list taken from the store, and the header sort. The lists hold the aircraft objects; the
// feed keeps writing their values meanwhile, so every rule here reads each aircraft once (one
// snapshot of the values it needs) and works on those copies: a value changing halfway through
// a sort cannot break the order.
class KVPlaneList
{
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;

    // Bounds a nearby list can use: present, all four edges finite, south not above north.
    static bool boundsAreUsable(const std::optional<platform::GeoBounds> &bounds);
    // Whether a position lies inside the bounds, edges included. A longitude range whose west
    // edge lies east of its east edge (or that runs past +/-180) crosses the 180 degree meridian
    // and is measured eastward from the west edge; a range of 360 degrees or more holds every
    // longitude.
    static bool boundsContain(const platform::GeoBounds &bounds, double lat, double lon);

    // The aircraft of `planes` inside the bounds, in their order; none when the bounds are not
    // usable.
    static std::vector<PlanePtr> nearby(const QList<PlanePtr> &planes, const std::optional<platform::GeoBounds> &bounds);
    // Every aircraft of `planes`, in their order.
    static std::vector<PlanePtr> all(const QList<PlanePtr> &planes);

    // Sorts by one value of each aircraft, ascending or descending, keeping the present order
    // of equal values. Texts compare by their characters, numbers by value (not-a-number after
    // every number ascending, before them descending).
    static void sortBy(std::vector<PlanePtr> &planes, QUILGridColumn::Field field, bool ascending);

    // Whether the store still holds this very aircraft (not gone, not replaced by a new object
    // for its hex code).
    static bool isStillTracked(const kvLiveDataManager *feed, const PlanePtr &plane);
};
