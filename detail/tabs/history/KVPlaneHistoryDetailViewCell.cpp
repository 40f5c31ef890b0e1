/*
 * Paints the strip in two layers: the flat fill across the whole widget, then the separator
 * artwork tiled across a band at the bottom that is exactly one tile tall.
 */
#include "detail/tabs/history/KVPlaneHistoryDetailViewCell.h"

#include "platform/ui/Image.h"

#include <QPainter>

KVPlaneHistoryDetailViewCell::KVPlaneHistoryDetailViewCell(QWidget *parent) : QWidget(parent) {}

void KVPlaneHistoryDetailViewCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kFill);
    const platform::Image separator = platform::Image::named(QStringLiteral("details-table-cell-separator-bg.png"));
    // Without the artwork the strip keeps only its fill.
    if (separator.isNull())
        return;
    const QImage tile = separator.image();
    const qreal h = tile.deviceIndependentSize().height();
    painter.fillRect(QRectF(0, height() - h, width(), h), QBrush(tile));
}
