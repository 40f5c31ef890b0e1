/*
 * Loads the place list once into entries that pair each place with its folded name, then answers
 * phrase lookups by prefix over those entries.
 */
#include "core/search/KVPlaceGeocoder.h"

#include "core/search/KVSearchIndex.h"
#include "platform/geo/PlaceList.h"

KVPlaceGeocoder::KVPlaceGeocoder() { load(*platform::PlaceList::shared()); }

KVPlaceGeocoder::KVPlaceGeocoder(const QByteArray &tsv) { load(platform::PlaceList(tsv)); }

void KVPlaceGeocoder::load(const platform::PlaceList &list)
{
    m_skipped = list.skippedLines();
    m_places.reserve(list.places().size());
    for (const platform::PlaceList::Place &p : list.places()) {
        const KVPlace place{p.name, p.country, p.coordinate.latitude, p.coordinate.longitude, p.population};
        // Folding here, once per place, spares geocode() from folding every name on each call.
        m_places.push_back({place, KVSearchIndex::fold(p.name)});
    }
}

std::vector<KVPlace> KVPlaceGeocoder::geocode(const QString &phrase, int limit) const
{
    std::vector<KVPlace> out;
    if (phrase.trimmed().isEmpty())
        return out;
    const QString wanted = KVSearchIndex::fold(phrase.trimmed());
    // Results keep the list's order and stop at the limit; a limit of zero or less gives none.
    for (const Entry &e : m_places) {
        if (int(out.size()) >= limit)
            break;
        if (e.folded.startsWith(wanted))
            out.push_back(e.place);
    }
    return out;
}
