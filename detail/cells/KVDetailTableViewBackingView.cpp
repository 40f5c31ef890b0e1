/*
 * Paints white, then, unless setDrawSeparator(false) was called, fills a band along the bottom
 * edge with the separator image, or a 2-point grey band when the image is missing. For example, a
 * 45-high view with a 2-high image fills y 43 to 45. setDrawSeparator repaints at once.
 */
#include "detail/cells/KVDetailTableViewBackingView.h"

#include "platform/ui/Image.h"

#include <QPainter>
#include <cmath>

KVDetailTableViewBackingView::KVDetailTableViewBackingView(QWidget *parent) : QWidget(parent) {}

void KVDetailTableViewBackingView::setDrawSeparator(bool draw)
{
    m_drawSeparator = draw;
    update();
}

void KVDetailTableViewBackingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_drawSeparator)
        return;
    const platform::Image line = platform::Image::named(QStringLiteral("details-table-cell-separator-bg.png"));
    const qreal h = line.isNull() ? 2 : line.height();
    const QRectF band(0, std::floor(height() - h), width(), h);
    if (line.isNull())
        p.fillRect(band, QColor(214, 218, 224));
    else
        p.fillRect(band, QBrush(line.image()));
}
