#pragma once

#include "core/feed/FeedReply.h"
#include "core/filter/kvPlaneFilter.h"
#include "core/model/QUILPlane.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The aircraft store of the live feed: hex code -> QUILPlane, one object per hex code, updated
// in place by later rows.
//
// Confinement: the store has no lock and is not thread-safe. Every method must run on the
// feed's serial queue "com.quillmere.serialqueue" (kvLiveDataManager::serialQueue()); that queue
// orders the merge tasks, the removal pass and the readers' snapshots. kvLiveDataManager owns
// the store and the queue, and its readers call in through a synchronous task on the queue.
//
// Layout: the aircraft sit in dense slots, with the compact filter record of each aircraft
// (kvPlaneFilter::Key) in a parallel array, so that a filtered getPlaneArray() reads the records
// one after the other and touches an aircraft only when it passes. A removal moves the last slot
// into the freed one.
//
// Merge of one reply: beginMerge(), then mergeRows() over all of its rows in order (in as many
// tasks and ranges as the caller likes), then removalPass(). A new aircraft is stored by its own mergeRow(),
// so a later row for the same hex code (of this reply or the next) finds it; the main-queue
// creation step of the reply's new aircraft (positions, map point, titles) is prepared by the
// merge and queued in one task by removalPass(), ahead of the reply's notifications.
class kvPlaneStore
{
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;

    // --- merge ---------------------------------------------------------------------------------
    // The first step of a reply's merge. The settings the new aircraft's titles depend on are
    // read here.
    void beginMerge(const FeedReply &reply);
    // Rows [first, end) of the reply, in order: each updates its stored aircraft or creates and
    // stores a new one.
    void mergeRows(const FeedReply &reply, std::size_t first, std::size_t end);
    // Right after the reply's rows: queues the new aircraft's creation step, then, unless
    // keepMissing, removes every stored aircraft that the reply does not list (they make up
    // getRemoveArray() until the next pass).
    void removalPass(const FeedReply &reply, bool keepMissing);

    // --- readers -------------------------------------------------------------------------------
    // Every aircraft that passes the filter (all of them when it has no clauses), in slot order.
    // Non-const: the filter records are brought up to date first when feed values were written
    // outside the merge.
    QList<PlanePtr> getPlaneArray(const kvPlaneFilter &filter);
    PlanePtr getPlaneObject(const QString &adsHex) const;
    // The first aircraft (in slot order) whose callsign equals flightNo exactly, or null.
    PlanePtr getFlightnoObject(const QString &flightNo) const;
    bool flightNoExists(const QString &flightNo) const;
    bool doesPlaneExist(const QString &adsHex) const;
    // The aircraft removed by the latest removal pass.
    const QList<PlanePtr> &getRemoveArray() const { return m_removeArray; }
    qsizetype count() const { return qsizetype(m_planes.size()); }

private:
    void mergeRow(const FeedReply &reply, std::size_t index);
    qsizetype findSlot(const FeedReply &reply, std::size_t index) const;
    void finishCreations();
    void removeSlot(std::size_t slot);
    void refreshFilterKeys();

    // Hex code -> slot; `m_planes`, `m_filterKeys` and `m_hexOfSlot` are parallel.
    QHash<QString, qsizetype> m_slotByHex;
    std::vector<PlanePtr> m_planes;
    std::vector<kvPlaneFilter::Key> m_filterKeys;
    std::vector<QString> m_hexOfSlot;
    // The reply being merged: slot -> its row there (-1: not in it) and row -> slot. After the
    // merge `m_slotOfRow` is kept for the next reply, whose rows name their row in this one
    // (FeedReply::previousIndex), so that the merge finds most aircraft without a lookup.
    std::vector<qint32> m_rowOfSlot;
    std::vector<qint32> m_slotOfRow;
    std::vector<qint32> m_mergingSlotOfRow;
    quint64 m_lastMergedSerial = 0;
    bool m_mergingLinked = false;
    // QUILPlane::outsideRowWrites() when the filter records were last known to match.
    quint64 m_keysInStepWith = 0;
    QList<PlanePtr> m_removeArray;
    // New aircraft of the reply being merged, finished together on the main queue.
    std::optional<QUILPlane::CreationBatch> m_creations;
};
