/*
 * Makes one toolbar button. The constructor loads the two background images and sets the icon, the
 * title and its colours and shadows for the normal state and for each pressed state. It then sizes
 * the item to the normal background. layoutSubviews runs after the base layout and moves the icon
 * and title into fixed places. The two background setters keep the stored images and the button's
 * per-state images in step.
 */
#include "ui/KVToolbarItem.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

using namespace platform;

namespace {
// The three state values that take the pressed look: highlighted, selected, and both together. The
// last is listed on its own because it is a separate state value.
constexpr unsigned kPressedStates[] = {ControlStateHighlighted, ControlStateSelected,
                                       ControlStateHighlighted | ControlStateSelected};
}

KVToolbarItem::KVToolbarItem(const QString &title, const Image &image, const Image &highlightedImage,
                             QObject *target, Action action, QWidget *parent)
    : KVBaseButton(parent)
{
    m_backgroundImage = Image::named(QStringLiteral("toolbar-button-normal.png"));
    m_backgroundImageHighlighted = Image::named(QStringLiteral("toolbar-button-highlighted.png"));

    setShowsTouchWhenHighlighted(false);
    setAdjustsImageWhenHighlighted(false);
    setAdjustsImageWhenDisabled(false);

    addTarget(target, std::move(action), ControlEvent::TouchUpInside);

    setTitle(title, ControlStateNormal);
    setImage(image, ControlStateNormal);
    // A null highlighted icon sets nothing for the pressed states, so they get no icon of their
    // own.
    if (!highlightedImage.isNull())
        for (unsigned state : kPressedStates)
            setImage(highlightedImage, state);

    titleLabel()->setFont(Fonts::systemFont(8));
    titleLabel()->setShadowOffset(QPointF(0, 1));
    titleLabel()->setTextAlignment(Qt::AlignHCenter);

    setTitleColor(QColor(33, 33, 33), ControlStateNormal);
    setTitleShadowColor(QColor(255, 255, 255, 128), ControlStateNormal);
    for (unsigned state : kPressedStates) {
        setTitleColor(Qt::white, state);
        setTitleShadowColor(QColor(134, 138, 146), state);
    }

    Button::setBackgroundImage(m_backgroundImage, ControlStateNormal);
    for (unsigned state : kPressedStates)
        Button::setBackgroundImage(m_backgroundImageHighlighted, state);

    // The item's size is the normal background's size; the toolbar then places it at that size.
    const QSizeF size = m_backgroundImage.size();
    setGeometry(0, 0, int(size.width()), int(size.height()));
}

// Only the normal state's background changes; the pressed states keep the highlighted image.
void KVToolbarItem::setBackgroundImage(const Image &image)
{
    m_backgroundImage = image;
    Button::setBackgroundImage(image, ControlStateNormal);
}

// The image is applied to all three pressed states, the same way the constructor applies it.
void KVToolbarItem::setBackgroundImageHighlighted(const Image &image)
{
    m_backgroundImageHighlighted = image;
    for (unsigned state : kPressedStates)
        Button::setBackgroundImage(image, state);
}

void KVToolbarItem::layoutSubviews()
{
    KVBaseButton::layoutSubviews();
    // The icon keeps its size, centred, 6 pt from the top.
    QRect icon = imageView()->geometry();
    // Centring truncates: a 40 pt wide item with a 25 pt icon puts the icon at x 7, since (40 −
    // 25) / 2 = 7.5.
    icon.moveTo(int(std::trunc((width() - icon.width()) / 2.0)), 6);
    imageView()->setGeometry(icon);
    // The title spans the item, its bottom 3 pt above the item's bottom.
    QRect label = titleLabel()->geometry();
    const int labelHeight = label.height();
    // The label keeps the height the base layout gave it, starts at x 0 and spans the whole width:
    // an item 44 pt high with a 10 pt label puts it at y 31.
    label = QRect(int(std::trunc((width() - width()) / 2.0)), height() - labelHeight - 3, width(), labelHeight);
    titleLabel()->setGeometry(label);
}
