/*
 * Styles a platform Button as a switch segment, with stretchable artwork in the normal state. The
 * highlighted and selected states, and the two together, get a transparent background with a white
 * title and a dark shadow.
 */
#include "detail/cells/KVSwitchButton.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

using namespace platform;

KVSwitchButton::KVSwitchButton(QWidget *parent) : Button(parent)
{
    setAdjustsImageWhenDisabled(false);
    setAdjustsImageWhenHighlighted(false);
    // The resizable insets keep the edges of the artwork from stretching as the button widens.
    setBackgroundImage(Image::named(QStringLiteral("switch-button-normal.png")).resizable({0, 3, 0, 3}), ControlStateNormal);
    const Image clear = Image::named(QStringLiteral("trans.png"));
    // The combined highlighted-and-selected state is set on its own so that it looks the same as
    // either state alone.
    for (unsigned state : {unsigned(ControlStateHighlighted), unsigned(ControlStateSelected),
                           unsigned(ControlStateHighlighted | ControlStateSelected)}) {
        setBackgroundImage(clear, state);
        setTitleColor(Qt::white, state);
        setTitleShadowColor(QColor(116, 117, 124), state);
    }
    setTitleColor(QColor(85, 93, 115), ControlStateNormal);
    setTitleShadowColor(Qt::white, ControlStateNormal);
    // The shadow falls one point below the title in every state.
    titleLabel()->setShadowOffset(QPointF(0, 1));
    titleLabel()->setFont(Fonts::boldSystemFont(12));
}
