/*
 * Paints the whole widget with the tiled "checkerboard.png" image, or flat light grey when that
 * image is missing; the image is looked up again on each paint.
 */
#include "detail/cells/KVCheckerboardBackgroundView.h"

#include "platform/ui/Image.h"

#include <QPainter>

KVCheckerboardBackgroundView::KVCheckerboardBackgroundView(QWidget *parent) : QWidget(parent) {}

void KVCheckerboardBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const platform::Image tile = platform::Image::named(QStringLiteral("checkerboard.png"));
    p.fillRect(rect(), tile.isNull() ? QBrush(QColor(220, 222, 226)) : QBrush(tile.image()));
}
