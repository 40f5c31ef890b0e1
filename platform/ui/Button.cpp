/*
 * Implements a press-tracking button whose title, colours, images and backgrounds are stored per
 * control state. applyState() reads the entries for the current state (falling back to normal)
 * into the title Label and ImageView. Layout is deferred: setNeedsLayout() posts a single
 * LayoutRequest, while resize and show lay out at once. Mouse presses set the highlight and send
 * TouchDown and TouchUpInside to the registered actions, which receive the button.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace platform {

// Both subviews start hidden; applyState shows each one only once the current state has a title or
// an image.
Button::Button(QWidget *parent) : QWidget(parent)
{
    m_imageView = new ImageView(this);
    m_titleLabel = new Label(this);
    m_titleLabel->setFont(Fonts::boldSystemFont(15));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    m_titleLabel->setShadowOffset(QPointF(0, 0));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->hide();
    m_imageView->hide();
    setFocusPolicy(Qt::NoFocus);
}

Button::~Button() = default;

void Button::addTarget(QObject *target, Action action, ControlEvent event)
{
    // hasTarget lets sendActionsForControlEvents skip actions whose target was given but has since
    // been destroyed, while still running actions that were added with no target.
    m_targets.push_back(Target{event, QPointer<QObject>(target), target != nullptr, std::move(action)});
}

void Button::removeAllTargets()
{
    m_targets.clear();
}

// Matches the exact state key, then the normal entry, then returns T's default (an empty string,
// an invalid colour, a null image). With only normal and highlighted titles set, a
// highlighted|selected button gets the normal title, since combined states are separate keys.
template <typename T> T Button::lookup(const QHash<unsigned, T> &table, unsigned state)
{
    const auto it = table.constFind(state);
    if (it != table.constEnd())
        return *it;
    return table.value(ControlStateNormal);
}

void Button::setTitle(const QString &title, unsigned state)
{
    m_titles.insert(state, title);
    applyState();
}

QString Button::titleForState(unsigned state) const
{
    return lookup(m_titles, state);
}

void Button::setTitleColor(const QColor &color, unsigned state)
{
    m_titleColors.insert(state, color);
    applyState();
}

QColor Button::titleColorForState(unsigned state) const
{
    const QColor color = lookup(m_titleColors, state);
    // White matches the colour set in the constructor, so an unset colour looks the same as before
    // any set.
    return color.isValid() ? color : QColor(Qt::white);
}

void Button::setTitleShadowColor(const QColor &color, unsigned state)
{
    m_shadowColors.insert(state, color);
    applyState();
}

QColor Button::titleShadowColorForState(unsigned state) const
{
    return lookup(m_shadowColors, state);
}

void Button::setImage(const Image &image, unsigned state)
{
    m_images.insert(state, image);
    applyState();
}

Image Button::imageForState(unsigned state) const
{
    return lookup(m_images, state);
}

Image Button::currentImage() const
{
    const unsigned s = state();
    // Darkening applies only to an image that comes from the normal fallback. An image set for
    // this exact state is shown as is, and an explicitly set null image stays null. When both the
    // highlighted and disabled bits are set, the image is darkened once, under the highlighted
    // rule.
    const bool own = m_images.contains(s) && !m_images.value(s).isNull();
    Image image = imageForState(s);
    if (!own && !image.isNull()) {
        if ((s & ControlStateHighlighted) && m_adjustsHighlighted)
            return image.darkened();
        if ((s & ControlStateDisabled) && m_adjustsDisabled)
            return image.darkened();
    }
    return image;
}

void Button::setBackgroundImage(const Image &image, unsigned state)
{
    m_backgrounds.insert(state, image);
    // Backgrounds are only painted, never laid out, so a repaint is enough here.
    update();
}

Image Button::backgroundImageForState(unsigned state) const
{
    return lookup(m_backgrounds, state);
}

unsigned Button::state() const
{
    // Normal is 0, so a button with no flags set and enabled reports the plain normal state;
    // disabled comes from QWidget's enabled state.
    unsigned s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (m_selected)
        s |= ControlStateSelected;
    if (!isEnabled())
        s |= ControlStateDisabled;
    return s;
}

void Button::setHighlighted(bool highlighted)
{
    // Skipping unchanged values keeps repeated mouse moves from rerunning applyState.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    applyState();
}

void Button::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    applyState();
}

void Button::setShowsTouchWhenHighlighted(bool shows)
{
    m_showsTouch = shows;
    update();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts)
{
    m_adjustsHighlighted = adjusts;
    applyState();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts)
{
    m_adjustsDisabled = adjusts;
    applyState();
}

void Button::setTitleEdgeInsets(const EdgeInsets &insets)
{
    m_titleInsets = insets;
    setNeedsLayout();
}

void Button::applyState()
{
    const unsigned s = state();
    const QString title = titleForState(s);
    m_titleLabel->setText(title);
    m_titleLabel->setTextColor(titleColorForState(s));
    m_titleLabel->setShadowColor(titleShadowColorForState(s));
    m_titleLabel->setVisible(!title.isEmpty());
    const Image image = currentImage();
    m_imageView->setImage(image);
    m_imageView->setVisible(!image.isNull());
    update();
    setNeedsLayout();
}

void Button::setNeedsLayout()
{
    // Collapses many changes within one event-loop pass into a single posted LayoutRequest.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void Button::layoutIfNeeded()
{
    // Clearing the flag first means an already posted request that arrives after a direct layout
    // falls through to QWidget::event instead of laying out twice.
    m_layoutPending = false;
    layoutSubviews();
}

bool Button::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && m_layoutPending) {
        layoutIfNeeded();
        return true;
    }
    return QWidget::event(event);
}

void Button::layoutSubviews()
{
    // The image and the title sit side by side as one group, centred in the bounds; the title
    // takes the width it needs, at most what is left beside the image.
    const QRectF bounds(rect());
    const Image image = m_imageView->image();
    const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.size();
    const QRectF titleArea = m_titleInsets.inset(bounds);
    // Example: with bounds of 100x40, a 20x20 image, no insets and a title that fits at 50x18, the
    // max title width is 80 and the group is 70 wide. That gives left = floor(15) = 15, the image
    // at (15,10) and the title at (35, floor(11) = 11).
    const qreal maxTitleWidth = std::max<qreal>(0, titleArea.width() - imageSize.width());
    QSizeF titleSize(0, 0);
    if (!m_titleLabel->text().isEmpty())
        titleSize = m_titleLabel->sizeThatFits(QSizeF(maxTitleWidth, bounds.height()));
    titleSize.setWidth(std::min(titleSize.width(), maxTitleWidth));
    titleSize.setHeight(std::min(titleSize.height(), bounds.height()));

    const qreal groupWidth = imageSize.width() + titleSize.width();
    // Unequal insets move the group by half their difference; for instance left 10 and right 0
    // shift it 5 points to the right.
    const qreal insetShift = (m_titleInsets.left - m_titleInsets.right) / 2;
    const qreal left = std::floor((bounds.width() - groupWidth) / 2 + insetShift);
    const QRectF imageRect(left, std::floor((bounds.height() - imageSize.height()) / 2), imageSize.width(),
                           imageSize.height());
    const QRectF titleRect(left + imageSize.width(),
                           std::floor((bounds.height() - titleSize.height()) / 2 + (m_titleInsets.top - m_titleInsets.bottom) / 2),
                           titleSize.width(), titleSize.height());
    m_imageView->setGeometry(imageRect.toRect());
    m_titleLabel->setGeometry(titleRect.toRect());
}

void Button::sendActionsForControlEvents(ControlEvent event)
{
    // Copy: an action may change the button's targets.
    const std::vector<Target> targets = m_targets;
    // If an action deletes the button, self becomes null and the loop stops before touching the
    // button again.
    QPointer<Button> self(this);
    for (const Target &t : targets) {
        if (!self)
            return;
        if (t.event != event || !t.action)
            continue;
        if (t.hasTarget && !t.target)
            continue;
        sendAction(t.action, t.target);
    }
    if (self && event == ControlEvent::TouchUpInside)
        emit touchUpInside();
}

void Button::sendAction(const Action &action, QObject *)
{
    action(this);
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Image background = currentBackgroundImage();
    if (!background.isNull())
        background.drawInRect(painter, QRectF(rect()));
    // A radius-20 white glow fades to transparent at the centre while the button is pressed.
    if (m_showsTouch && m_highlighted) {
        const QPointF centre = QRectF(rect()).center();
        QRadialGradient glow(centre, 20);
        glow.setColorAt(0, QColor(255, 255, 255, 200));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 20, 20);
    }
}

void Button::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutIfNeeded();
}

void Button::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutIfNeeded();
}

void Button::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_tracking = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Button::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging out of the bounds removes the highlight and dragging back in restores it, while the
    // press is still tracked.
    if (m_tracking)
        setHighlighted(rect().contains(event->position().toPoint()));
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_tracking = false;
    const bool inside = rect().contains(event->position().toPoint());
    setHighlighted(false);
    // A release outside the bounds ends tracking with no action, which lets a press be cancelled
    // by dragging away.
    if (inside && isEnabled())
        sendActionsForControlEvents(ControlEvent::TouchUpInside);
}

void Button::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Disabled is part of state(), so the title, colours and image must be applied again when it
    // changes.
    if (event->type() == QEvent::EnabledChange)
        applyState();
}

} // namespace platform
