/*
 * Paints a light grey fill, then a 2-pixel white band at the top and a 2-pixel grey-blue band at
 * the bottom over it.
 */
#include "detail/cells/KVControlContainerView.h"

#include <QPainter>

KVControlContainerView::KVControlContainerView(QWidget *parent) : QWidget(parent) {}

void KVControlContainerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(237, 237, 239));
    p.fillRect(QRect(0, 0, width(), 2), Qt::white);
    p.fillRect(QRect(0, height() - 2, width(), 2), QColor(149, 157, 172));
}
