#include "platform/map/MapLabelLayer.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The halo around a name, in points, and the clear edge of a label's image around it.
constexpr double kHalo = 1.6;
constexpr double kEdge = kHalo + 1.0;
// The image cache is emptied when its images grow past this many bytes (a frame shows a hundred
// names or so, a few megabytes at a pixel ratio of 2).
constexpr qsizetype kMaxSpriteBytes = 12 * 1024 * 1024;

} // namespace

MapLabelLayer::MapLabelLayer(std::shared_ptr<MapLabelPlacement> placement) : m_placement(std::move(placement)) {}

quint64 MapLabelLayer::spriteKey(const MapLabelPlacement::Placed &label)
{
    const bool left = label.dot && label.textOrigin.x() < 0.0;
    return quint64(label.candidate) << 1 | (left ? 1u : 0u);
}

const MapLabelLayer::Sprite &MapLabelLayer::sprite(const MapLabelPlacement::Placed &label, const MapPalette &palette,
                                                   qreal ratio)
{
    const quint64 key = spriteKey(label);
    const auto found = m_sprites.constFind(key);
    if (found != m_sprites.constEnd())
        return *found;

    const MapLabelPlacement::Candidate &c = m_placement->candidates()[label.candidate];
    const QFont font = MapLabelPlacement::fontFor(c.kind);
    // The placement may have measured the name by its letters; the image fits the text as drawn.
    const double width = QFontMetricsF(font).horizontalAdvance(c.name);
    const QRectF text(label.textOrigin.x(), label.box.top(), width, label.box.height());
    const QRectF area = label.box.united(text).adjusted(-kEdge, -kEdge, kEdge, kEdge);

    Sprite sprite;
    sprite.offset = area.topLeft();
    sprite.image = QImage(qCeil(area.width() * ratio), qCeil(area.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    sprite.image.setDevicePixelRatio(ratio);
    sprite.image.fill(Qt::transparent);
    QPainter p(&sprite.image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(-area.topLeft());
    const QColor colour = c.kind == MapLabelPlacement::Kind::Country ? palette.countryLabel : palette.label;
    if (label.dot) {
        p.setPen(QPen(palette.labelHalo, 1.2));
        p.setBrush(colour);
        p.drawEllipse(QPointF(0.0, 0.0), MapLabelPlacement::kDotRadius, MapLabelPlacement::kDotRadius);
    }
    QPainterPath outline;
    outline.addText(label.textOrigin, font, c.name);
    p.strokePath(outline, QPen(palette.labelHalo, 2.0 * kHalo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(label.textOrigin, c.name);
    p.end();

    if (m_spriteBytes + sprite.image.sizeInBytes() > kMaxSpriteBytes) {
        m_sprites.clear();
        m_spriteBytes = 0;
    }
    m_spriteBytes += sprite.image.sizeInBytes();
    return *m_sprites.insert(key, std::move(sprite));
}

const MapLabelPlacement::Level *MapLabelLayer::levelToDraw(int levelIndex)
{
    // A frame never waits for a placement: until the worker has loaded the places and made this
    // level's placement, the names of a lower level that is made are drawn (they do not overlap
    // at this zoom either), or none.
    if (!m_placement)
        m_placement = MapLabelPlacement::sharedIfLoaded(levelIndex);
    if (!m_placement) {
        m_pending = true;
        return nullptr;
    }
    if (m_placement->isReady(levelIndex))
        return &m_placement->level(levelIndex);
    if (!m_placement->prepareInBackground(levelIndex))
        return &m_placement->level(levelIndex);
    m_pending = true;
    return m_placement->readyLevel(levelIndex);
}

void MapLabelLayer::draw(QPainter &p, const MapViewport &vp, const MapPalette &palette, bool live)
{
    m_drawn.clear();
    m_pending = false;
    m_deferred = false;
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    if (ratio != m_spriteRatio || palette.label != m_spriteText || palette.countryLabel != m_spriteCountry
        || palette.labelHalo != m_spriteHalo) {
        m_sprites.clear();
        m_spriteBytes = 0;
        m_spriteRatio = ratio;
        m_spriteText = palette.label;
        m_spriteCountry = palette.countryLabel;
        m_spriteHalo = palette.labelHalo;
    }

    const MapLabelPlacement::Level *level = levelToDraw(MapLabelPlacement::levelForZoom(vp.zoom));
    if (!level || level->labels.empty())
        return;

    const double s = vp.zoomScale();
    const double margin = (level->widest + kEdge) / s;
    const MapRect visible = vp.visibleMapRectUnwrapped();
    const QRectF view(QPointF(0.0, 0.0), vp.size);
    const int firstCopy = int(std::floor((visible.minX() - margin) / kMapWorldSize));
    const int lastCopy = int(std::floor((visible.maxX() + margin) / kMapWorldSize));
    const auto byX = [](const MapLabelPlacement::Placed &a, double x) { return a.point.x < x; };
    // Making a name's image (its outline stroked for the halo) costs a hundred microseconds or
    // more, and a zoom brings dozens of new names at once.
    qint64 makingNs = 0;
    int made = 0;
    for (int k = firstCopy; k <= lastCopy; ++k) {
        const double shift = k * kMapWorldSize;
        const double lo = visible.minX() - margin - shift, hi = visible.maxX() + margin - shift;
        for (auto it = std::lower_bound(level->labels.begin(), level->labels.end(), lo, byX);
             it != level->labels.end() && it->point.x <= hi; ++it) {
            if (it->point.y < visible.minY() - margin || it->point.y > visible.maxY() + margin)
                continue;
            const QPointF at = vp.pointForMapPoint({it->point.x + shift, it->point.y});
            const QRectF box = it->box.translated(at);
            if (!box.adjusted(-kEdge, -kEdge, kEdge, kEdge).intersects(view))
                continue;
            const bool known = m_sprites.contains(spriteKey(*it));
            if (!known && live && made >= kSpritesPerFrame
                && makingNs >= std::chrono::nanoseconds(kSpriteBudget).count()) {
                m_deferred = true;
                continue;
            }
            QElapsedTimer making;
            if (!known)
                making.start();
            const Sprite &image = sprite(*it, palette, ratio);
            if (!known) {
                makingNs += making.nsecsElapsed();
                ++made;
            }
            // Whole device pixels keep the copy a plain blend, and the text sharp.
            const QPointF corner = at + image.offset;
            p.drawImage(QPointF(std::round(corner.x() * ratio) / ratio, std::round(corner.y() * ratio) / ratio),
                        image.image);
            if (box.intersects(view))
                m_drawn.push_back({it->candidate, box});
        }
    }
}

} // namespace platform
