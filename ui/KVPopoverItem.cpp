/*
 * Builds a fixed 70 x 85 popover cell. The constructor sets the title, images, styling and action.
 * layoutSubviews then overrides the base layout: the image is centred near the top, with the title
 * of up to two lines directly under it.
 */
#include "ui/KVPopoverItem.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

#include <cmath>

using namespace platform;

KVPopoverItem::KVPopoverItem(const QString &title, const Image &image, const Image &highlightedImage, QObject *target,
                             Action action, QWidget *parent)
    : KVBaseButton(parent)
{
    setGeometry(0, 0, 70, 85);
    setShowsTouchWhenHighlighted(false);
    setAdjustsImageWhenHighlighted(false);
    setAdjustsImageWhenDisabled(false);
    addTarget(target, std::move(action), ControlEvent::TouchUpInside);
    setTitle(title, ControlStateNormal);
    setImage(image, ControlStateNormal);
    if (!highlightedImage.isNull())
        setImage(highlightedImage, ControlStateHighlighted);

    titleLabel()->setFont(Fonts::systemFont(9));
    titleLabel()->setShadowOffset(QPointF(0, 1));
    titleLabel()->setTextAlignment(Qt::AlignHCenter);
    titleLabel()->setNumberOfLines(2);

    // Both states get the same title colours, so the title looks the same while pressed.
    for (unsigned state : {unsigned(ControlStateNormal), unsigned(ControlStateHighlighted)}) {
        setTitleColor(QColor(33, 33, 33), state);
        setTitleShadowColor(QColor(255, 255, 255, 128), state);
    }
}

void KVPopoverItem::layoutSubviews()
{
    // The base layout runs first; both frames below replace what it set.
    KVBaseButton::layoutSubviews();
    const QSizeF imageSize = imageView()->image().size();
    // The image is drawn at its own size, centred, 5 from the top. A 40 x 40 image in the 70-wide
    // cell sits at x 15, and the title then starts at y 48, 40 wide.
    const QRect image(int(width() / 2.0 - imageSize.width() / 2), 5, int(imageSize.width()), int(imageSize.height()));
    imageView()->setGeometry(image);

    const int givenHeight = titleLabel()->height();
    const QSizeF needed = TextMeasurer::shared().sizeWithFont(titleLabel()->text(), titleLabel()->font(),
                                                              QSizeF(image.width(), height()),
                                                              titleLabel()->lineBreakMode());
    // The title is measured at the image's width and gets the smaller of that height and the
    // height the base layout gave it.
    titleLabel()->setGeometry(image.x(), image.y() + image.height() + 3, image.width(),
                              std::min(int(needed.height()), givenHeight));
}
