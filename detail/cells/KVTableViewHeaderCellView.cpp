/*
 * Lays a separator background under a centred, shadowed title label, with both sized to the
 * widget. The constructor sizes them from the given frame, and resizeEvent keeps them matching
 * after that.
 */
#include "detail/cells/KVTableViewHeaderCellView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KVTableViewHeaderCellView::KVTableViewHeaderCellView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    m_background = new platform::ImageView(this);
    m_background->setImage(platform::Image::named(QStringLiteral("details-table-separator-bg.png")));
    m_textLabel = new platform::Label(this);
    m_textLabel->setTextColor(QColor(95, 97, 102));
    m_textLabel->setShadowColor(Qt::white);
    m_textLabel->setShadowOffset(QPointF(0, 1));
    m_textLabel->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 11));
    m_textLabel->setTextAlignment(Qt::AlignCenter);
    m_background->setGeometry(0, 0, frame.width(), frame.height());
    // The label is inset 10 points on each side and shifted down 1 point, so it is always 20
    // points narrower than the header.
    m_textLabel->setGeometry(10, 1, frame.width() - 20, frame.height());
}

void KVTableViewHeaderCellView::resizeEvent(QResizeEvent *)
{
    // This is the same geometry as in the constructor, worked out again from the current size.
    m_background->setGeometry(0, 0, width(), height());
    m_textLabel->setGeometry(10, 1, width() - 20, height());
}
