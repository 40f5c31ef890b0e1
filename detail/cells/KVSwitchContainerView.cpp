/*
 * Paints the tray as a three-slice image with fixed 10-point end caps and a stretched middle, or a
 * flat dark fill when the image cannot be found.
 */
#include "detail/cells/KVSwitchContainerView.h"

#include "platform/ui/Image.h"

#include <QPainter>

KVSwitchContainerView::KVSwitchContainerView(QWidget *parent) : QWidget(parent) {}

void KVSwitchContainerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const platform::Image tray = platform::Image::named(QStringLiteral("control-tray-bg.png"));
    if (tray.isNull()) {
        p.fillRect(rect(), QColor(70, 78, 96));
        return;
    }
    // Caps of 10 points on the left and right; the middle stretches.
    const QImage &img = tray.image();
    const qreal ratio = img.devicePixelRatio();
    // Caps are measured in image pixels: at a device pixel ratio of 2, each cap takes 20 source
    // pixels and draws them into 10 points.
    const int cap = int(10 * ratio);
    const int w = img.width(), h = img.height();
    p.drawImage(QRectF(0, 0, 10, height()), img, QRectF(0, 0, cap, h));
    // The middle width is clamped at 0, so a view narrower than 20 points draws no negative-width
    // rectangle.
    p.drawImage(QRectF(10, 0, std::max(0, width() - 20), height()), img, QRectF(cap, 0, w - 2 * cap, h));
    p.drawImage(QRectF(width() - 10, 0, 10, height()), img, QRectF(w - cap, 0, cap, h));
}
