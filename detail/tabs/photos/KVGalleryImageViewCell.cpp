/*
 * A thumbnail widget: a light grey background behind an image view inset by 5 and cropped by
 * aspect fill. A tap event reports the cell's tag to its delegate.
 */
#include "detail/tabs/photos/KVGalleryImageViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/TapEvent.h"
#include "platform/ui/ViewSupport.h"

#include <QPalette>

KVGalleryImageViewCell::KVGalleryImageViewCell(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(235, 236, 238));
    setPalette(palette);

    m_imageView = new platform::ImageView(this);
    // With a 145-wide frame this leaves a 5 border on every side; the flexible width and height
    // let the image view follow other frame sizes.
    m_imageView->setGeometry(5, 5, 135, 135);
    m_imageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    platform::setAutoresizingMask(m_imageView,
                                  platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
}

KVGalleryImageViewCell::~KVGalleryImageViewCell()
{
    // The delegate is cleared before the widget is destroyed.
    m_delegate.reset(nullptr);
}

void KVGalleryImageViewCell::touchesEnded()
{
    if (KVGalleryImageViewCellDelegate *d = m_delegate.get())
        d->didSelectCellWithTag(m_tag);
}

bool KVGalleryImageViewCell::event(QEvent *event)
{
    // Only the platform tap event is handled here, accepted and consumed; every other event goes
    // on to QWidget.
    if (event->type() == platform::TapEvent::eventType()) {
        event->accept();
        touchesEnded();
        return true;
    }
    return QWidget::event(event);
}
