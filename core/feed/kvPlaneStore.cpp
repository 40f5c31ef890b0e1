/*
 * Keeps the live aircraft in dense parallel slot arrays and merges each feed reply into them.
 * beginMerge() resets the per-reply maps. mergeRows() then either updates an aircraft's slot or
 * appends a new one, found through findSlot(). That lookup tries the previous reply's row-to-slot
 * link first and falls back to the hash. removalPass() queues the new aircraft's creation step,
 * drops the aircraft the reply did not list, and keeps this reply's row-to-slot map for the next
 * one. A filtered read first rebuilds the filter records when feed values were written outside the
 * merge.
 */
#include "core/feed/kvPlaneStore.h"

#include "core/model/KVSantaPlane.h"

#include "platform/foundation/Log.h"

#include <exception>
#include <typeinfo>
#include <utility>

namespace {

bool sameHex(const QString &a, const QString &b)
{
    // Strings sharing the same data and length are equal without comparing characters; anything
    // else falls back to a full comparison.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

// --- merge ---------------------------------------------------------------------------------------

void kvPlaneStore::beginMerge(const FeedReply &reply)
{
    m_creations.emplace();
    // Every slot starts as absent from this reply (-1); mergeRow marks the ones it meets, and
    // removalPass removes those still at -1.
    m_rowOfSlot.assign(m_planes.size(), -1);
    m_mergingSlotOfRow.assign(reply.rows.size(), -1);
    // The fast path is used only when the reply says it follows the last merged reply and gives
    // one previousIndex entry per row; a serial of 0 never links.
    m_mergingLinked = reply.previousSerial != 0 && reply.previousSerial == m_lastMergedSerial
        && reply.previousIndex.size() == reply.rows.size();
}

// The slot of the row's aircraft, or -1.
inline qsizetype kvPlaneStore::findSlot(const FeedReply &reply, std::size_t index) const
{
    const QString &hex = reply.rows[index].adsHex;
    if (m_mergingLinked) {
        const qint32 previous = reply.previousIndex[index];
        // The index and slot come from the reply and the saved map, so both are range-checked, and
        // the hex check confirms that the slot still holds the same aircraft; any failure falls
        // back to the hash.
        if (previous >= 0 && std::size_t(previous) < m_slotOfRow.size()) {
            const qint32 slot = m_slotOfRow[std::size_t(previous)];
            if (slot >= 0 && std::size_t(slot) < m_planes.size() && sameHex(m_hexOfSlot[std::size_t(slot)], hex))
                return slot;
        }
    }
    const auto it = m_slotByHex.constFind(hex);
    return it == m_slotByHex.cend() ? -1 : *it;
}

inline void kvPlaneStore::mergeRow(const FeedReply &reply, std::size_t index)
{
    const FeedRow &row = reply.rows[index];
    const qsizetype found = findSlot(reply, index);
    if (found >= 0) {
        const std::size_t slot = std::size_t(found);
        kvPlaneFilter::Key &key = m_filterKeys[slot];
        // The text part of the filter record is rebuilt only when the aircraft reports a change,
        // while the numbers are refreshed for every row.
        if (m_planes[slot]->mergeRow(row))
            key.setTexts(row);
        key.setNumbers(row);
        m_rowOfSlot[slot] = qint32(index);
        m_mergingSlotOfRow[index] = qint32(slot);
        return;
    }
    // This reopens a batch when rows arrive after finishCreations() has closed one, so those new
    // aircraft still get their creation step.
    if (!m_creations)
        m_creations.emplace();
    PlanePtr plane;
    if (row.dataType == 99)
        plane = KVSantaPlane::create(row, *m_creations);
    else
        plane = QUILPlane::create(row, *m_creations);
    // The new slot is the current size, so with 3 aircraft the new one takes slot 3 and all four
    // slot arrays grow together.
    const qint32 slot = qint32(m_planes.size());
    m_slotByHex.insert(row.adsHex, slot);
    m_planes.push_back(std::move(plane));
    m_filterKeys.emplace_back(row);
    m_hexOfSlot.push_back(row.adsHex);
    m_rowOfSlot.push_back(qint32(index));
    m_mergingSlotOfRow[index] = slot;
}

void kvPlaneStore::mergeRows(const FeedReply &reply, std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
        mergeRow(reply, i);
}

// Queues the creation step of the aircraft made since the last call.
void kvPlaneStore::finishCreations()
{
    if (m_creations) {
        QUILPlane::finishCreations(std::move(*m_creations));
        m_creations.reset();
    }
}

// Takes the aircraft out of slot `slot`, moving the last one into it.
void kvPlaneStore::removeSlot(std::size_t slot)
{
    // Requires a non-empty store and slot < size.
    const std::size_t last = m_planes.size() - 1;
    m_slotByHex.remove(m_hexOfSlot[slot]);
    if (slot != last) {
        m_planes[slot] = std::move(m_planes[last]);
        m_filterKeys[slot] = m_filterKeys[last];
        m_hexOfSlot[slot] = std::move(m_hexOfSlot[last]);
        m_rowOfSlot[slot] = m_rowOfSlot[last];
        // The moved aircraft's row now points at its new slot. For example, removing slot 1 of 5
        // moves slot 4 into 1, and its row r gets m_mergingSlotOfRow[r] = 1.
        if (m_rowOfSlot[slot] >= 0)
            m_mergingSlotOfRow[std::size_t(m_rowOfSlot[slot])] = qint32(slot);
        m_slotByHex.insert(m_hexOfSlot[slot], qsizetype(slot));
    }
    m_planes.pop_back();
    m_filterKeys.pop_back();
    m_hexOfSlot.pop_back();
    m_rowOfSlot.pop_back();
}

void kvPlaneStore::removalPass(const FeedReply &reply, bool keepMissing)
{
    // The creation step is queued before any removal, ahead of the reply's notifications.
    finishCreations();
    m_removeArray.clear();
    if (!keepMissing) {
        for (std::size_t slot = 0; slot < m_planes.size(); ++slot) {
            if (m_rowOfSlot[slot] < 0)
                m_removeArray.append(m_planes[slot]);
        }
        // Each removal is looked up again by hex because every removeSlot moves the last slot, so
        // positions collected above go stale.
        for (const PlanePtr &plane : std::as_const(m_removeArray)) {
            try {
                const auto it = m_slotByHex.constFind(plane->adsHex());
                if (it != m_slotByHex.cend())
                    removeSlot(std::size_t(*it));
            } catch (const std::exception &error) {
                platform::log(QStringLiteral("catching %@ reason %@"),
                              QString::fromLatin1(typeid(error).name()), QString::fromUtf8(error.what()));
            }
        }
    }
    // This merge's row-to-slot map becomes the link for the next reply's previousIndex.
    m_slotOfRow.swap(m_mergingSlotOfRow);
    m_mergingSlotOfRow.clear();
    m_lastMergedSerial = reply.serial;
}

// --- readers -------------------------------------------------------------------------------------

// Brings the filter records up to date after feed values were written outside the merge (which
// keeps them up to date itself).
void kvPlaneStore::refreshFilterKeys()
{
    const quint64 writes = QUILPlane::outsideRowWrites();
    // If the write counter is unchanged since the last rebuild, the records are current; otherwise
    // every record is rebuilt from its aircraft's row.
    if (writes == m_keysInStepWith)
        return;
    for (std::size_t i = 0; i < m_planes.size(); ++i)
        m_filterKeys[i] = kvPlaneFilter::Key(m_planes[i]->row());
    m_keysInStepWith = writes;
}

QList<kvPlaneStore::PlanePtr> kvPlaneStore::getPlaneArray(const kvPlaneFilter &filter)
{
    // With no clauses the records are never read, so every aircraft is copied out without a
    // refresh.
    if (!filter.hasClauses())
        return QList<PlanePtr>(m_planes.cbegin(), m_planes.cend());
    refreshFilterKeys();
    QList<PlanePtr> passed;
    const std::size_t n = m_planes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (filter.matches(m_filterKeys[i], *m_planes[i]))
            passed.append(m_planes[i]);
    }
    return passed;
}

kvPlaneStore::PlanePtr kvPlaneStore::getPlaneObject(const QString &adsHex) const
{
    const auto it = m_slotByHex.constFind(adsHex);
    return it == m_slotByHex.cend() ? nullptr : m_planes[std::size_t(*it)];
}

kvPlaneStore::PlanePtr kvPlaneStore::getFlightnoObject(const QString &flightNo) const
{
    // This is a linear scan in slot order, with no index by callsign.
    for (const PlanePtr &plane : m_planes) {
        if (plane->planeFlightNo() == flightNo)
            return plane;
    }
    return nullptr;
}

bool kvPlaneStore::flightNoExists(const QString &flightNo) const
{
    return getFlightnoObject(flightNo) != nullptr;
}

bool kvPlaneStore::doesPlaneExist(const QString &adsHex) const
{
    return m_slotByHex.contains(adsHex);
}
