/*
 * Builds the app's styled buttons. createButtonWithTitle makes a platform button with the shared
 * bold title font, colours, shadows and backgrounds for the normal and highlighted states.
 * backNavButtonWithTitle builds on it with the back-button artwork, a left title inset and a fixed
 * size.
 */
#include "ui/UIButtonExtensions.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"

using namespace platform;

Button *createButtonWithTitle(const QString &title, const Image &normalBackground, const Image &highlightedBackground,
                              QObject *target, Button::Action action, QWidget *parent)
{
    auto *button = new Button(parent);
    button->addTarget(target, std::move(action), ControlEvent::TouchUpInside);
    button->setTitle(title, ControlStateNormal);
    button->setBackgroundImage(normalBackground, ControlStateNormal);
    button->titleLabel()->setFont(Fonts::boldSystemFont(12));
    button->titleLabel()->setShadowOffset(QPointF(0, 1));
    button->setShowsTouchWhenHighlighted(false);
    button->setTitleColor(QColor(95, 97, 102), ControlStateNormal);
    button->setTitleShadowColor(Qt::white, ControlStateNormal);
    button->setTitleColor(Qt::white, ControlStateHighlighted);
    button->setTitleShadowColor(QColor(131, 134, 141), ControlStateHighlighted);
    // The aspect-fill content mode together with the flexible height lets the button grow taller
    // with its container.
    button->setContentMode(ContentMode::ScaleAspectFill);
    setAutoresizingMask(button, AutoresizingFlexibleHeight);
    // A null highlighted background sets nothing, so the highlighted state gets no background
    // image of its own.
    if (!highlightedBackground.isNull())
        button->setBackgroundImage(highlightedBackground, ControlStateHighlighted);
    return button;
}

Button *backNavButtonWithTitle(const QString &title, QObject *target, Button::Action action, QWidget *parent)
{
    // Both artworks are made stretchable with a left cap of 13 and a top cap of 0, so they can be
    // drawn at the button's fixed width rather than their own.
    const Image normal = Image::named(QStringLiteral("navbar-back-button-normal.png")).stretchable(13, 0);
    const Image highlighted = Image::named(QStringLiteral("navbar-back-button-highlighted.png")).stretchable(13, 0);
    Button *button = createButtonWithTitle(title, normal, highlighted, target, std::move(action), parent);
    // The 6 pt left inset moves the title to the right, away from the arrow-shaped end of the
    // artwork.
    button->setTitleEdgeInsets(EdgeInsets{0, 6, 0, 0});
    // The width is fixed at 60; the height follows the normal artwork's height.
    button->setGeometry(0, 0, 60, int(normal.height()));
    return button;
}
