#include "platform/ui/ViewSupport.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QLayout>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace platform {

namespace {

const char *const kMaskProperty = "platformAutoresizingMask";

// The direct child of the given type (these helpers carry no meta-object, so no qobject_cast).
template <typename T> T *childOfType(QObject *parent)
{
    for (QObject *child : parent->children())
        if (auto *match = dynamic_cast<T *>(child))
            return match;
    return nullptr;
}
const char *const kAlphaAnimation = "platformAlphaAnimation";
const char *const kFrameAnimation = "platformFrameAnimation";

// Spreads a size change over the flexible parts of one axis, adding the shares to the shifts of
// the position and the size.
void resizeAxis(int delta, bool flexLow, bool flexSize, bool flexHigh, double &pos, double &size)
{
    const int parts = int(flexLow) + int(flexSize) + int(flexHigh);
    if (parts == 0 || delta == 0)
        return;
    const double share = double(delta) / parts;
    if (flexLow)
        pos += share;
    if (flexSize)
        size += share;
}

// The frame a view's mask gives it: the frame it had when the mask first moved it, plus the
// shares of every superview change since, summed exactly and rounded only here. (Rounding each
// share on its own would walk a view with two flexible parts off its place as a window is
// dragged a point at a time.)
struct MaskedFrame
{
    QRect base;
    double dx = 0, dy = 0, dw = 0, dh = 0;

    QRect frame() const
    {
        return QRect(base.x() + int(std::lround(dx)), base.y() + int(std::lround(dy)),
                     std::max(0, base.width() + int(std::lround(dw))),
                     std::max(0, base.height() + int(std::lround(dh))));
    }
};
const char *const kMaskedFrameBase = "platformMaskedFrameBase";
const char *const kMaskedFrameShift = "platformMaskedFrameShift";

// A view that its superview's layout places (a main window's central widget, a widget in a
// layout) already has its new frame from that layout; its mask must not move it a second time.
bool managedByLayout(QWidget *parent, QWidget *child)
{
    if (auto *window = qobject_cast<QMainWindow *>(parent); window && window->centralWidget() == child)
        return true;
    return parent->layout() && parent->layout()->indexOf(child) >= 0;
}

class AutoresizingFilter : public QObject
{
public:
    using QObject::QObject;

    static AutoresizingFilter *forParent(QWidget *parent)
    {
        auto *existing = childOfType<AutoresizingFilter>(parent);
        if (existing)
            return existing;
        auto *filter = new AutoresizingFilter(parent);
        filter->m_lastSize = parent->size();
        parent->installEventFilter(filter);
        return filter;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize)
            return false;
        auto *parent = static_cast<QWidget *>(watched);
        // A hidden superview gets its resize event only when it shows, so the size is compared
        // with the one last seen rather than with the event's old size.
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        const int dw = size.width() - m_lastSize.width();
        const int dh = size.height() - m_lastSize.height();
        m_lastSize = size;
        const auto children = parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            const unsigned mask = autoresizingMask(child);
            if (mask == AutoresizingNone || managedByLayout(parent, child))
                continue;
            // The shifts so far count only while the view is where they put it; a view placed
            // anew starts from its new frame.
            MaskedFrame masked;
            masked.base = child->property(kMaskedFrameBase).toRect();
            const QRectF shift = child->property(kMaskedFrameShift).toRectF();
            masked.dx = shift.x(), masked.dy = shift.y(), masked.dw = shift.width(), masked.dh = shift.height();
            if (masked.frame() != child->geometry())
                masked = MaskedFrame{child->geometry()};
            resizeAxis(dw, mask & AutoresizingFlexibleLeftMargin, mask & AutoresizingFlexibleWidth,
                       mask & AutoresizingFlexibleRightMargin, masked.dx, masked.dw);
            resizeAxis(dh, mask & AutoresizingFlexibleTopMargin, mask & AutoresizingFlexibleHeight,
                       mask & AutoresizingFlexibleBottomMargin, masked.dy, masked.dh);
            child->setProperty(kMaskedFrameBase, masked.base);
            child->setProperty(kMaskedFrameShift, QRectF(masked.dx, masked.dy, masked.dw, masked.dh));
            child->setGeometry(masked.frame());
        }
        return false;
    }

private:
    QSize m_lastSize;
};

// Watches a masked view so that the superview it moves to follows the mask too.
class ParentWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange) {
            auto *view = static_cast<QWidget *>(watched);
            if (view->parentWidget())
                AutoresizingFilter::forParent(view->parentWidget());
        }
        return false;
    }
};

