/*
 * Loads named images into a process-wide cache, falling back from bundled bitmaps to rendering an
 * SVG of the same base name. It draws them whole, nine-sliced between cap insets, or tiled. Sizes
 * are in points, the pixel size divided by the device pixel ratio, and cap insets stay in points
 * until drawing turns slices into pixels.
 */
#include "platform/graphics/BundleImages.h"
#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace platform {

namespace {

struct NamedCache
{
    QMutex mutex;
    QHash<QString, QImage> images;
};

NamedCache &namedCache()
{
    static NamedCache cache;
    return cache;
}

QImage renderSvg(const QString &path)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSizeF pointSize = renderer.viewBoxF().isValid() ? renderer.viewBoxF().size()
                                                           : QSizeF(renderer.defaultSize());
    if (pointSize.isEmpty())
        return {};
    // The scale is rounded to a whole number and is at least 1: a screen scale of 1.5 gives 2, so
    // a 24 by 24 view box becomes 48 by 48 pixels with a ratio of 2 and still measures 24 points.
    const qreal scale = std::max<qreal>(1.0, std::round(DeviceInfo::screenScale()));
    QImage image(QSize(int(std::ceil(pointSize.width() * scale)),
                       int(std::ceil(pointSize.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

Image Image::named(const QString &name)
{
    if (name.isEmpty())
        return {};
    {
        // The lock is not held while loading, so two first calls for one name may both load and
        // the later insert replaces the earlier entry. Only successful loads are cached, so a
        // missing name is searched for again on each call.
        QMutexLocker lock(&namedCache().mutex);
        const auto it = namedCache().images.constFind(name);
        if (it != namedCache().images.constEnd())
            return Image(*it);
    }
    QImage image = BundleImages::imageNamed(name);
    if (image.isNull()) {
        const QString base = QFileInfo(name).completeBaseName();
        const QString svgPath = Bundle::pathForResource(base, QStringLiteral("svg"));
        if (!svgPath.isEmpty())
            image = renderSvg(svgPath);
    }
    if (image.isNull())
        return {};
    QMutexLocker lock(&namedCache().mutex);
    namedCache().images.insert(name, image);
    return Image(image);
}

void Image::clearCache()
{
    QMutexLocker lock(&namedCache().mutex);
    namedCache().images.clear();
}

QSizeF Image::size() const
{
    if (m_image.isNull())
        return {};
    return QSizeF(m_image.size()) / m_image.devicePixelRatio();
}

Image Image::stretchable(qreal leftCap, qreal topCap) const
{
    const QSizeF s = size();
    EdgeInsets caps;
    caps.left = leftCap;
    caps.top = topCap;
    // With a 21-point width and a leftCap of 10, the right cap is 10 and only the 1-point column
    // between them stretches. A cap of 0 leaves both caps on that axis at 0.
    caps.right = leftCap > 0 ? std::max<qreal>(0, s.width() - leftCap - 1) : 0;
    caps.bottom = topCap > 0 ? std::max<qreal>(0, s.height() - topCap - 1) : 0;
    return resizable(caps);
}

Image Image::resizable(const EdgeInsets &capInsets) const
{
    Image copy(*this);
    copy.m_caps = capInsets;
    copy.m_capped = true;
    return copy;
}

void Image::drawAtPoint(QPainter &painter, const QPointF &point) const
{
    if (isNull())
        return;
    painter.drawImage(QRectF(point, size()), m_image);
}

void Image::drawInRect(QPainter &painter, const QRectF &rect) const
{
    if (isNull() || rect.isEmpty())
        return;
    if (!m_capped || m_caps.isZero()) {
        painter.drawImage(rect, m_image);
        return;
    }
    const qreal ratio = m_image.devicePixelRatio();
    const QSizeF s = size();
    // Caps never take more than the target has room for.
    const qreal l = std::min(m_caps.left, rect.width() / 2);
    const qreal r = std::min(m_caps.right, rect.width() / 2);
    const qreal t = std::min(m_caps.top, rect.height() / 2);
    const qreal b = std::min(m_caps.bottom, rect.height() / 2);
    // Source edges come from the unclamped caps and target edges from the clamped ones. With caps
    // of 10 and a 12-point-wide target, l and r are 6, so each 10-point cap is squeezed into 6 and
    // the middle column gets no width.
    const qreal srcX[4] = {0, m_caps.left, s.width() - m_caps.right, s.width()};
    const qreal srcY[4] = {0, m_caps.top, s.height() - m_caps.bottom, s.height()};
    const qreal dstX[4] = {rect.left(), rect.left() + l, rect.right() - r, rect.right()};
    const qreal dstY[4] = {rect.top(), rect.top() + t, rect.bottom() - b, rect.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF src(srcX[col] * ratio, srcY[row] * ratio, (srcX[col + 1] - srcX[col]) * ratio,
                             (srcY[row + 1] - srcY[row]) * ratio);
            const QRectF dst(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            // Empty slices, such as a zero cap or a middle squeezed to nothing, are skipped rather
            // than drawn.
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                continue;
            painter.drawImage(dst, m_image, src);
        }
    }
}

void Image::drawAsPattern(QPainter &painter, const QRectF &rect) const
{
    if (isNull() || rect.isEmpty())
        return;
    const QSizeF tile = size();
    if (tile.isEmpty())
        return;
    // Saved and restored so the narrowed clip does not stay on the caller's painter.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // Starting at the multiple of the tile at or before the edge keeps tiles on the painter's
    // grid: a left edge of 25 with 10-point tiles starts at 20, and the clip trims what lies
    // outside.
    const qreal startX = std::floor(rect.left() / tile.width()) * tile.width();
    const qreal startY = std::floor(rect.top() / tile.height()) * tile.height();
    for (qreal y = startY; y < rect.bottom(); y += tile.height())
        for (qreal x = startX; x < rect.right(); x += tile.width())
            painter.drawImage(QRectF(QPointF(x, y), tile), m_image);
    painter.restore();
}

Image Image::darkened() const
{
    if (isNull())
        return *this;
    QImage dark = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&dark);
        // SourceAtop shades only where the image already has paint, so transparent pixels stay
        // transparent. The rectangle is given in points, the size divided by the ratio.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(dark.size()) / dark.devicePixelRatio()),
                         QColor(0, 0, 0, 90));
    }
    Image copy(*this);
    copy.m_image = dark;
    return copy;
}

} // namespace platform
