#pragma once

#include "platform/geo/Geometry.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class BaseMapData;
class PlaceList;

// Where the map's place names go at each whole zoom level: country names and city names,
// placed greedily in priority order (the candidates' order: countries by size, then cities by
// population) so that no two labels overlap. A level's placement is made once, on first
// request, for the whole world, and holds for every zoom from that level up to the next: as
// the map zooms in, places only move apart while the labels keep their size. Thread-safe;
// one shared instance serves every map view.
class MapLabelPlacement : public std::enable_shared_from_this<MapLabelPlacement> {
public:
    enum class Kind : uint8_t { Country, City, MajorCity };

    struct Candidate {
        QString name;
        MapPoint point;
        Kind kind = Kind::City;
        int firstLevel = 0; // the lowest level it is named at
        int lastLevel = 0;  // the highest
    };
    // One placed label. `box` (text and, for a city, its dot) and `textOrigin` (the start of the
    // text's baseline) are in view points relative to the place's point on the view.
    struct Placed {
        uint32_t candidate = 0;
        MapPoint point;
        QRectF box;
        QPointF textOrigin;
        bool dot = false;
    };
    struct Level {
        std::vector<Placed> labels; // by point.x
        double widest = 0.0;        // the largest distance of a box edge from its point
    };

    static constexpr int kMaxLevel = 12;
    // The space kept free around every label.
    static constexpr double kPadding = 5.0;
    // Cities of this size and more are named in a larger type.
    static constexpr qint64 kMajorCityPopulation = 500000;
    static constexpr double kDotRadius = 2.5;
    static constexpr double kDotGap = 3.0;

    // Candidates in priority order: those earlier win a collision.
    explicit MapLabelPlacement(std::vector<Candidate> candidates);

    // The countries of the base map's labels and the cities of the shipped place list, loaded
    // now if they are not yet.
    static std::shared_ptr<MapLabelPlacement> shared();
    // The same without waiting: null while it is loading, and the first call starts loading it
    // on a worker thread, then placing its levels from `level` on.
    static std::shared_ptr<MapLabelPlacement> sharedIfLoaded(int level);
    static std::vector<Candidate> shippedCandidates(const BaseMapData &countries, const PlaceList &places);

    // The whole zoom level whose placement is drawn at a zoom.
    static int levelForZoom(double zoom);
    // The level from which a country of this area (square degrees), or a city of this
    // population, is named.
    static int firstLevelForArea(double area);
    static int firstLevelForPopulation(qint64 population);
    // Countries are named up to this level; above it the map shows a region's cities.
    static constexpr int kLastCountryLevel = 7;
    static QFont fontFor(Kind kind);

    const std::vector<Candidate> &candidates() const { return m_candidates; }

    // The placement of a level (clamped to 0..kMaxLevel), made now if it is not made yet.
    const Level &level(int level);
    // Every level's placement, made now where missing.
    void prepareAll();
    bool isReady(int level) const;
    // Without waiting: the placement of the level if it is made, else that of the nearest level
    // below it that is made (which holds at this zoom too, with fewer names), else null.
    const Level *readyLevel(int level) const;
    // Makes the placement of every level on a worker thread, the nearest to `level` first
    // (once; only for a placement owned by a shared pointer). False when it cannot.
    bool prepareInBackground(int level);

private:
    void compute(int level);
    double textWidth(uint32_t index);

    std::vector<Candidate> m_candidates;
    std::vector<float> m_widths; // per candidate, measured on first use (under m_compute)
    // Advances of the Latin letters per kind of label, measured on first use (under m_compute).
    std::array<std::vector<float>, 3> m_advances;
    std::mutex m_compute;
    std::array<std::unique_ptr<Level>, kMaxLevel + 1> m_levels;
    std::array<std::atomic<const Level *>, kMaxLevel + 1> m_ready{};
    std::atomic<bool> m_preparing{false};
};

} // namespace platform
