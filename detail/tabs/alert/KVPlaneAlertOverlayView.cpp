/*
 * Draws a translucent dashed frame over the alert map and hosts a centred hint label. Mouse events
 * pass through the widget and no system background is painted, so the map below stays visible and
 * usable.
 */
#include "detail/tabs/alert/KVPlaneAlertOverlayView.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Image.h"
#include "ui/KVMapLabelOverlay.h"

#include <QPainter>

KVPlaneAlertOverlayView::KVPlaneAlertOverlayView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The 285-wide label is centred on the width the widget has at construction. resizeEvent
    // centres it again once the real width is known.
    m_labelOverlay = new KVMapLabelOverlay(QRect(width() / 2 - 142, 15, 285, 17), this);
    m_labelOverlay->setText(
        platform::localized(QStringLiteral("Alert will be sent when aircraft enters this specific area")));
    m_labelOverlay->setImage(platform::Image::named(QStringLiteral("info-icon.png")));
}

QRectF KVPlaneAlertOverlayView::frameRect() const
{
    return QRectF(5, 5, width() - 10, height() - 15);
}

void KVPlaneAlertOverlayView::resizeEvent(QResizeEvent *)
{
    // Only the x position changes, keeping the hint horizontally centred and 15 from the top.
    m_labelOverlay->move(width() / 2 - m_labelOverlay->width() / 2, 15);
}

void KVPlaneAlertOverlayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPen pen(QColor(85, 93, 115, int(0.8 * 255)), 4);
    pen.setCapStyle(Qt::SquareCap);
    pen.setDashPattern({3, 3}); // 12 on, 12 off at a width of 4
    p.setPen(pen);
    p.drawRect(frameRect());
}
