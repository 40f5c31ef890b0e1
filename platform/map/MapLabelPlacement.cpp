/*
 * Decides, for each whole zoom level, which country and city names fit on the world map without
 * overlapping, and does that work on one worker thread so that frames never wait for it.
 * shippedCandidates() lists the countries by area, then the cities in place-list order. compute()
 * walks that list and tries one or two boxes per name against an OccupancyGrid, keeping the first
 * box that is free. level() and the background task both build levels under m_compute and publish
 * each one through m_ready, which readers poll without locking.
 */
#include "platform/map/MapLabelPlacement.h"

#include "platform/geo/PlaceList.h"
#include "platform/map/BaseMapData.h"
#include "platform/map/MapViewport.h"
#include "platform/ui/Fonts.h"

#include <QFontMetricsF>
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace platform {

namespace {

// The collision grid's cell side, in view points.
constexpr double kGridCell = 128.0;
// Names made only of characters below this (Basic Latin to Latin Extended-B) are measured by
// their letters' advances.
constexpr char16_t kLatinLetters = 0x0250;

// Spatial index of placed boxes in one level's view points. Each box is listed in every kGridCell
// square it touches, so a query tests only the boxes in the same cells. Columns wrap at the
// world's width.
class OccupancyGrid {
public:
    explicit OccupancyGrid(double worldPoints)
        : m_world(worldPoints), m_across(std::max<int64_t>(1, int64_t(worldPoints / kGridCell)))
    {
    }

    bool isFree(const QRectF &box) const
    {
        bool free = true;
        // The inner return leaves only the lambda for this cell, so the remaining cells are still
        // visited, but free stays false.
        forEachCell(box, [&](int64_t key) {
            const auto it = m_cells.find(key);
            if (it == m_cells.end())
                return;
            for (uint32_t i : it->second) {
                const QRectF &other = m_boxes[i];
                // Across the antimeridian a box meets the other's copy one world away.
                for (double shift : {0.0, m_world, -m_world}) {
                    if (box.intersects(other.translated(shift, 0.0))) {
                        free = false;
                        return;
                    }
                }
            }
        });
        return free;
    }

    // Boxes are stored unpadded, while isFree() is given a box padded by kPadding, so two labels
    // end up at least kPadding apart.
    void insert(const QRectF &box)
    {
        const auto index = uint32_t(m_boxes.size());
        m_boxes.push_back(box);
        forEachCell(box, [&](int64_t key) { m_cells[key].push_back(index); });
    }

private:
    template <typename F>
    void forEachCell(const QRectF &box, F &&f) const
    {
        // Worked example: with 8 columns (a world 1024 points wide), a box from x 1000 to 1100
        // covers columns 7 and 8, and 8 wraps to column 0. x1 is capped at m_across - 1 past x0,
        // so a box wider than the world never lists a column twice.
        const int64_t x0 = int64_t(std::floor(box.left() / kGridCell));
        const int64_t x1 = std::min(int64_t(std::floor(box.right() / kGridCell)), x0 + m_across - 1);
        const int64_t y0 = int64_t(std::floor(box.top() / kGridCell));
        const int64_t y1 = int64_t(std::floor(box.bottom() / kGridCell));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                f((y + 1) * m_across + ((x % m_across) + m_across) % m_across);
    }

    double m_world;
    int64_t m_across;
    std::vector<QRectF> m_boxes;
    std::unordered_map<int64_t, std::vector<uint32_t>> m_cells;
};

// Whether the shared placement is made, and whether a worker is making it.
std::atomic<bool> sharedLoaded{false};
// Set by the first sharedIfLoaded() call, so only one load task is ever started.
std::atomic<bool> sharedLoading{false};

// The one worker thread that loads the places and places the names. The fonts that measure the
// names go with the application object, so the application drains the worker as it begins to
// close (a post routine), and no task starts after that.
class LabelWorker {
public:
    static LabelWorker &instance()
    {
        static LabelWorker worker;
        return worker;
    }

    // Registers drain() once, on the first task, so the application waits for the worker as it
    // shuts down. After drain() no task is accepted, and false is returned.
    bool start(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        if (!m_drainAdded) {
            qAddPostRoutine(&LabelWorker::drain);
            m_drainAdded = true;
        }
        m_pool.start(std::move(task));
        return true;
    }
    bool isClosed() const { return m_closed.load(); }

private:
    // With one thread, tasks run one after another in the order they were started.
    LabelWorker() { m_pool.setMaxThreadCount(1); }

    static void drain()
    {
        LabelWorker &worker = instance();
        {
            std::lock_guard lock(worker.m_mutex);
            worker.m_closed = true;
        }
        // Tasks check isClosed() between levels, so this wait ends after at most the level being
        // computed.
        worker.m_pool.waitForDone();
    }

    QThreadPool m_pool;
    std::mutex m_mutex;
    std::atomic<bool> m_closed{false};
    bool m_drainAdded = false;
};

} // namespace

// A width of -1 marks a candidate that has not been measured yet.
MapLabelPlacement::MapLabelPlacement(std::vector<Candidate> candidates)
    : m_candidates(std::move(candidates)), m_widths(m_candidates.size(), -1.0f)
{
}

std::shared_ptr<MapLabelPlacement> MapLabelPlacement::shared()
{
    static std::once_flag once;
    static std::shared_ptr<MapLabelPlacement> placement;
    // The load runs once, even when the worker and another thread call at the same time; the
    // second caller blocks until it ends. The release store after the pointer is set means a
    // thread that reads sharedLoaded as true also sees the placement.
    std::call_once(once, [] {
        placement = std::make_shared<MapLabelPlacement>(
            shippedCandidates(*BaseMapData::shared(BaseMapData::Detail::Medium), *PlaceList::shared()));
        sharedLoaded.store(true, std::memory_order_release);
    });
    return placement;
}

std::shared_ptr<MapLabelPlacement> MapLabelPlacement::sharedIfLoaded(int level)
{
    if (sharedLoaded.load(std::memory_order_acquire))
        return shared();
    // The exchange lets only the first caller start the task. The task loads the places on the
    // worker, then queues the levels from `level` outward.
    if (!sharedLoading.exchange(true))
        LabelWorker::instance().start([level] { shared()->prepareInBackground(level); });
    return nullptr;
}

std::vector<MapLabelPlacement::Candidate> MapLabelPlacement::shippedCandidates(const BaseMapData &countries,
                                                                               const PlaceList &places)
{
    std::vector<Candidate> out;
    std::vector<BaseMapData::Label> byArea = countries.labels();
    // Largest countries come first, so they win collisions; the stable sort keeps countries of
    // equal area in the base map's order.
    std::stable_sort(byArea.begin(), byArea.end(),
                     [](const BaseMapData::Label &a, const BaseMapData::Label &b) { return a.area > b.area; });
    for (const BaseMapData::Label &country : byArea) {
        const int first = firstLevelForArea(country.area);
        // Countries first named above kLastCountryLevel are left out, including those with no
        // positive area (level kMaxLevel + 1).
        if (first <= kLastCountryLevel)
            out.push_back({country.name, mapPointForCoordinate(country.coordinate), Kind::Country, first,
                           kLastCountryLevel});
    }
    // The place list is ordered by population already.
    for (const PlaceList::Place &place : places.places()) {
        const Kind kind = place.population >= kMajorCityPopulation ? Kind::MajorCity : Kind::City;
        out.push_back({place.name, mapPointForCoordinate(place.coordinate), kind,
                       firstLevelForPopulation(place.population), kMaxLevel});
    }
    return out;
}

int MapLabelPlacement::levelForZoom(double zoom)
{
    if (!std::isfinite(zoom))
        return 0;
    // NaN or an infinite zoom gives level 0. The 1e-6 keeps a zoom a hair under a whole number,
    // such as 2.9999999, at the level it rounds to (3).
    return std::clamp(int(std::floor(zoom + 1e-6)), 0, kMaxLevel);
}

int MapLabelPlacement::firstLevelForArea(double area)
{
    // Large countries are named on the whole world; each level down names countries a quarter
    // of the size.
    if (!(area > 0.0))
        return kMaxLevel + 1;
    // Worked examples: an area of 40 gives 2, an area of 10 gives 2 + log2(4)/2 = 3, and an area
    // of 160 gives 1. The -1e-9 keeps an exact result such as 3 from rounding up to 4 through
    // floating error.
    const double level = std::ceil(2.0 + std::log2(40.0 / area) / 2.0 - 1e-9);
    // Capped at 1 for the largest countries and at kMaxLevel + 1 for the smallest, which
    // shippedCandidates() drops.
    return int(std::clamp(level, 1.0, double(kMaxLevel + 1)));
}

int MapLabelPlacement::firstLevelForPopulation(qint64 population)
{
    struct Step {
        qint64 population;
        int level;
    };
    static constexpr Step kSteps[] = {{2000000, 3}, {1000000, 4}, {400000, 5}, {150000, 6}, {50000, 7}, {15000, 8}};
    // Steps run from the largest population down, so the first one met gives the level: 600000
    // gives 5, and 14999 falls through to 9.
    for (const Step &step : kSteps)
        if (population >= step.population)
            return step.level;
    return 9;
}

QFont MapLabelPlacement::fontFor(Kind kind)
{
    switch (kind) {
    case Kind::Country: {
        QFont font = Fonts::boldSystemFont(13.0);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return font;
    }
    case Kind::MajorCity: {
        QFont font = Fonts::systemFont(13.0);
        font.setWeight(QFont::DemiBold);
        return font;
    }
    case Kind::City:
        break;
    }
    return Fonts::systemFont(12.0);
}

double MapLabelPlacement::textWidth(uint32_t index)
{
    // Each width is measured once and cached. Callers hold m_compute, because m_widths and
    // m_advances are shared between the worker and level().
    float &width = m_widths[index];
    if (width >= 0.0f)
        return width;
    const Candidate &c = m_candidates[index];
    const QFont font = fontFor(c.kind);
    // Shaping every name of the list takes tens of milliseconds; for a city name in Latin
    // letters the sum of the letters' advances is as good (kerning only narrows the text, and
    // the image drawn is measured exactly).
    std::vector<float> &advances = m_advances[int(c.kind)];
    // Country names, which get letter spacing, and any name with a character at or past
    // kLatinLetters are shaped in full.
    bool latin = c.kind != Kind::Country;
    for (const QChar ch : c.name)
        latin = latin && ch.unicode() < kLatinLetters;
    if (!latin) {
        width = float(QFontMetricsF(font).horizontalAdvance(c.name));
        return width;
    }
    // The advance table is built once per kind, on its first Latin name. The indexes below stay in
    // range because every character was checked against kLatinLetters.
    if (advances.empty()) {
        const QFontMetricsF fm(font);
        advances.resize(kLatinLetters);
        for (char16_t u = 0; u < kLatinLetters; ++u)
            advances[u] = float(fm.horizontalAdvance(QChar(u)));
    }
    float sum = 0.0f;
    for (const QChar ch : c.name)
        sum += advances[ch.unicode()];
    width = sum;
    return width;
}

bool MapLabelPlacement::isReady(int level) const
{
    return m_ready[std::clamp(level, 0, kMaxLevel)].load(std::memory_order_acquire) != nullptr;
}

const MapLabelPlacement::Level *MapLabelPlacement::readyLevel(int level) const
{
    // Walks down from the requested level. A lower level's placement has fewer names, and they
    // still do not overlap at a higher zoom.
    for (int l = std::clamp(level, 0, kMaxLevel); l >= 0; --l)
        if (const Level *ready = m_ready[l].load(std::memory_order_acquire))
            return ready;
    return nullptr;
}

const MapLabelPlacement::Level &MapLabelPlacement::level(int level)
{
    level = std::clamp(level, 0, kMaxLevel);
    // Fast path without a lock: the acquire load pairs with the release store in compute(), so a
    // Level seen here is complete.
    if (const Level *ready = m_ready[level].load(std::memory_order_acquire))
        return *ready;
    std::lock_guard lock(m_compute);
    // Checked again under the lock, because the worker may have made this level while the caller
    // waited.
    if (!m_levels[level])
        compute(level);
    return *m_levels[level];
}

void MapLabelPlacement::prepareAll()
{
    for (int l = 0; l <= kMaxLevel; ++l)
        level(l);
}

bool MapLabelPlacement::prepareInBackground(int level)
{
    // The task keeps the placement alive.
    std::shared_ptr<MapLabelPlacement> self = weak_from_this().lock();
    if (!self)
        return false;
    // Only the first call starts the task; later calls return true without queuing another.
    if (m_preparing.exchange(true))
        return true;
    level = std::clamp(level, 0, kMaxLevel);
    return LabelWorker::instance().start([self, level] {
        // For level 5 the levels are made in the order 5, 6, 4, 7, 3, 8, 2, 9, 1, 10, 0, 11, 12.
        // Levels out of range are skipped, and closing the application stops the loop before the
        // next level.
        for (int d = 0; d <= kMaxLevel; ++d) {
            for (int l : {level + d, level - d}) {
                if (LabelWorker::instance().isClosed())
                    return;
                if (l < 0 || l > kMaxLevel || (d == 0 && l != level) || self->isReady(l))
                    continue;
                // The lock is taken per level, so a level() call on another thread waits for at
                // most one level's work.
                std::lock_guard lock(self->m_compute);
                if (!self->m_levels[l])
                    self->compute(l);
            }
        }
    });
    return true;
}

void MapLabelPlacement::compute(int level)
{
    auto placed = std::make_unique<Level>();
    // At level L the world is kTileSize × 2^L view points wide. scale turns map points into those
    // points, so boxes, padding and grid cells all share one unit.
    const double world = MapViewport::kTileSize * std::exp2(level);
    const double scale = world / kMapWorldSize;
    OccupancyGrid grid(world);

    struct Metrics {
        double ascent;
        double height;
    };
    Metrics metrics[3];
    // metrics is indexed by the enum's value: Country 0, City 1, MajorCity 2.
    for (Kind kind : {Kind::Country, Kind::City, Kind::MajorCity}) {
        const QFontMetricsF fm(fontFor(kind));
        metrics[int(kind)] = {fm.ascent(), fm.height()};
    }

    for (uint32_t i = 0; i < m_candidates.size(); ++i) {
        const Candidate &c = m_candidates[i];
        if (level < c.firstLevel || level > c.lastLevel)
            continue;
        // Candidates are visited in priority order, so each name is tested only against names
        // placed before it.
        const double w = textWidth(i);
        const Metrics &m = metrics[int(c.kind)];
        const QPointF at(c.point.x * scale, c.point.y * scale);
        // A country's name is centred on it; a city's name stands beside its dot, on the right
        // or, when that is taken, on the left.
        struct Option {
            QRectF box;
            QPointF text;
        };
        Option options[2];
        int optionCount = 1;
        if (c.kind == Kind::Country) {
            options[0] = {QRectF(-w / 2.0, -m.height / 2.0, w, m.height), QPointF(-w / 2.0, -m.height / 2.0 + m.ascent)};
        } else {
            // Worked example for w = 40: side = 2.5 + 3 + 40 = 45.5. The right box runs from x
            // -2.5 to 45.5 with its text from 5.5; the left box runs from -45.5 to 2.5 with its
            // text from -45.5. Both boxes cover the dot.
            const double side = kDotRadius + kDotGap + w;
            const double top = -m.height / 2.0;
            options[0] = {QRectF(-kDotRadius, top, side + kDotRadius, m.height),
                          QPointF(kDotRadius + kDotGap, top + m.ascent)};
            options[1] = {QRectF(-side, top, side + kDotRadius, m.height), QPointF(-side, top + m.ascent)};
            optionCount = 2;
        }
        // The right side is tried first. A name with neither side free is not placed at this
        // level.
        for (int o = 0; o < optionCount; ++o) {
            const QRectF box = options[o].box.translated(at);
            if (!grid.isFree(box.adjusted(-kPadding, -kPadding, kPadding, kPadding)))
                continue;
            grid.insert(box);
            placed->labels.push_back({i, c.point, options[o].box, options[o].text, c.kind != Kind::Country});
            const QRectF &b = options[o].box;
            // widest is the farthest any box edge lies from its point, so a drawer can widen its
            // search by this much to catch names whose point is outside the view.
            placed->widest = std::max({placed->widest, -b.left(), b.right(), -b.top(), b.bottom()});
            break;
        }
    }
    // Sorted by map x, so a drawer can find a visible x range by binary search.
    std::sort(placed->labels.begin(), placed->labels.end(),
              [](const Placed &a, const Placed &b) { return a.point.x < b.point.x; });
    m_levels[level] = std::move(placed);
    // The pointer is published only after the Level is complete. The release store pairs with the
    // acquire loads in isReady(), readyLevel() and level().
    m_ready[level].store(m_levels[level].get(), std::memory_order_release);
}

} // namespace platform
