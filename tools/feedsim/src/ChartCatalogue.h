#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace feedsim {

// One aviation chart of the chart host: a tile set over a real region.
struct ChartSpec {
    std::string id;          // its folder under /charts/tiles/
    std::string name;        // "product_description"
    bool hasMetadata = true; // false: the catalogue gives no "product_metadata" for it
    double west = -180, south = -85.05112878, east = 180, north = 85.05112878;
    int minZoom = 0;
    int maxZoom = 0;
    std::uint32_t colour = 0x336699; // RGB of its tint and lines
};

// The charts of the host: three over real regions (a Swiss chart lying over the Alpine one) and
// a planning chart of the whole world without metadata (its tiles exist at zoom 0 only).
const std::vector<ChartSpec> &chartSpecs();
const ChartSpec *chartById(std::string_view id);

// The catalogue: a JSON array with one entry per chart, "product_url" = tileBase + id + "/"
// (tileBase ends in "/charts/tiles/"). With badEntries, entries that do not fit stand among the
// valid ones: a name that is a number, a "bounds" of three numbers or beyond the pole, a zoom
// given as text, a zoom range upside down, metadata that is not an object, an ftp address and
// an element that is a plain text; one more chart asks for zoom 40 (the application clamps it).
std::string renderCatalogue(const std::string &tileBase, bool badEntries);

// The PNG of one 256-pixel tile, or nothing when the tile lies outside the chart's zoom range,
// outside the world at its zoom, or does not meet the chart's bounds. Drawn deterministically:
// the chart's tint, a graticule, airways between fixed navigation aids and the chart's border,
// all in geographic positions so that neighbouring tiles and zoom levels line up; outside the
// bounds the tile is transparent.
std::optional<std::string> renderChartTile(const ChartSpec &chart, int z, int x, int y);

} // namespace feedsim
