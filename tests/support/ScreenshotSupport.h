/*
 * Draws fixed pictures for the screenshot tests. MapBackdrop paints in paintEvent from hard-coded
 * shapes, and glyph draws one of a few line icons into a double-resolution image wrapped as a
 * platform Image. Neither reads any outside state, so every run produces the same pixels.
 */
#pragma once

// Pictures for the screenshot tests: a calm stand-in for the map under the controls, and line
// glyphs for toolbar items.

#include "platform/ui/Image.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace korvane::test {

using platform::Image;

// A calm stand-in for the map under the controls: sea, two land masses, graticule.
class MapBackdrop : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(170, 203, 226));
        QPainterPath land;
        land.moveTo(-10, 180);
        land.cubicTo(120, 150, 170, 260, 240, 300);
        land.cubicTo(300, 340, 260, 470, 330, 520);
        land.cubicTo(380, 560, 420, 540, 420, 600);
        land.lineTo(420, 900);
        land.lineTo(-10, 900);
        land.closeSubpath();
        p.fillPath(land, QColor(236, 232, 220));
        p.setPen(QPen(QColor(150, 170, 190), 1));
        p.drawPath(land);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        // Grid lines fall every 65 pixels from the origin and cover the widget at any size. The
        // land path uses fixed coordinates and is simply clipped.
        for (int x = 0; x < width(); x += 65)
            p.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 65)
            p.drawLine(0, y, width(), y);
        // A few aircraft as simple arrows.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 64, 52));
        const QPointF planes[] = {{90, 260}, {210, 340}, {300, 610}, {140, 700}, {330, 230}, {60, 520}};
        int heading = 20;
        for (const QPointF &at : planes) {
            // save and restore keep each arrow's translate and rotate from adding onto the next
            // arrow.
            p.save();
            p.translate(at);
            // heading is advanced before it is used, so the six arrows point at 67, 114, 161, 208,
            // 255 and 302 degrees.
            p.rotate(heading += 47);
            QPainterPath arrow;
            arrow.moveTo(0, -8);
            arrow.lineTo(6, 7);
            arrow.lineTo(0, 4);
            arrow.lineTo(-6, 7);
            arrow.closeSubpath();
            p.drawPath(arrow);
            p.restore();
        }
    }
};

// Toolbar glyphs for the picture: white-on-slate line icons, 22 pt.
inline Image glyph(int kind, bool inverted)
{
    const qreal scale = 2;
    // The image holds 44 by 44 pixels, but with a device pixel ratio of 2 it paints and reports as
    // 22 by 22. The glyph coordinates below are therefore in 22-unit space.
    QImage image(QSize(22, 22) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(inverted ? QColor(Qt::white) : QColor(60, 66, 78), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: p.drawEllipse(QPointF(9.5, 9.5), 6, 6); p.drawLine(QPointF(14, 14), QPointF(19, 19)); break;
    case 1: p.drawLine(4, 6, 18, 6); p.drawLine(6, 11, 16, 11); p.drawLine(8, 16, 14, 16); break;
    case 2: p.drawRect(QRectF(4, 4, 14, 14)); p.drawLine(4, 9, 18, 9); p.drawLine(9, 9, 9, 18); break;
    case 3: p.drawEllipse(QPointF(11, 11), 7, 7); p.drawLine(11, 1, 11, 5); p.drawLine(11, 17, 11, 21);
            p.drawLine(1, 11, 5, 11); p.drawLine(17, 11, 21, 11); break;
    // Any kind other than 0 to 3 draws three dots at x = 5, 11 and 17, filled with the pen colour.
    default:
        p.setBrush(p.pen().color());
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(5 + i * 6, 11), 1.2, 1.2);
    }
    p.end();
    return Image(image);
}

} // namespace korvane::test
