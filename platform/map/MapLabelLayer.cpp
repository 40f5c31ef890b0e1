#include "platform/map/MapLabelLayer.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The halo around a name, in points.
constexpr double kHalo = 1.6;
// The sprite cache is emptied when it grows past this many images.
constexpr int kMaxSprites = 4096;

} // namespace

MapLabelLayer::MapLabelLayer(std::shared_ptr<MapLabelPlacement> placement) : m_placement(std::move(placement)) {}

MapLabelPlacement &MapLabelLayer::placement()
{
    if (!m_placement)
        m_placement = MapLabelPlacement::shared();
    return *m_placement;
}

QImage MapLabelLayer::sprite(const MapLabelPlacement::Placed &label, const MapPalette &palette, qreal ratio)
{
    const bool left = label.textOrigin.x() < 0.0 && label.dot;
    const quint64 key = quint64(label.candidate) << 1 | (left ? 1u : 0u);
    const auto found = m_sprites.constFind(key);
    if (found != m_sprites.constEnd())
        return *found;

    const MapLabelPlacement::Candidate &c = placement().candidates()[label.candidate];
    const QRectF area = label.box.adjusted(-kHalo - 1.0, -kHalo - 1.0, kHalo + 1.0, kHalo + 1.0);
    QImage image(qCeil(area.width() * ratio), qCeil(area.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.translate(-area.topLeft());
    const QColor text = c.kind == MapLabelPlacement::Kind::Country ? palette.countryLabel : palette.label;
    if (label.dot) {
        p.setPen(QPen(palette.labelHalo, 1.2));
        p.setBrush(text);
        p.drawEllipse(QPointF(0.0, 0.0), MapLabelPlacement::kDotRadius, MapLabelPlacement::kDotRadius);
    }
    const QFont font = MapLabelPlacement::fontFor(c.kind);
    QPainterPath outline;
    outline.addText(label.textOrigin, font, c.name);
    p.strokePath(outline, QPen(palette.labelHalo, 2.0 * kHalo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setFont(font);
    p.setPen(text);
    p.drawText(label.textOrigin, c.name);
    p.end();

    if (m_sprites.size() >= kMaxSprites)
        m_sprites.clear();
    m_sprites.insert(key, image);
    return image;
}

void MapLabelLayer::draw(QPainter &p, const MapViewport &vp, const MapPalette &palette)
{
    m_drawn.clear();
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    if (ratio != m_spriteRatio || palette.label != m_spriteText || palette.countryLabel != m_spriteCountry
        || palette.labelHalo != m_spriteHalo) {
        m_sprites.clear();
        m_spriteRatio = ratio;
        m_spriteText = palette.label;
        m_spriteCountry = palette.countryLabel;
        m_spriteHalo = palette.labelHalo;
    }

    MapLabelPlacement &placement = this->placement();
    const int levelIndex = MapLabelPlacement::levelForZoom(vp.zoom);
    if (!placement.isReady(levelIndex))
        placement.prepareInBackground(levelIndex);
    const MapLabelPlacement::Level &level = placement.level(levelIndex);
    if (level.labels.empty())
        return;

    const double s = vp.zoomScale();
    const double margin = (level.widest + kHalo + 2.0) / s;
    const MapRect visible = vp.visibleMapRectUnwrapped();
    const QRectF view(QPointF(0.0, 0.0), vp.size);
    const int firstCopy = int(std::floor((visible.minX() - margin) / kMapWorldSize));
    const int lastCopy = int(std::floor((visible.maxX() + margin) / kMapWorldSize));
    const auto byX = [](const MapLabelPlacement::Placed &a, double x) { return a.point.x < x; };
    for (int k = firstCopy; k <= lastCopy; ++k) {
        const double shift = k * kMapWorldSize;
        const double lo = visible.minX() - margin - shift, hi = visible.maxX() + margin - shift;
        for (auto it = std::lower_bound(level.labels.begin(), level.labels.end(), lo, byX);
             it != level.labels.end() && it->point.x <= hi; ++it) {
            if (it->point.y < visible.minY() - margin || it->point.y > visible.maxY() + margin)
                continue;
            const QPointF at = vp.pointForMapPoint({it->point.x + shift, it->point.y});
            const QRectF box = it->box.translated(at);
            if (!box.intersects(view))
                continue;
            const QImage image = sprite(*it, palette, ratio);
            // Whole device pixels keep the copy a plain blend, and the text sharp.
            const QPointF corner = at + it->box.topLeft() - QPointF(kHalo + 1.0, kHalo + 1.0);
            p.drawImage(QPointF(std::round(corner.x() * ratio) / ratio, std::round(corner.y() * ratio) / ratio),
                        image);
            m_drawn.push_back({it->candidate, box});
        }
    }
}

} // namespace platform
