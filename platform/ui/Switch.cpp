/*
 * Implements an on/off switch whose thumb position m_position runs from 0 (off) to 1 (on) and is
 * what painting reads, while m_on holds the logical state. setOn() changes the state without a
 * signal. Clicks, drags and the space key go through userSet(), which always animates and emits
 * valueChanged() only on a real change. slideTo() keeps at most one running animation and replaces
 * it on every call. Painting splits the track at the thumb's centre into the on colour and word on
 * the left and the off colour and word on the right, so both slide with the thumb.
 */
#include "platform/ui/Switch.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace platform {

namespace {
constexpr int kAnimationMs = 180;
const QColor kStandardOn(0, 127, 234);
const QColor kStandardOff(238, 238, 238);
} // namespace

Switch::Switch(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSize);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Repaints when the shared appearance changes, because the fallback tints are read from it at
    // paint time.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

Switch::~Switch() = default;

// Never emits valueChanged(), animated or not.
void Switch::setOn(bool on, bool animated)
{
    m_on = on;
    slideTo(on ? 1 : 0, animated);
}

void Switch::setOnTintColor(const QColor &color)
{
    m_onTint = color;
    update();
}

void Switch::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

qreal Switch::travel() const
{
    // The thumb is a circle as tall as the control, so it can move the width less the height;
    // m_position 1 puts its left edge at travel().
    return width() - height();
}

void Switch::slideTo(qreal position, bool animated)
{
    // Any running animation is dropped first so that only one ever drives m_position.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    // Unanimated changes, or a slide to where the thumb already is, apply at once.
    if (!animated || position == m_position) {
        m_position = position;
        update();
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(position);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    QVariantAnimation *animation = m_animation;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant &value) {
        // Ignores values from an animation that has since been replaced.
        if (animation != m_animation)
            return;
        m_position = value.toReal();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
        // Clears the pointer only if this animation is still the current one; a newer one may have
        // taken over.
        if (animation == m_animation)
            m_animation = nullptr;
        animation->deleteLater();
    });
    animation->start();
}

void Switch::userSet(bool on)
{
    // Always slides to the resting position, even when the state is unchanged (a drag released on
    // the side it started), but emits only on a change.
    const bool changed = on != m_on;
    m_on = on;
    slideTo(on ? 1 : 0, true);
    if (changed)
        emit valueChanged(on);
}

void Switch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragged = false;
    m_pressX = event->position().x();
    // The position at the press is kept so that a drag moves the thumb relative to where it was.
    m_pressPosition = m_position;
}

void Switch::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const qreal dx = event->position().x() - m_pressX;
    // Below the system drag distance the press still counts as a click; once dragging, every move
    // is followed.
    if (!m_dragged && std::abs(dx) < QApplication::startDragDistance())
        return;
    m_dragged = true;
    // The pointer's travel is converted to position: with travel 40, 20 pixels right from 0 gives
    // 0.5, clamped to 0..1.
    slideTo(std::clamp(m_pressPosition + dx / travel(), 0.0, 1.0), false);
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    // A drag settles on the nearer side, with exactly 0.5 counting as on; a click toggles only if
    // released inside the control.
    if (m_dragged)
        userSet(m_position >= 0.5);
    else if (rect().contains(event->position().toPoint()))
        userSet(!m_on);
}

void Switch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && isEnabled()) {
        userSet(!m_on);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);

    // The on colour falls back from this switch's tint to the shared appearance and then to the
    // standard blue.
    QColor on = m_onTint.isValid() ? m_onTint : Appearance::shared().switchOnTintColor();
    if (!on.isValid())
        on = kStandardOn;
    QColor off = m_tint;
    // The shared off tint is used only when the appearance says switches accept it.
    if (!off.isValid() && Appearance::switchesAcceptTintColor())
        off = Appearance::shared().switchTintColor();
    if (!off.isValid())
        off = kStandardOff;

    // The thumb's centre divides the track into the on side (left) and the off side (right); both
    // sides slide with it, carrying their words.
    const qreal thumb = height();
    const qreal thumbX = m_position * travel();
    const qreal split = thumbX + thumb / 2;
    p.save();
    p.setClipPath(shape);
    QLinearGradient onFill(0, 0, 0, height());
    onFill.setColorAt(0, on.darker(125));
    onFill.setColorAt(0.5, on);
    onFill.setColorAt(1, on.lighter(115));
    p.fillRect(QRectF(0, 0, split, height()), onFill);
    QLinearGradient offFill(0, 0, 0, height());
    offFill.setColorAt(0, off.darker(112));
    offFill.setColorAt(0.5, off);
    offFill.setColorAt(1, off.lighter(104));
    p.fillRect(QRectF(split, 0, width() - split, height()), offFill);

    const QFont font = Fonts::boldSystemFont(15);
    p.setFont(font);
    const qreal side = travel();
    // Each word sits in a travel-wide box beside the thumb. At position 1 the on box fills the
    // left of the track and the off box lies past the right edge, hidden by the clip.
    const QRectF onText(thumbX - side, 0, side, height());
    const QRectF offText(thumbX + thumb, 0, side, height());
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(onText.translated(0, -1), Qt::AlignCenter, localized(QStringLiteral("ON")));
    p.setPen(Qt::white);
    p.drawText(onText, Qt::AlignCenter, localized(QStringLiteral("ON")));
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(offText.translated(0, 1), Qt::AlignCenter, localized(QStringLiteral("OFF")));
    p.setPen(QColor(128, 128, 128));
    p.drawText(offText, Qt::AlignCenter, localized(QStringLiteral("OFF")));
    // An inner shadow along the top edge.
    QLinearGradient shade(0, 0, 0, 6);
    shade.setColorAt(0, QColor(0, 0, 0, 60));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    // A 6-pixel fade from translucent black along the top edge.
    p.fillRect(QRectF(0, 0, width(), 6), shade);
    p.restore();

    p.setPen(QPen(QColor(0, 0, 0, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    const QRectF knob(thumbX + 0.5, 0.5, thumb - 1, thumb - 1);
    // The highlight's centre is raised by a quarter of the knob, and its edge colour darkens while
    // pressed.
    QRadialGradient knobFill(knob.center() - QPointF(0, knob.height() / 4), knob.width() * 0.7);
    knobFill.setColorAt(0, QColor(255, 255, 255));
    knobFill.setColorAt(1, m_pressed ? QColor(200, 202, 206) : QColor(222, 224, 228));
    p.setBrush(knobFill);
    p.setPen(QPen(QColor(150, 152, 158), 1));
    p.drawEllipse(knob);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(82, 152, 215, 170), 2));
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

} // namespace platform
