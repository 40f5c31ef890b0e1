/*
 * Selects and orders aircraft for the list screen. nearby() keeps those inside usable map bounds,
 * all() drops null entries, sortBy() orders them by a grid column, and isStillTracked() checks an
 * aircraft against the live feed. Rows are read through readRow() callbacks, and sortBy() reads
 * each row once into a key so that comparisons never touch the aircraft.
 */
#include "core/search/KVPlaneList.h"

#include "core/feed/kvLiveDataManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// One aircraft's sort value, read once.
struct PlaneListSortKey {
    QString text;
    double number = 0.0;
    // Position in the input, used afterwards to move the aircraft into sorted order.
    std::uint32_t index = 0;
};

// Numbers in a strict weak order: not-a-number after every number.
bool numberBefore(double a, double b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    if (aNan || bNan)
        return !aNan && bNan;
    return a < b;
}

} // namespace

bool KVPlaneList::boundsAreUsable(const std::optional<platform::GeoBounds> &bounds)
{
    // Bounds with south above north are refused; east below west is allowed and means the box
    // crosses the antimeridian.
    return bounds && bounds->isFinite() && bounds->south <= bounds->north;
}

bool KVPlaneList::boundsContain(const platform::GeoBounds &bounds, double lat, double lon)
{
    // The negated comparison also rejects a NaN latitude.
    if (!(lat >= bounds.south && lat <= bounds.north) || !std::isfinite(lon))
        return false;
    double span = bounds.east - bounds.west;
    if (span < 0)
        span += 360.0; // west of the meridian to east of it
    if (span >= 360.0)
        return true;
    // Example: west 170 and east -170 give span 20; longitude -175 gives offset 15 (inside), while
    // 0 gives 190 (outside).
    double offset = std::fmod(lon - bounds.west, 360.0);
    if (offset < 0)
        offset += 360.0;
    return offset <= span;
}

std::vector<KVPlaneList::PlanePtr> KVPlaneList::nearby(const QList<PlanePtr> &planes,
                                                       const std::optional<platform::GeoBounds> &bounds)
{
    std::vector<PlanePtr> out;
    if (!boundsAreUsable(bounds))
        return out;
    const platform::GeoBounds box = *bounds;
    for (const PlanePtr &plane : planes) {
        if (!plane)
            continue;
        const bool inside = plane->readRow([&box](const FeedRow &row) { return boundsContain(box, row.lat, row.lon); });
        if (inside)
            out.push_back(plane);
    }
    return out;
}

std::vector<KVPlaneList::PlanePtr> KVPlaneList::all(const QList<PlanePtr> &planes)
{
    std::vector<PlanePtr> out;
    out.reserve(std::size_t(planes.size()));
    for (const PlanePtr &plane : planes)
        if (plane)
            out.push_back(plane);
    return out;
}

void KVPlaneList::sortBy(std::vector<PlanePtr> &planes, QUILGridColumn::Field field, bool ascending)
{
    const bool numeric = QUILGridColumn::isNumeric(field);
    std::vector<PlaneListSortKey> keys(planes.size());
    for (std::size_t i = 0; i < planes.size(); ++i) {
        PlaneListSortKey &key = keys[i];
        key.index = std::uint32_t(i);
        // A null aircraft keeps the default key: empty text or 0.
        if (!planes[i])
            continue;
        planes[i]->readRow([&](const FeedRow &row) {
            if (numeric)
                key.number = QUILGridColumn::numberValue(row, field);
            else
                key.text = QUILGridColumn::textValue(row, field);
        });
    }
    auto before = [numeric](const PlaneListSortKey &a, const PlaneListSortKey &b) {
        return numeric ? numberBefore(a.number, b.number) : QString::compare(a.text, b.text, Qt::CaseSensitive) < 0;
    };
    // Stable sorting keeps feed order among equal keys in both directions; descending swaps the
    // arguments, so NaN comes first there.
    if (ascending)
        std::stable_sort(keys.begin(), keys.end(), before);
    else
        std::stable_sort(keys.begin(), keys.end(), [&before](const auto &a, const auto &b) { return before(b, a); });
    std::vector<PlanePtr> sorted;
    sorted.reserve(planes.size());
    for (const PlaneListSortKey &key : keys)
        sorted.push_back(std::move(planes[key.index]));
    planes = std::move(sorted);
}

bool KVPlaneList::isStillTracked(const kvLiveDataManager *feed, const PlanePtr &plane)
{
    if (!feed || !plane)
        return false;
    // True only when the feed's object for this hex is this very object, so an aircraft replaced
    // in the feed counts as gone.
    return feed->getPlaneObject(plane->adsHex()) == plane;
}