// The opacity effect of a view's alpha. At full opacity Qt's effect draws its view straight into
// the painter it is given; when a view inside has an effect of its own, that inner effect then
// begins a second painter on the device the outer one is painting ("A paint device can only be
// painted by one painter at a time"), and the inner view is lost from the frame. So at full
// opacity this effect draws its view through the source pixmap too, as it does at any lower
// opacity; nested alphas then draw whatever their values.
class AlphaEffect : public QGraphicsOpacityEffect
{
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

protected:
    void draw(QPainter *painter) override
    {
        if (opacity() < 1.0 || opacityMask().style() != Qt::NoBrush) {
            QGraphicsOpacityEffect::draw(painter);
            return;
        }
        const Qt::CoordinateSystem system = sourceIsPixmap() ? Qt::LogicalCoordinates : Qt::DeviceCoordinates;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(system, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        painter->save();
        if (system == Qt::DeviceCoordinates)
            painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }
};

// A view whose alpha is below this takes no mouse input, and neither does anything in it: a press,
// the wheel, hovering and the cursor all go to what lies beneath, as on the phone platform,
// where hit-testing passes over such a view.
constexpr qreal kLeastAlphaForInput = 0.01;
// Set while the view is transparent for the mouse because of its alpha (and not for a reason
// of its own, which the alpha leaves alone).
const char *const kInputHiddenByAlpha = "platformInputHiddenByAlpha";
// Set on an opacity effect whose changes the view's input follows.
const char *const kInputFollowsEffect = "platformInputFollowsAlpha";

void followAlphaForInput(QWidget *view, qreal alpha)
{
    const bool hiddenByAlpha = view->property(kInputHiddenByAlpha).toBool();
    if (alpha < kLeastAlphaForInput) {
        if (!hiddenByAlpha && !view->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            view->setProperty(kInputHiddenByAlpha, true);
        }
    } else if (hiddenByAlpha) {
        view->setProperty(kInputHiddenByAlpha, QVariant());
        view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

QGraphicsOpacityEffect *opacityEffect(QWidget *view, bool create)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!effect && create) {
        effect = new AlphaEffect(view);
        effect->setOpacity(1.0);
        view->setGraphicsEffect(effect);
        // A view whose earlier effect went while it was transparent draws again at full opacity.
        followAlphaForInput(view, 1.0);
    }
    if (effect && create && !effect->property(kInputFollowsEffect).toBool()) {
        effect->setProperty(kInputFollowsEffect, true);
        QObject::connect(effect, &QGraphicsOpacityEffect::opacityChanged, view,
                         [view](qreal opacity) { followAlphaForInput(view, opacity); });
        followAlphaForInput(view, effect->opacity());
    }
    return effect;
}

// Holds an animation's completion so that a replacing animation can complete it as unfinished.
class AnimationCompletion : public QObject
{
public:
    AnimationCompletion(QObject *parent, std::function<void(bool)> fn) : QObject(parent), m_fn(std::move(fn)) {}
    // Runs the completion on the next pass of the event loop, unless the context object has
    // gone by then (so a completion never runs inside the animation's own signal).
    void complete(QObject *context, bool finished)
    {
        auto fn = std::move(m_fn);
        m_fn = nullptr;
        if (fn && context)
            QTimer::singleShot(0, context, [fn = std::move(fn), finished] { fn(finished); });
    }

private:
    std::function<void(bool)> m_fn;
};

void runAnimation(QObject *owner, const char *slot, QPropertyAnimation *animation, double duration,
                  std::function<void(bool)> completion)
{
    if (auto *old = qobject_cast<QPropertyAnimation *>(owner->property(slot).value<QObject *>())) {
        auto *oldCompletion = childOfType<AnimationCompletion>(old);
        old->stop();
        old->deleteLater();
        if (oldCompletion)
            oldCompletion->complete(owner, false);
    }
    owner->setProperty(slot, QVariant::fromValue<QObject *>(animation));
    auto *holder = new AnimationCompletion(animation, std::move(completion));
    animation->setDuration(std::max(0, int(std::lround(duration * 1000))));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QObject> ownerGuard(owner);
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [animation, holder, ownerGuard, slot] {
        if (ownerGuard && ownerGuard->property(slot).value<QObject *>() == animation)
            ownerGuard->setProperty(slot, QVariant());
        animation->deleteLater();
        holder->complete(ownerGuard, true);
    });
    animation->start();
}

} // namespace

void setAutoresizingMask(QWidget *view, unsigned mask)
{
    if (!view)
        return;
    view->setProperty(kMaskProperty, mask);
    if (mask == AutoresizingNone)
        return;
    if (!childOfType<ParentWatcher>(view))
        view->installEventFilter(new ParentWatcher(view));
    if (view->parentWidget())
        AutoresizingFilter::forParent(view->parentWidget());
}

unsigned autoresizingMask(const QWidget *view)
{
    return view ? view->property(kMaskProperty).toUInt() : 0;
}

void setAlpha(QWidget *view, qreal alpha)
{
    if (!view)
        return;
    opacityEffect(view, true)->setOpacity(std::clamp<qreal>(alpha, 0.0, 1.0));
}

qreal alpha(const QWidget *view)
{
    if (!view)
        return 0;
    auto *effect = opacityEffect(const_cast<QWidget *>(view), false);
    return effect ? effect->opacity() : 1.0;
}

void animateAlpha(QWidget *view, qreal to, double duration, std::function<void(bool)> completion)
{
    if (!view)
        return;
    auto *effect = opacityEffect(view, true);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setStartValue(effect->opacity());
    animation->setEndValue(std::clamp<qreal>(to, 0.0, 1.0));
    // A view faded in to full opacity drops its effect once the fade is over: without one it
    // draws straight to the screen instead of through a pixmap.
    QPointer<QWidget> guard(view);
    QObject::connect(animation, &QAbstractAnimation::finished, view, [guard, effect] {
        QTimer::singleShot(0, guard, [guard, effect] {
            if (guard && guard->graphicsEffect() == effect && effect->opacity() >= 1.0
                && !guard->property(kAlphaAnimation).value<QObject *>())
                guard->setGraphicsEffect(nullptr);
        });
    });
    runAnimation(view, kAlphaAnimation, animation, duration, std::move(completion));
}

void animateFrame(QWidget *view, const QRect &to, double duration, std::function<void(bool)> completion)
{
    if (!view)
        return;
    auto *animation = new QPropertyAnimation(view, "geometry", view);
    animation->setStartValue(view->geometry());
    animation->setEndValue(to);
    runAnimation(view, kFrameAnimation, animation, duration, std::move(completion));
}

} // namespace platform
