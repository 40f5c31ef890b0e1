/*
 * Holds one annotation's look and caches its drawing in a backing image at a device pixel ratio.
 * Setters that change appearance mark the view, and backingImage() runs draw() only when marked or
 * when the pixel size or ratio differs from the cache.
 */
#include "platform/map/MapAnnotationView.h"

#include "platform/geo/MapAnnotation.h"

#include <QPainter>
#include <QtMath>

namespace platform {

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, const QString &reuseIdentifier)
    : m_annotation(std::move(annotation)), m_reuseIdentifier(reuseIdentifier)
{
}

MapAnnotationView::~MapAnnotationView() = default;

void MapAnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation)
{
    m_annotation = std::move(annotation);
    setNeedsDisplay();
}

void MapAnnotationView::prepareForReuse()
{
    // A reused view starts unselected and is drawn afresh for its next annotation.
    m_selected = false;
    setNeedsDisplay();
}

void MapAnnotationView::setSize(const QSizeF &size)
{
    // An unchanged size keeps the cached drawing.
    if (m_size == size)
        return;
    m_size = size;
    setNeedsDisplay();
}

void MapAnnotationView::setImage(const QImage &image)
{
    m_image = image;
    // A null image leaves the size as it was.
    if (!image.isNull())
        setSize(image.deviceIndependentSize());
    setNeedsDisplay();
}

void MapAnnotationView::draw(QPainter &painter)
{
    if (m_image.isNull())
        return;
    const QSizeF s = m_image.deviceIndependentSize();
    // Centres the image in the view's size; a larger image gets a negative offset and is cut by
    // the clip set in backingImage().
    painter.drawImage(QPointF((m_size.width() - s.width()) / 2.0, (m_size.height() - s.height()) / 2.0), m_image);
}

bool MapAnnotationView::needsBackingRedraw(qreal dpr) const
{
    // Pixel size rounds up: 20.5 x 10 points at ratio 2 gives 41 x 20 pixels.
    const QSize px(qCeil(m_size.width() * dpr), qCeil(m_size.height() * dpr));
    return m_needsDisplay || m_backing.size() != px || !qFuzzyCompare(m_backing.devicePixelRatio(), dpr);
}

const QImage &MapAnnotationView::backingImage(qreal dpr)
{
    if (!needsBackingRedraw(dpr))
        return m_backing;
    const QSize px(qCeil(m_size.width() * dpr), qCeil(m_size.height() * dpr));
    // Cleared before the empty check, so a zero-sized view is not marked again and returns a null
    // image until it is.
    m_needsDisplay = false;
    if (px.isEmpty()) {
        m_backing = QImage();
        return m_backing;
    }
    // The allocation is kept when the pixel size matches; the fill below clears what was drawn
    // before.
    if (m_backing.size() != px)
        m_backing = QImage(px, QImage::Format_ARGB32_Premultiplied);
    m_backing.setDevicePixelRatio(dpr);
    m_backing.fill(Qt::transparent);
    QPainter painter(&m_backing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setClipRect(QRectF(QPointF(0, 0), m_size));
    // Counted only when draw() really runs, so drawCount() shows cache misses.
    ++m_drawCount;
    draw(painter);
    return m_backing;
}

} // namespace platform
