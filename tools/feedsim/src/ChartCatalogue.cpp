/*
 * Describes a fixed set of simulated map charts as a JSON catalogue and draws their 256-pixel PNG
 * tiles with Qt. chartSpecs builds the chart list once; renderCatalogue turns each chart into an
 * entry whose URL is tileBase plus the chart id and a slash, and can mix in malformed entries.
 * renderChartTile projects a chart's bounds to Web Mercator pixels for the requested tile, rejects
 * tiles outside it, then paints a tinted area, a graticule, airways between generated navigation
 * aids and a border.
 */
#include "tools/feedsim/src/ChartCatalogue.h"

#include "tools/feedsim/src/Geo.h"
#include "tools/feedsim/src/Render.h"
#include "tools/feedsim/src/World.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace feedsim {

namespace {

// The latitude where the square Web Mercator map ends; clamping to it keeps tan and 1/cos finite
// near the poles.
constexpr double kMercatorLimit = 85.05112878;

// Global pixel position at zoom z of a coordinate (Web Mercator, 256-pixel tiles).
double pixelX(double lon, int z) { return (lon + 180.0) / 360.0 * 256.0 * std::ldexp(1.0, z); }
// Latitude 0 at zoom 0 gives 128, the map's middle; y grows southward, so a chart's north edge has
// the smaller value.
double pixelY(double lat, int z)
{
    const double l = std::clamp(lat, -kMercatorLimit, kMercatorLimit) * geo::kDegToRad;
    return (1.0 - std::log(std::tan(l) + 1.0 / std::cos(l)) / geo::kPi) / 2.0 * 256.0 * std::ldexp(1.0, z);
}

// Unpacks 0xRRGGBB: 0x1f7a8c gives red 31, green 122, blue 140, with the alpha given by the
// caller.
QColor colourOf(const ChartSpec &chart, int alpha)
{
    return QColor(int((chart.colour >> 16) & 0xff), int((chart.colour >> 8) & 0xff), int(chart.colour & 0xff), alpha);
}

struct Navaid {
    double lat, lon;
};

// Fixed navigation aids of a chart: spread over its bounds by a generator keyed by its id.
std::vector<Navaid> navaidsOf(const ChartSpec &chart)
{
    // Folds each byte of the id into the key by multiplying by 131, so the key depends only on the
    // id and every tile of a chart is drawn from the same aids.
    std::uint64_t key = 0;
    for (char c : chart.id)
        key = key * 131 + std::uint8_t(c);
    Rng rng(key);
    std::vector<Navaid> out;
    for (int i = 0; i < 14; ++i)
        out.push_back({rng.uniform(chart.south, chart.north), rng.uniform(chart.west, chart.east)});
    return out;
}

void appendEntry(std::string &out, const std::string &url, const std::string &name, const std::string &metadata)
{
    out += "{\"product_url\":";
    appendJsonString(out, url);
    out += ",\"product_description\":";
    appendJsonString(out, name);
    // The metadata is inserted as raw text and must already be valid JSON; an empty string leaves
    // the key out entirely.
    if (!metadata.empty()) {
        out += ",\"product_metadata\":";
        out += metadata;
    }
    out += '}';
}

std::string metadataOf(const ChartSpec &c)
{
    std::string m = "{\"minzoom\":";
    appendInt(m, c.minZoom);
    m += ",\"maxzoom\":";
    appendInt(m, c.maxZoom);
    // Bounds form a single JSON string in west, south, east, north order rather than an array.
    m += ",\"bounds\":\"";
    appendFixed(m, c.west, 4);
    m += ',';
    appendFixed(m, c.south, 4);
    m += ',';
    appendFixed(m, c.east, 4);
    m += ',';
    appendFixed(m, c.north, 4);
    m += "\"}";
    return m;
}

} // namespace

