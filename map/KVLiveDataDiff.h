#pragma once

#include "platform/geo/MapAnnotation.h"

#include <QtGlobal>

#include <memory>
#include <unordered_set>
#include <vector>

class QUILPlane;

// The difference between the feed's filtered aircraft list and the map's backing index, worked
// out off the main thread from copies taken on it, plus the generation rule that decides
// whether a finished diff may still be applied.
class KVLiveDataDiff
{
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;
    using AnnotationPtr = std::shared_ptr<platform::MapAnnotation>;

    struct Result {
        std::vector<PlanePtr> toRemove; // in the backing index, not in the list
        std::vector<PlanePtr> toAdd;    // in the list, not in the backing index
        // Every aircraft of the list, to find the shown icons of dropped aircraft when the diff
        // is applied (the visible map may have changed while the diff ran).
        std::shared_ptr<const std::unordered_set<const platform::MapAnnotation *>> listed;
    };

    // Any thread: `planes` is the filtered list, `backing` a copy of the backing index.
    static Result compute(const std::vector<PlanePtr> &planes, const std::vector<PlanePtr> &backing);

    // The aircraft among `shown` (the visible map's annotations) that are not in the list.
    static std::vector<AnnotationPtr> stale(const std::vector<AnnotationPtr> &shown,
                                            const std::unordered_set<const platform::MapAnnotation *> &listed);

    // Orders the diffs and rebuilds of one screen (main thread). A diff takes a ticket when it
    // copies the lists; it may be applied only while nothing (no diff, no rebuild) has changed
    // the backing index since, because its lists describe the index as it was then. A diff that
    // comes back too late is dropped; when it was the newest one asked for, the caller runs a
    // fresh one so that the latest feed state still reaches the map.
    class Generation
    {
    public:
        struct Ticket {
            quint64 issued = 0;
            quint64 appliedBefore = 0;
        };
        Ticket begin();
        bool canApply(const Ticket &ticket) const { return ticket.appliedBefore == m_applied; }
        bool isNewest(const Ticket &ticket) const { return ticket.issued == m_issued; }
        // A diff or a rebuild has changed the backing index.
        void markApplied() { ++m_applied; }
        quint64 appliedCount() const { return m_applied; }

    private:
        quint64 m_issued = 0;
        quint64 m_applied = 0;
    };
};
