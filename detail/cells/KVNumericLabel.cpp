/*
 * Draws the circle image scaled to the whole widget, with a centred white bold label that each
 * resize stretches over the full widget; without the image, only the text is drawn.
 */
#include "detail/cells/KVNumericLabel.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <QPainter>

KVNumericLabel::KVNumericLabel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_label = new platform::Label(this);
    m_label->setFont(platform::Fonts::boldSystemFont(14));
    m_label->setTextColor(Qt::white);
    m_label->setShadowOffset(QPointF(0, 1));
    // 0.1 * 255 truncates to an alpha of 25.
    m_label->setShadowColor(QColor(0, 0, 0, int(0.1 * 255)));
    m_label->setTextAlignment(Qt::AlignCenter);
}

void KVNumericLabel::resizeEvent(QResizeEvent *)
{
    m_label->setGeometry(rect());
}

void KVNumericLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const platform::Image circle = platform::Image::named(QStringLiteral("instruction-circle-bg.png"));
    if (!circle.isNull())
        p.drawImage(QRectF(rect()), circle.image());
}
