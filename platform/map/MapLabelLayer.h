#pragma once

#include "platform/map/MapLabelPlacement.h"
#include "platform/map/MapStyle.h"
#include "platform/map/MapViewport.h"

#include <QHash>
#include <QImage>
#include <QRectF>

#include <chrono>
#include <memory>
#include <vector>

class QPainter;

namespace platform {

// The place names over the base map of either map view: the labels that the shared placement
// put at the viewport's zoom level (made on a worker thread; a frame never waits for it), each
// drawn from a small cached image (text with a halo in
// the palette's colours, a dot for a city), so that a frame only copies images. The map views
// draw their annotations and markers after it, over the names. One per renderer; the thread of
// its renderer only.
class MapLabelLayer {
public:
    // The shared placement of the shipped places (loaded on a worker thread at the first draw)
    // unless one is given.
    explicit MapLabelLayer(std::shared_ptr<MapLabelPlacement> placement = nullptr);

    // On a live frame (one of the view's frames on screen) at most about kSpriteBudget goes to
    // making the images of names not drawn before (never fewer than kSpritesPerFrame): after a
    // zoom the names not made yet are left to the next frames (isDeferred()).
    void draw(QPainter &painter, const MapViewport &viewport, const MapPalette &palette, bool live = false);
    static constexpr std::chrono::microseconds kSpriteBudget{3000};
    static constexpr int kSpritesPerFrame = 8;

    // What the last draw() drew: each label's candidate and its box in view points.
    struct Drawn {
        uint32_t candidate = 0;
        QRectF box;
    };
    const std::vector<Drawn> &lastDrawn() const { return m_drawn; }
    // The placement drawn from (null until the shipped places are loaded).
    const MapLabelPlacement *placement() const { return m_placement.get(); }
    // Whether the last draw() used a placement of a lower level, or none, because the level's
    // own is still being made: the view draws again shortly.
    bool isPending() const { return m_pending; }
    // Whether the last draw() left names out to keep a live frame short: draw again soon.
    bool isDeferred() const { return m_deferred; }

private:
    struct Sprite {
        QImage image;
        QPointF offset; // of the image's top-left corner from the place's point
    };
    static quint64 spriteKey(const MapLabelPlacement::Placed &label);
    const Sprite &sprite(const MapLabelPlacement::Placed &label, const MapPalette &palette, qreal ratio);
    const MapLabelPlacement::Level *levelToDraw(int level);

    std::shared_ptr<MapLabelPlacement> m_placement;
    std::vector<Drawn> m_drawn;
    bool m_pending = false;
    bool m_deferred = false;
    // Label images by candidate and side, for one palette and pixel ratio.
    QHash<quint64, Sprite> m_sprites;
    qsizetype m_spriteBytes = 0;
    QColor m_spriteText, m_spriteCountry, m_spriteHalo;
    qreal m_spriteRatio = 0.0;
};

} // namespace platform
