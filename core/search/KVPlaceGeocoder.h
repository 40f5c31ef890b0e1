#pragma once

#include "core/search/KVSearchResult.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {
class PlaceList;
}

// Forward geocoding without a network service: the places of the shipped place list
// (platform::PlaceList) whose name begins with the phrase, ignoring case and diacritics, the most
// populous first.
class KVPlaceGeocoder
{
public:
    // The shipped list.
    KVPlaceGeocoder();
    // A list in the same format (tests). Lines that do not fit are skipped.
    explicit KVPlaceGeocoder(const QByteArray &tsv);

    // At most `limit` places; none for an empty phrase.
    std::vector<KVPlace> geocode(const QString &phrase, int limit = 10) const;
    std::size_t placeCount() const { return m_places.size(); }
    int skippedLines() const { return m_skipped; }

private:
    void load(const platform::PlaceList &list);

    struct Entry {
        KVPlace place;
        QString folded;
    };
    std::vector<Entry> m_places;
    int m_skipped = 0;
};