const std::vector<ChartSpec> &chartSpecs()
{
    // The lambda runs once, on first call, and the vector is never changed after that, so pointers
    // from chartById stay valid.
    static const std::vector<ChartSpec> charts = [] {
        std::vector<ChartSpec> c;
        c.push_back({"alps-ifr", "Alps IFR Enroute Low", true, 5.5, 44.0, 16.5, 48.5, 5, 11, 0x1f7a8c});
        c.push_back({"swiss-vfr", "Switzerland VFR", true, 5.9, 45.8, 10.5, 47.8, 6, 12, 0xb0306a});
        c.push_back({"newyork-tac", "New York Terminal Area", true, -75.2, 39.9, -72.4, 41.5, 7, 12, 0x8a5a14});
        // The world chart sets no bounds or zooms here and has hasMetadata false, so its catalogue
        // entry carries no metadata and its tiles draw no aids.
        ChartSpec world{"world-planning", "World Planning Chart", false};
        world.colour = 0x6b5b95;
        c.push_back(world);
        return c;
    }();
    return charts;
}

const ChartSpec *chartById(std::string_view id)
{
    for (const ChartSpec &c : chartSpecs())
        if (c.id == id)
            return &c;
    return nullptr;
}

std::string renderCatalogue(const std::string &tileBase, bool badEntries)
{
    std::vector<std::string> items;
    for (const ChartSpec &c : chartSpecs()) {
        std::string entry;
        // hasMetadata decides whether an entry carries zooms and bounds.
        appendEntry(entry, tileBase + c.id + "/", c.name, c.hasMetadata ? metadataOf(c) : std::string());
        items.push_back(std::move(entry));
    }
    if (badEntries) {
        // Relies on alps-ifr being first in chartSpecs.
        const ChartSpec &alps = chartSpecs().front();
        const std::string url = tileBase + alps.id + "/";
        std::string deep;
        appendEntry(deep, url, "Alps Detail (zoom 40)",
                    "{\"minzoom\":9,\"maxzoom\":40,\"bounds\":\"9.0,46.0,11.0,47.0\"}");
        items.push_back(std::move(deep));
        static const char *const kStrays[] = {
            "{\"product_url\":\"http://127.0.0.1/x/\",\"product_description\":17}",
            "{\"product_url\":\"http://127.0.0.1/x/\",\"product_description\":\"Three Numbers\","
            "\"product_metadata\":{\"minzoom\":5,\"maxzoom\":9,\"bounds\":\"5,45,10\"}}",
            "{\"product_url\":\"http://127.0.0.1/x/\",\"product_description\":\"Beyond The Pole\","
            "\"product_metadata\":{\"minzoom\":5,\"maxzoom\":9,\"bounds\":\"5,95,10,100\"}}",
            "{\"product_url\":\"http://127.0.0.1/x/\",\"product_description\":\"Zoom As Text\","
            "\"product_metadata\":{\"minzoom\":\"5\",\"maxzoom\":9,\"bounds\":\"5,45,10,47\"}}",
            "{\"product_url\":\"http://127.0.0.1/x/\",\"product_description\":\"Upside Down\","
            "\"product_metadata\":{\"minzoom\":9,\"maxzoom\":4,\"bounds\":\"5,45,10,47\"}}",
            "{\"product_url\":\"http://127.0.0.1/x/\",\"product_description\":\"Metadata As Text\","
            "\"product_metadata\":\"5,45,10,47\"}",
            "{\"product_url\":\"ftp://127.0.0.1/charts/\",\"product_description\":\"FTP Chart\","
            "\"product_metadata\":{\"minzoom\":5,\"maxzoom\":9,\"bounds\":\"5,45,10,47\"}}",
            "\"chart\"",
        };
        // Each stray after a valid entry while both last, then the rest of them.
        std::vector<std::string> mixed;
        // Interleaves up to the longer list: the 4 charts plus the deep entry make 5 items against
        // 8 strays, giving item, stray pairs for indexes 0 to 4, then strays 5 to 7 alone.
        const std::size_t n = std::max(items.size(), std::size(kStrays));
        for (std::size_t i = 0; i < n; ++i) {
            if (i < items.size())
                mixed.push_back(items[i]);
            if (i < std::size(kStrays))
                mixed.emplace_back(kStrays[i]);
        }
        items = std::move(mixed);
    }
    return renderArray(items);
}

