#pragma once

#include "platform/map/BaseMapData.h"
#include "platform/map/MapLabelLayer.h"
#include "platform/map/MapStyle.h"
#include "platform/map/MapViewport.h"

#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace platform {

class MapTileCache;

// Draws the base map of a viewport: water, land, coastlines, country borders, a graticule at
// low zoom, in the palette of a style, from the shipped Natural Earth data; then, when a tile
// address template is set, the raster tiles over it; then the names of countries and cities
// (MapLabelLayer) in the styles that show them. Knows nothing of annotations or markers: the
// map views draw those on top. Draws into any QPainter (a widget or a QImage); main thread for
// tiles, any thread without them.
class MapRenderer {
public:
    MapRenderer();

    void setStyle(BaseMapStyle style) { m_style = style; m_palette = MapPalette::forStyle(style); }
    BaseMapStyle style() const { return m_style; }
    const MapPalette &palette() const { return m_palette; }

    // The raster tile template ("https://host/{z}/{x}/{y}.png"); empty (the default) draws the
    // vector map only and fetches nothing.
    void setTileTemplate(const QString &tileTemplate) { m_tileTemplate = tileTemplate; }
    QString tileTemplate() const { return m_tileTemplate; }
    // The cache the tiles come from; the shared one unless set.
    void setTileCache(MapTileCache *cache) { m_tileCache = cache; }

    // Whether the graticule is drawn (at zoom levels below 5).
    static bool drawsGraticule(double zoom) { return zoom < 5.0; }
    // The level of detail used at a zoom level.
    static BaseMapData::Detail detailForZoom(double zoom)
    {
        return zoom < 3.5 ? BaseMapData::Detail::Low : BaseMapData::Detail::Medium;
    }

    // Whether place names are drawn: in the styles that name places, except the standard and
    // terrain styles under raster tiles, which carry names of their own.
    bool drawsLabels() const;

    // Draws the base map of the viewport into the painter, whose coordinates are the view's
    // points (0, 0 at the top-left). A live frame (one of the view's frames on screen) may leave
    // place names whose images are not made yet to the next frames (labelsDeferred).
    void render(QPainter &painter, const MapViewport &viewport, bool live = false);

    // What the last render() drew (tests and diagnostics).
    struct Stats {
        int landItems = 0;
        int lineItems = 0;
        int labels = 0;            // place names
        bool labelsPending = false; // the zoom level's names are still being placed
        bool labelsDeferred = false; // names left to the next frames (live frames only)
        int graticuleLines = 0;
        int tilesDrawn = 0;
        int tilesMissing = 0;
        int worldCopies = 0;
        // Time spent per part, in microseconds (diagnostics).
        double landMicros = 0.0;
        double linesMicros = 0.0;
        double overlayMicros = 0.0; // graticule, tiles and labels
        double totalMicros = 0.0;
        BaseMapData::Detail detail = BaseMapData::Detail::Low;
    };
    const Stats &lastStats() const { return m_stats; }
    // The place names of the last render().
    const MapLabelLayer &labels() const { return m_labels; }

private:
    void fillBackground(QPainter &p, const QRectF &rect);
    void drawLand(QPainter &p, const BaseMapData &data, const MapViewport &vp, double offsetX);
    void drawLines(QPainter &p, const BaseMapData &data, BaseMapData::Layer layer, const MapViewport &vp,
                   double offsetX);
    void drawGraticule(QPainter &p, const MapViewport &vp);
    void drawTiles(QPainter &p, const MapViewport &vp);

    BaseMapStyle m_style = BaseMapStyle::Standard;
    MapPalette m_palette;
    QString m_tileTemplate;
    MapTileCache *m_tileCache = nullptr;
    Stats m_stats;
    MapLabelLayer m_labels;
    std::vector<QPointF> m_scratch;
};

} // namespace platform
