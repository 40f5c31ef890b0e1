/*
 * Diffs the feed's aircraft list against a copy of the backing index by pointer identity, giving
 * the additions, the removals and the listed set that stale later checks against the shown map
 * annotations. Generation::begin stamps each diff with the issue count and the apply count at copy
 * time.
 */
#include "map/KVLiveDataDiff.h"

#include "core/model/QUILPlane.h"

KVLiveDataDiff::Result KVLiveDataDiff::compute(const std::vector<PlanePtr> &planes,
                                               const std::vector<PlanePtr> &backing)
{
    Result result;
    auto listed = std::make_shared<std::unordered_set<const platform::MapAnnotation *>>();
    listed->reserve(planes.size() * 2 + 1);
    for (const PlanePtr &p : planes) {
        if (p)
            listed->insert(static_cast<const platform::MapAnnotation *>(p.get()));
    }
    std::unordered_set<const platform::MapAnnotation *> held;
    held.reserve(backing.size() * 2 + 1);
    for (const PlanePtr &p : backing) {
        if (!p)
            continue;
        const auto *key = static_cast<const platform::MapAnnotation *>(p.get());
        held.insert(key);
        // Membership is by object address, so an equal-valued but distinct aircraft object counts
        // as a different aircraft.
        if (!listed->count(key))
            result.toRemove.push_back(p);
    }
    for (const PlanePtr &p : planes) {
        // toAdd keeps the list's order; a pointer listed twice is added twice.
        if (p && !held.count(static_cast<const platform::MapAnnotation *>(p.get())))
            result.toAdd.push_back(p);
    }
    result.listed = std::move(listed);
    return result;
}

std::vector<KVLiveDataDiff::AnnotationPtr> KVLiveDataDiff::stale(
    const std::vector<AnnotationPtr> &shown,
    const std::unordered_set<const platform::MapAnnotation *> &listed)
{
    std::vector<AnnotationPtr> result;
    for (const AnnotationPtr &a : shown) {
        // Only aircraft count; airport and other annotations are never reported stale.
        if (a && !listed.count(a.get()) && dynamic_cast<const QUILPlane *>(a.get()))
            result.push_back(a);
    }
    return result;
}

KVLiveDataDiff::Generation::Ticket KVLiveDataDiff::Generation::begin()
{
    // Example: after a third begin with one apply, the ticket is {3, 1}; canApply holds until the
    // next markApplied.
    return Ticket{++m_issued, m_applied};
}
