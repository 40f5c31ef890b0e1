#include "map/KVMarkerCull.h"

#include "map/KVMarkerCycleRules.h"

#include "core/model/QUILPlane.h"

#include <algorithm>
#include <unordered_set>

bool KVMarkerCull::applies(const Input &input)
{
    const auto fig = KVMarkerCycleRules::figures(input.slowDevice);
    return input.zoomLevel <= KVMarkerCycleRules::kCullMaxZoom
        && input.backingPlanesInRect > std::size_t(fig.cullCount);
}

std::vector<KVMarkerCull::ObjectPtr> KVMarkerCull::plan(
    const Input &input, const std::vector<PlanePtr> &shownPlanes,
    const std::function<std::vector<ObjectPtr>(const QUILPlane &)> &overlaps)
{
    if (!applies(input) || !overlaps)
        return {};
    // Each aircraft in turn puts the objects of its box on the list and takes itself off it,
    // so an aircraft stays exactly when no aircraft met after it had it in its box.
    std::vector<ObjectPtr> list;
    for (const PlanePtr &plane : shownPlanes) {
        if (!plane)
            continue;
        for (ObjectPtr &o : overlaps(*plane)) {
            if (o)
                list.push_back(std::move(o));
        }
        const QUILAnnotation *self = plane.get();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [self](const ObjectPtr &o) { return o.get() == self; }),
                   list.end());
    }
    std::vector<ObjectPtr> result;
    std::unordered_set<const QUILAnnotation *> seen;
    for (ObjectPtr &o : list) {
        if (o.get() == input.selected || !seen.insert(o.get()).second)
            continue;
        result.push_back(std::move(o));
    }
    return result;
}
