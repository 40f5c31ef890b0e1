/*
 * Builds a prefix search over a fixed list of aircraft. The constructor reads each aircraft's
 * registration, flight number and callsign once through readRow and folds them with foldKey.
 * filter() then compares only those stored keys against the folded text, so later feed writes
 * never reach the keys.
 */
#include "core/search/KVPlaneListSearch.h"

#include "core/search/KVSearchIndex.h"

namespace {

bool keyBeginsWith(const QString &key, const QString &folded)
{
    return !key.isNull() && key.startsWith(folded);
}

QString foldedOrNull(const QString &text)
{
    // An empty field becomes a null key, which keyBeginsWith never matches, so an aircraft without
    // a registration cannot match through it.
    return text.isEmpty() ? QString() : KVPlaneListSearch::foldKey(text);
}

} // namespace

KVPlaneListSearch::KVPlaneListSearch(const std::vector<PlanePtr> &planes)
{
    m_keys.reserve(planes.size());
    for (const PlanePtr &plane : planes) {
        if (!plane)
            continue;
        Keys keys = plane->readRow([](const FeedRow &row) {
            return Keys{nullptr, row.planeReg, row.planeActualFlightNo, row.planeFlightNo};
        });
        keys.plane = plane;
        keys.reg = foldedOrNull(keys.reg);
        keys.flightNo = foldedOrNull(keys.flightNo);
        keys.callsign = foldedOrNull(keys.callsign);
        m_keys.push_back(std::move(keys));
    }
}

QString KVPlaneListSearch::foldKey(const QString &text)
{
    // One character at or above 0x80 sends the whole text to the full fold; plain ASCII only needs
    // upper case, e.g. "ba12" gives "BA12".
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return KVSearchIndex::fold(text);
    }
    return text.toUpper();
}

std::vector<KVPlaneListSearch::PlanePtr> KVPlaneListSearch::filter(const QString &text) const
{
    std::vector<PlanePtr> out;
    if (text.isEmpty())
        return out;
    const QString wanted = foldKey(text);
    for (const Keys &k : m_keys) {
        if (keyBeginsWith(k.reg, wanted) || keyBeginsWith(k.flightNo, wanted) || keyBeginsWith(k.callsign, wanted))
            out.push_back(k.plane);
    }
    return out;
}