std::optional<std::string> renderChartTile(const ChartSpec &chart, int z, int x, int y)
{
    // Refuses zooms outside the chart's own range or above 30, and negative tile indexes.
    if (z < chart.minZoom || z > chart.maxZoom || z > 30 || x < 0 || y < 0)
        return std::nullopt;
    const double n = std::ldexp(1.0, z);
    // A tile index must be below 2^z; z=3 allows 0 to 7.
    if (x >= n || y >= n)
        return std::nullopt;
    const double ox = x * 256.0, oy = y * 256.0;
    const QRectF area(QPointF(pixelX(chart.west, z) - ox, pixelY(chart.north, z) - oy),
                      QPointF(pixelX(chart.east, z) - ox, pixelY(chart.south, z) - oy));
    // Tiles that do not overlap the chart's projected rectangle produce no image.
    if (!area.intersects(QRectF(0, 0, 256, 256)))
        return std::nullopt;

    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(area);
        p.fillRect(area, colourOf(chart, 60));
        auto at = [&](double lat, double lon) { return QPointF(pixelX(lon, z) - ox, pixelY(lat, z) - oy); };

        // Graticule, finer as the zoom grows.
        const double step = z < 4 ? 30.0 : z < 7 ? 1.0 : z < 10 ? 0.5 : 0.25;
        p.setPen(QPen(colourOf(chart, 110), 1.0));
        // Starts at the first multiple of step at or east of the edge: alps west 5.5 at step 1
        // gives 6; the clip rect trims lines to the chart.
        for (double lon = std::ceil(chart.west / step) * step; lon <= chart.east; lon += step)
            p.drawLine(at(chart.north, lon), at(chart.south, lon));
        for (double lat = std::ceil(chart.south / step) * step; lat <= chart.north; lat += step)
            p.drawLine(at(lat, chart.west), at(lat, chart.east));

        // Airways: each aid joined to its two nearest neighbours.
        const std::vector<Navaid> aids = chart.hasMetadata ? navaidsOf(chart) : std::vector<Navaid>{};
        p.setPen(QPen(colourOf(chart, 220), 2.0));
        for (std::size_t i = 0; i < aids.size(); ++i) {
            std::vector<std::pair<double, std::size_t>> near;
            for (std::size_t j = 0; j < aids.size(); ++j)
                if (j != i)
                    near.push_back({std::hypot(aids[i].lat - aids[j].lat, aids[i].lon - aids[j].lon), j});
            std::sort(near.begin(), near.end());
            // min copes with charts of fewer than three aids; mutual neighbours get their joining
            // line drawn twice.
            for (std::size_t k = 0; k < std::min<std::size_t>(2, near.size()); ++k) {
                const Navaid &o = aids[near[k].second];
                p.drawLine(at(aids[i].lat, aids[i].lon), at(o.lat, o.lon));
            }
        }
        for (const Navaid &a : aids) {
            const QPointF c = at(a.lat, a.lon);
            QPainterPath hexagon;
            for (int k = 0; k < 6; ++k) {
                const double angle = geo::kPi / 3.0 * k;
                const QPointF corner = c + QPointF(7.0 * std::cos(angle), 7.0 * std::sin(angle));
                k == 0 ? hexagon.moveTo(corner) : hexagon.lineTo(corner);
            }
            hexagon.closeSubpath();
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawPath(hexagon);
            p.setBrush(colourOf(chart, 255));
            p.drawEllipse(c, 2.0, 2.0);
        }

        // The chart's border.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colourOf(chart, 255), 3.0));
        // Insetting by half the 3-pixel pen keeps the whole stroke inside the clip rect.
        p.drawRect(area.adjusted(1.5, 1.5, -1.5, -1.5));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The encoded PNG bytes are returned as a binary std::string.
    return png.toStdString();
}

} // namespace feedsim
