/*
 * Paints a board face: one fill colour, plus optionally a 1 px half-black line across its middle.
 */
#include "screens/board/KVBoardFaceView.h"

#include <QPainter>

KVBoardFaceView::KVBoardFaceView(const QColor &fill, bool splitLine, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_splitLine(splitLine)
{
}

void KVBoardFaceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    if (m_splitLine)
        painter.fillRect(QRect(0, height() / 2, width(), 1), QColor(0, 0, 0, 128));
}
