/*
 * Styles the platform button, with backgrounds, title colours and shadows per control state and a
 * fixed font, all set once from the constructor. When an image is set, layout lets the base place
 * image and title first and then spreads them apart.
 */
#include "ui/KVButton.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

using namespace platform;

KVButton::KVButton(QWidget *parent) : platform::Button(parent)
{
    setup();
}

void KVButton::setup()
{
    setBackgroundImage(Image::named(QStringLiteral("button-normal.png")).stretchable(4, 0), ControlStateNormal);
    setBackgroundImage(Image::named(QStringLiteral("button-highlighted.png")).stretchable(8, 0),
                       ControlStateHighlighted);
    setTitleColor(QColor(85, 93, 115), ControlStateNormal);
    setTitleShadowColor(Qt::white, ControlStateNormal);
    setTitleColor(Qt::white, ControlStateHighlighted);
    setTitleShadowColor(QColor(128, 131, 138), ControlStateHighlighted);
    titleLabel()->setFont(Fonts::fontWithName(QStringLiteral("Collator"), 12));
    titleLabel()->setShadowOffset(QPointF(0, 1));
    titleLabel()->setTextAlignment(Qt::AlignHCenter);
}

void KVButton::layoutSubviews()
{
    Button::layoutSubviews();
    // Without an image the base layout stands.
    if (imageView()->image().isNull())
        return;
    QRectF image(imageView()->geometry());
    QRectF title(titleLabel()->geometry());
    const qreal titleX = title.x();
    // Each part moves 2.5 pt: image at x 10 and width 20 with the title at 30 gives title 32.5 and
    // image 7.5, a 5 pt gap.
    title.moveLeft(image.x() + image.width() + 2.5);
    image.moveLeft(titleX - image.width() - 2.5);
    // Centred one point below the middle and floored: height 44 and title height 15 give y 15.
    title.moveTop(std::floor(height() / 2.0 - title.height() / 2 + 1));
    image.moveTop(std::floor(height() / 2.0 - image.height() / 2 + 1));
    // Whole points: the half-point shifts round the same way, keeping the 5 pt gap.
    titleLabel()->setGeometry(QRect(int(std::floor(title.x() + 0.5)), int(title.y()), int(title.width()),
                                    int(title.height())));
    imageView()->setGeometry(QRect(int(std::floor(image.x() + 0.5)), int(image.y()), int(image.width()),
                                   int(image.height())));
}
