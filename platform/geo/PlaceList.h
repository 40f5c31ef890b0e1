#pragma once

#include "platform/geo/Geometry.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

// The shipped list of populated places ("cities.tsv": name, country, latitude, longitude,
// population per tab-separated line, '#' comments), most populous first. The offline place
// search and the map's city names both read it. Immutable once built; shared between threads.
class PlaceList {
public:
    struct Place {
        QString name;
        QString country;
        Coordinate coordinate;
        qint64 population = 0;
    };

    // A list in the shipped format. Lines that do not fit (too few fields, a name or country
    // missing, a number that does not read, a position off the globe) are skipped and counted.
    explicit PlaceList(const QByteArray &tsv);

    // The shipped list, read on first use (thread-safe); empty when the file is missing.
    static std::shared_ptr<const PlaceList> shared();

    const std::vector<Place> &places() const { return m_places; }
    int skippedLines() const { return m_skipped; }

private:
    std::vector<Place> m_places;
    int m_skipped = 0;
};

} // namespace platform
