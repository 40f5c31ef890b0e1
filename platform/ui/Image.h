#pragma once

#include "platform/ui/UIGeometry.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace platform {

// An image as the interface draws it: pixels with a device pixel ratio (so its size is in
// points), and optional cap insets that make it stretchable. Stretching keeps the caps at
// their natural size and scales the part between them; an image without caps scales whole.
class Image
{
public:
    Image() = default;
    explicit Image(const QImage &image) : m_image(image) {}

    // A shipped image by file name ("toolbar-bg.png"). A bitmap of that name wins; otherwise an
    // SVG file with the same base name ("toolbar-bg.svg") is rendered at the screen scale.
    // A null image when neither exists.
    static Image named(const QString &name);

    bool isNull() const { return m_image.isNull(); }
    // Size in points.
    QSizeF size() const;
    qreal width() const { return size().width(); }
    qreal height() const { return size().height(); }
    const QImage &image() const { return m_image; }

    // The same pixels, stretchable: the left cap is leftCap wide, the right cap is what lies
    // beyond one point past it; a top cap of 0 stretches the whole height (likewise below).
    Image stretchable(qreal leftCap, qreal topCap) const;
    // The same pixels, resizable with the given cap insets.
    Image resizable(const EdgeInsets &capInsets) const;
    const EdgeInsets &capInsets() const { return m_caps; }
    bool hasCaps() const { return m_capped; }

    // Natural size at a point.
    void drawAtPoint(QPainter &painter, const QPointF &point) const;
    // Fills the rectangle, stretching between the caps.
    void drawInRect(QPainter &painter, const QRectF &rect) const;
    // Fills the rectangle with the image repeated at its natural size, the pattern anchored at
    // the painter's origin (as a pattern colour is).
    void drawAsPattern(QPainter &painter, const QRectF &rect) const;

    // The same pixels darkened, as a button shows an image while it is pressed.
    Image darkened() const;

    // Drops the cache of named images (tests that change the screen scale).
    static void clearCache();

private:
    QImage m_image;
    EdgeInsets m_caps;
    bool m_capped = false;
};

} // namespace platform
