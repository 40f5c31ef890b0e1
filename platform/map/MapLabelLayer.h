#pragma once

#include "platform/map/MapLabelPlacement.h"
#include "platform/map/MapStyle.h"
#include "platform/map/MapViewport.h"

#include <QHash>
#include <QImage>
#include <QRectF>

#include <memory>
#include <vector>

class QPainter;

namespace platform {

// The place names over the base map of either map view: the labels that the shared placement
// put at the viewport's zoom level, each drawn from a small cached image (text with a halo in
// the palette's colours, a dot for a city), so that a frame only copies images. The map views
// draw their annotations and markers after it, over the names. One per renderer; the thread of
// its renderer only.
class MapLabelLayer {
public:
    // The shared placement of the shipped places unless one is given.
    explicit MapLabelLayer(std::shared_ptr<MapLabelPlacement> placement = nullptr);

    void draw(QPainter &painter, const MapViewport &viewport, const MapPalette &palette);

    // What the last draw() drew: each label's candidate and its box in view points.
    struct Drawn {
        uint32_t candidate = 0;
        QRectF box;
    };
    const std::vector<Drawn> &lastDrawn() const { return m_drawn; }
    MapLabelPlacement &placement();

private:
    QImage sprite(const MapLabelPlacement::Placed &label, const MapPalette &palette, qreal ratio);

    std::shared_ptr<MapLabelPlacement> m_placement;
    std::vector<Drawn> m_drawn;
    // Label images by candidate and side, for one palette and pixel ratio.
    QHash<quint64, QImage> m_sprites;
    QColor m_spriteText, m_spriteCountry, m_spriteHalo;
    qreal m_spriteRatio = 0.0;
};

} // namespace platform
