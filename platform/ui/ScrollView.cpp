/*
 * Scrolls a large content plane under the view's frame by moving it to the negative of a content
 * offset. Drags, wheel steps, glides, page settles and zooms all change the offset through
 * applyOffset, which moves the plane, tells the delegate and refreshes the scroll bars. A drag
 * samples recent pointer positions to get a release velocity; that velocity then picks a page, a
 * glide that decays on a timer, or a settle back inside the ends. A view that cannot scroll toward
 * the finger hands the drag to the nearest enclosing scroll view. A press and release with no drag
 * becomes a TapEvent for the child under the pointer.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/TapEvent.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Shared by every scroll view. When false, settleTo, startGlide and animated zooms jump to their
// end state at once and still send their end callbacks.
bool g_scrollAnimationsEnabled = true;

// Speeds in points per millisecond.
constexpr double kFlickSpeed = 0.2;   // a throw that turns the page
constexpr double kGlideStart = 0.05;  // slower than this, a release does not glide
constexpr double kGlideStop = 0.01;   // a glide ends below this
// Only samples from the last 100 ms, always keeping at least two, feed the release velocity, so a
// slow start does not blunt a late flick.
constexpr qint64 kVelocityWindowMs = 100;
// About 60 steps a second; each step measures its real elapsed time, so a late tick does not slow
// the glide.
constexpr int kGlideIntervalMs = 16;
constexpr double kWheelLineStep = 40; // points per wheel notch
// Each wheel notch multiplies the zoom scale by this; two notches up give 1.25 x 1.25 = 1.5625.
constexpr double kWheelZoomStep = 1.25;
// The content plane reaches this far beyond the view's size, so that no content view is ever
// cut off by it.
constexpr int kContentPlaneMargin = 1 << 22;

// When low is above high, low wins, because max is applied last.
double clampTo(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

// The scroll bars drawn over the content while it moves.
class ScrollView::Indicators : public QWidget
{
public:
    explicit Indicators(ScrollView *owner) : QWidget(owner), m_owner(owner)
    {
        // Presses pass through the bars to the scroll view; the bars stay hidden until something
        // moves.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = m_owner->indicatorStyle() == IndicatorStyle::White ? QColor(255, 255, 255, 190)
                                                                                 : QColor(0, 0, 0, 130);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const QSizeF content = m_owner->contentSize();
        const QPointF offset = m_owner->contentOffset();
        constexpr double thickness = 3, margin = 2;
        // The bar's length is the visible share of the track, at least 20; its position is the
        // offset's share of the scrollable range, pinned at the ends during overscroll. View 400,
        // content 1600, offset 600: track 396, length 99, t 0.5, start 2 + 0.5 x 297 = 150.5.
        auto bar = [&](double viewLength, double contentLength, double at) -> std::pair<double, double> {
            const double track = viewLength - 2 * margin;
            const double length = std::max(20.0, track * viewLength / contentLength);
            const double range = contentLength - viewLength;
            const double t = range > 0 ? clampTo(at / range, 0, 1) : 0;
            return {margin + t * (track - length), length};
        };
        if (m_owner->showsHorizontalScrollIndicator() && content.width() > width()) {
            const auto [x, length] = bar(width(), content.width(), offset.x());
            p.drawRoundedRect(QRectF(x, height() - thickness - margin, length, thickness), 1.5, 1.5);
        }
        if (m_owner->showsVerticalScrollIndicator() && content.height() > height()) {
            const auto [y, length] = bar(height(), content.height(), offset.y());
            p.drawRoundedRect(QRectF(width() - thickness - margin, y, thickness, length), 1.5, 1.5);
        }
    }

private:
    ScrollView *m_owner;
};

ScrollView::ScrollView(QWidget *parent) : QWidget(parent)
{
    // Every added view lives on this plane, so moving the plane scrolls all of them together.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("scrollContent"));
    m_content->resize(kContentPlaneMargin, kContentPlaneMargin);
    m_indicators = new Indicators(this);
    m_glideTimer = new QTimer(this);
    m_glideTimer->setInterval(kGlideIntervalMs);
    // The glide advances only on this timer's ticks.
    connect(m_glideTimer, &QTimer::timeout, this, [this] { glideStep(); });
}

ScrollView::~ScrollView() = default;

void ScrollView::setAnimationsEnabled(bool enabled)
{
    g_scrollAnimationsEnabled = enabled;
}

bool ScrollView::animationsEnabled()
{
    return g_scrollAnimationsEnabled;
}

void ScrollView::addSubview(QWidget *view)
{
    // Reparenting onto the plane makes the view follow the offset; raising the bars keeps them
    // above it.
    view->setParent(m_content);
    view->show();
    m_indicators->raise();
}

QList<QWidget *> ScrollView::subviews() const
{
    // Only direct children of the plane count, not their own children.
    return m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

void ScrollView::setContentSize(const QSizeF &size)
{
    m_contentSize = size;
    // Re-applying the offset tells the delegate and redraws the bars; the offset itself is not
    // clamped here.
    applyOffset(m_contentOffset);
}

void ScrollView::setContentInset(const EdgeInsets &insets)
{
    m_contentInset = insets;
    applyOffset(m_contentOffset);
}

void ScrollView::setDecelerationRate(double rate)
{
    // The rate is the share of glide speed kept each millisecond; keeping it inside (0, 1) keeps
    // log(rate) negative and finite for the glide maths.
    m_decelerationRate = clampTo(rate, 0.01, 0.9999);
}

void ScrollView::setMinimumZoomScale(double scale)
{
    m_minimumZoomScale = std::max(scale, 0.01);
    // The maximum is raised if needed, so it never falls below the minimum.
    m_maximumZoomScale = std::max(m_maximumZoomScale, m_minimumZoomScale);
}

void ScrollView::setMaximumZoomScale(double scale)
{
    m_maximumZoomScale = std::max(scale, m_minimumZoomScale);
}

QPointF ScrollView::minimumContentOffset() const
{
    // A left or top inset lets the content be pulled that far past its start.
    return {-m_contentInset.left, -m_contentInset.top};
}

QPointF ScrollView::maximumContentOffset() const
{
    const QPointF low = minimumContentOffset();
    // The far end never lies below the near end, so content shorter than the view has no range on
    // that axis. Content height 1000, bottom inset 50, view height 600: maximum y is 450.
    return {std::max(low.x(), m_contentSize.width() + m_contentInset.right - width()),
            std::max(low.y(), m_contentSize.height() + m_contentInset.bottom - height())};
}

QPointF ScrollView::clamped(const QPointF &offset) const
{
    const QPointF low = minimumContentOffset(), high = maximumContentOffset();
    return {clampTo(offset.x(), low.x(), high.x()), clampTo(offset.y(), low.y(), high.y())};
}

QPointF ScrollView::rubberBanded(const QPointF &offset) const
{
    const QPointF low = minimumContentOffset(), high = maximumContentOffset();
    // Past an end, a bouncing view moves half as far as the finger (lo 0, v -40 gives -20);
    // otherwise it stops at the end. An axis with no range stays at its minimum unless it always
    // bounces.
    auto axis = [this](double v, double lo, double hi, bool always) {
        const bool movable = hi > lo || always;
        if (!movable)
            return lo;
        if (v < lo)
            return m_bounces ? lo - (lo - v) / 2 : lo;
        if (v > hi)
            return m_bounces ? hi + (v - hi) / 2 : hi;
        return v;
    };
    // Always-bounce counts only while bouncing is on.
    return {axis(offset.x(), low.x(), high.x(), m_alwaysBounceHorizontal && m_bounces),
            axis(offset.y(), low.y(), high.y(), m_alwaysBounceVertical && m_bounces)};
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    if (animated && g_scrollAnimationsEnabled) {
        // Ends through scrollViewDidEndScrollingAnimation, not the deceleration callback; the
        // target is not clamped.
        settleTo(offset, false);
        return;
    }
    stopMotion();
    applyOffset(offset);
}

// Every offset change passes through here. The plane moves by whole pixels while the offset keeps
// its fraction, and the delegate hears of every call, even one that leaves the offset unchanged.
void ScrollView::applyOffset(const QPointF &offset)
{
    m_contentOffset = offset;
    m_content->move(-int(std::round(offset.x())), -int(std::round(offset.y())));
    if (ScrollViewDelegate *d = delegate())
        d->scrollViewDidScroll(this);
    updateIndicators();
}

QSizeF ScrollView::pageSize() const
{
    return QSizeF(width(), height());
}

// A flick faster than kFlickSpeed goes to the next page in its direction; a slower release rounds
// to the nearest page. The 1e-9 lets an offset on a boundary count as that page despite float
// error. Page 400, content 1500, offset 820: speed 0.3 gives page 3, which the last-page limit
// allows (ceil 3.75 - 1 = 3); that is 1200, then clamped to the maximum offset, 1100. Speed 0
// gives page 2, 800.
QPointF ScrollView::pageTarget(const QPointF &velocity) const
{
    const QSizeF page = pageSize();
    auto axis = [](double offset, double pageLength, double contentLength, double speed) {
        if (pageLength <= 0)
            return offset;
        const double at = offset / pageLength;
        double target;
        if (speed > kFlickSpeed)
            target = std::floor(at + 1e-9) + 1;
        else if (speed < -kFlickSpeed)
            target = std::ceil(at - 1e-9) - 1;
        else
            target = std::round(at);
        const double lastPage = std::max(0.0, std::ceil(contentLength / pageLength - 1e-9) - 1);
        return clampTo(target, 0, lastPage) * pageLength;
    };
    return clamped({axis(m_contentOffset.x(), page.width(), m_contentSize.width(), velocity.x()),
                    axis(m_contentOffset.y(), page.height(), m_contentSize.height(), velocity.y())});
}

void ScrollView::stopMotion()
{
    // Stops the glide and any offset animation without sending any end callback; a running zoom
    // animation is left alone.
    m_glideTimer->stop();
    m_decelerating = false;
    if (m_offsetAnimation) {
        m_offsetAnimation->stop();
        // Deleted later, because the animation may be in the middle of emitting a signal.
        m_offsetAnimation->deleteLater();
        m_offsetAnimation = nullptr;
    }
    updateIndicators();
}

// endsDeceleration chooses the end callback: scrollViewDidEndDecelerating after a release or page
// settle, scrollViewDidEndScrollingAnimation after setContentOffset.
void ScrollView::settleTo(const QPointF &target, bool endsDeceleration)
{
    stopMotion();
    auto finish = [this, endsDeceleration] {
        if (endsDeceleration) {
            finishDeceleration();
        } else {
            updateIndicators();
            if (ScrollViewDelegate *d = delegate())
                d->scrollViewDidEndScrollingAnimation(this);
        }
    };
    if (!g_scrollAnimationsEnabled) {
        applyOffset(target);
        finish();
        return;
    }
    // Marks the settle as moving, so the bars show and a press during it counts as catching moving
    // content.
    m_decelerating = endsDeceleration;
    auto *animation = new QVariantAnimation(this);
    m_offsetAnimation = animation;
    animation->setStartValue(m_contentOffset);
    animation->setEndValue(target);
    animation->setDuration(int(kAnimationDuration * 1000));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyOffset(value.toPointF()); });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, finish] {
        // The finish only acts for the animation that is still current.
        if (m_offsetAnimation != animation)
            return;
        m_offsetAnimation = nullptr;
        animation->deleteLater();
        finish();
    });
    animation->start();
    updateIndicators();
}

void ScrollView::startGlide(const QPointF &velocity)
{
    stopMotion();
    // The velocity is in points per millisecond in offset terms: positive moves the offset up.
    m_glideVelocity = velocity;
    if (!g_scrollAnimationsEnabled) {
        // The whole glide at once: the distance of a speed that falls by the rate each ms.
        const double reach = -1.0 / std::log(m_decelerationRate);
        applyOffset(clamped(m_contentOffset + velocity * reach));
        finishDeceleration();
        return;
    }
    m_decelerating = true;
    m_glideClock.start();
    m_glideTimer->start();
    updateIndicators();
}

void ScrollView::glideStep()
{
    // At least 1 ms, so two ticks close together still move.
    const double dt = std::max<qint64>(1, m_glideClock.restart());
    const double keep = std::pow(m_decelerationRate, dt);
    // The distance covered while the speed falls from v to v * keep.
    const double travel = (keep - 1) / std::log(m_decelerationRate);
    QPointF next = m_contentOffset + m_glideVelocity * travel;
    m_glideVelocity *= keep;
    const QPointF inside = clamped(next);
    // Any overshoot, however small, ends the glide at the edge.
    if (inside != next) {
        // The glide ran into an end: it stops there.
        m_glideTimer->stop();
        applyOffset(inside);
        finishDeceleration();
        return;
    }
    applyOffset(next);
    if (std::hypot(m_glideVelocity.x(), m_glideVelocity.y()) < kGlideStop) {
        m_glideTimer->stop();
        finishDeceleration();
    }
}

void ScrollView::finishDeceleration()
{
    m_decelerating = false;
    updateIndicators();
    if (ScrollViewDelegate *d = delegate())
        d->scrollViewDidEndDecelerating(this);
}

ScrollView *ScrollView::enclosingScrollView() const
{
    // Walks up the parents to the nearest scroll view; nested views hand drags to it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<ScrollView *>(w))
            return scroll;
    return nullptr;
}

// The dominant axis of the finger motion decides. The half-point margin stops a rounding leftover
// from counting as room. An axis with no range accepts a drag only when it always bounces and no
// outer view exists, so a nested view passes such drags outward.
bool ScrollView::canScrollToward(const QPointF &fingerDelta) const
{
    if (!m_scrollEnabled)
        return false;
    const QPointF low = minimumContentOffset(), high = maximumContentOffset();
    // The finger moving left asks for larger offsets.
    if (std::abs(fingerDelta.x()) >= std::abs(fingerDelta.y())) {
        if (high.x() <= low.x())
            return m_alwaysBounceHorizontal && m_bounces && !enclosingScrollView();
        return fingerDelta.x() < 0 ? m_contentOffset.x() < high.x() - 0.5 : m_contentOffset.x() > low.x() + 0.5;
    }
    if (high.y() <= low.y())
        return m_alwaysBounceVertical && m_bounces && !enclosingScrollView();
    return fingerDelta.y() < 0 ? m_contentOffset.y() < high.y() - 0.5 : m_contentOffset.y() > low.y() + 0.5;
}

// An inner view may call this on its outer view. Offsets are measured from the original press, so
// the content follows the finger from where it went down, not from where the threshold was
// crossed.
void ScrollView::beginDrag(const QPointF &pressGlobal, const QPointF &global, qint64 time)
{
    stopMotion();
    m_tracking = true;
    m_dragging = true;
    m_pressGlobal = pressGlobal;
    m_dragStartOffset = m_contentOffset;
    const QPointF delta = global - pressGlobal;
    m_lock = Qt::Horizontal | Qt::Vertical;
    if (m_directionalLock)
        m_lock = std::abs(delta.x()) >= std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
    m_samples = {{global, time}};
    if (ScrollViewDelegate *d = delegate())
        d->scrollViewWillBeginDragging(this);
    moveDrag(global, time);
}

void ScrollView::moveDrag(const QPointF &global, qint64 time)
{
    QPointF delta = global - m_pressGlobal;
    if (!(m_lock & Qt::Horizontal))
        delta.setX(0);
    if (!(m_lock & Qt::Vertical))
        delta.setY(0);
    // The finger moving up 30 points raises the offset by 30, halved past an end by rubberBanded.
    applyOffset(rubberBanded(m_dragStartOffset - delta));
    m_samples.append({global, time});
    while (m_samples.size() > 2 && m_samples.last().time - m_samples.first().time > kVelocityWindowMs)
        m_samples.removeFirst();
}

// The velocity runs from the oldest to the newest sample, sign-flipped into offset terms: y 500 at
// 1000 ms to y 380 at 1080 ms gives 1.5 points per ms. Then exactly one path follows: page settle,
// settle back inside the ends, glide, or stop. scrollViewDidEndDragging says whether motion
// follows.
void ScrollView::endDrag(const QPointF &global, qint64 time)
{
    moveDrag(global, time);
    QPointF velocity;
    if (m_samples.size() >= 2) {
        const Sample &first = m_samples.first(), &last = m_samples.last();
        const double dt = std::max<qint64>(1, last.time - first.time);
        velocity = -(last.position - first.position) / dt;
    }
    if (!(m_lock & Qt::Horizontal))
        velocity.setX(0);
    if (!(m_lock & Qt::Vertical))
        velocity.setY(0);
    m_dragging = false;
    m_tracking = false;
    m_samples.clear();
    ScrollViewDelegate *d = delegate();
    if (m_pagingEnabled) {
        const QPointF target = pageTarget(velocity);
        const bool moves = target != m_contentOffset;
        if (d)
            d->scrollViewDidEndDragging(this, moves);
        if (moves)
            settleTo(target, true);
    } else if (clamped(m_contentOffset) != m_contentOffset) {
        if (d)
            d->scrollViewDidEndDragging(this, true);
        settleTo(clamped(m_contentOffset), true);
    } else if (std::hypot(velocity.x(), velocity.y()) > kGlideStart) {
        if (d)
            d->scrollViewDidEndDragging(this, true);
        startGlide(velocity);
    } else if (d) {
        d->scrollViewDidEndDragging(this, false);
    }
    updateIndicators();
}

void ScrollView::mousePressEvent(QMouseEvent *event)
{
    press(event, 1);
}

void ScrollView::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event, 2);
}

// Buttons other than left pass up to the parent. A double-click arrives as a second press with
// tapCount 2.
void ScrollView::press(QMouseEvent *event, int tapCount)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Read before stopMotion clears these values, so this release is not taken as a tap.
    m_pressStoppedMotion = m_decelerating || m_offsetAnimation;
    stopMotion();
    m_tracking = true;
    m_dragging = false;
    m_handedTo = nullptr;
    m_pressGlobal = event->globalPosition();
    m_tapCount = tapCount;
    event->accept();
    touchesBegan(event->position(), tapCount);
}

void ScrollView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_tracking) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF global = event->globalPosition();
    const qint64 time = qint64(event->timestamp());
    if (m_handedTo) {
        m_handedTo->moveDrag(global, time);
        return;
    }
    if (m_dragging) {
        moveDrag(global, time);
        return;
    }
    const QPointF delta = global - m_pressGlobal;
    // A movement under the Manhattan threshold still counts as a tap, not a drag.
    if (delta.manhattanLength() < kDragThreshold)
        return;
    // With no way to scroll, the drag goes outward. With no outer view, an enabled view still
    // drags and rubber-bands, while a disabled one keeps waiting.
    if (!canScrollToward(delta)) {
        if (ScrollView *outer = enclosingScrollView()) {
            m_handedTo = outer;
            outer->beginDrag(m_pressGlobal, global, time);
            return;
        }
        if (!m_scrollEnabled)
            return;
    }
    beginDrag(m_pressGlobal, global, time);
}

void ScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF global = event->globalPosition();
    const qint64 time = qint64(event->timestamp());
    if (m_handedTo) {
        // m_handedTo is cleared before endDrag runs, and the QPointer guards the outer view.
        QPointer<ScrollView> outer = m_handedTo;
        m_handedTo = nullptr;
        m_tracking = false;
        outer->endDrag(global, time);
        return;
    }
    if (m_dragging) {
        endDrag(global, time);
        return;
    }
    m_tracking = false;
    if (m_pressStoppedMotion) {
        // The press only caught the moving content: it comes to rest where it may.
        m_pressStoppedMotion = false;
        // Caught moving content comes to rest on a page or inside the ends, not where the press
        // happened to stop it.
        const QPointF rest = m_pagingEnabled ? pageTarget({}) : clamped(m_contentOffset);
        if (rest != m_contentOffset)
            settleTo(rest, true);
        return;
    }
    touchesEnded(event->position(), m_tapCount);
}

void ScrollView::touchesBegan(const QPointF &, int) {}

void ScrollView::touchesEnded(const QPointF &position, int tapCount)
{
    // The deepest child under the point is offered the tap first, then each ancestor up to this
    // view. Each gets the point in its own coordinates, and the first to accept ends the walk; no
    // child means no tap.
    QWidget *target = childAt(position.toPoint());
    for (QWidget *w = target; w && w != this; w = w->parentWidget()) {
        TapEvent tap(w->mapFrom(this, position), tapCount);
        if (QCoreApplication::sendEvent(w, &tap) && tap.isAccepted())
            return;
    }
}

// Ignored wheel events pass to the parent, so an outer scroll view can use a wheel this one
// cannot.
void ScrollView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        QWidget *zoomed = delegate() ? delegate()->viewForZoomingInScrollView(this) : nullptr;
        if (!zoomed || m_maximumZoomScale <= m_minimumZoomScale || angle.y() == 0) {
            event->ignore();
            return;
        }
        event->accept();
        // One notch (angle 120) multiplies the scale by 1.25, and one notch down by 0.8, about the
        // pointer.
        zoomBy(std::pow(kWheelZoomStep, angle.y() / 120.0), event->position());
        if (ScrollViewDelegate *d = delegate())
            d->scrollViewDidEndZooming(this, zoomed, m_zoomScale);
        return;
    }
    if (!m_scrollEnabled) {
        event->ignore();
        return;
    }
    // Pixel deltas from a touchpad are used as they are; otherwise one 120-unit notch moves 40
    // points.
    QPointF step = event->pixelDelta().isNull() ? QPointF(angle) / 120.0 * kWheelLineStep : QPointF(event->pixelDelta());
    const QPointF low = minimumContentOffset(), high = maximumContentOffset();
    // A plain wheel scrolls sideways when the content only moves sideways.
    if (high.y() <= low.y() && step.x() == 0)
        step = QPointF(step.y(), 0);
    // Paging moves one page per event, whatever the step's size. Events arriving while a page
    // animation runs are swallowed, so a fast wheel does not skip pages.
    if (m_pagingEnabled) {
        if (m_offsetAnimation) {
            event->accept();
            return;
        }
        const QSizeF page = pageSize();
        QPointF target = m_contentOffset;
        if (step.x() != 0 && page.width() > 0)
            target.setX(m_contentOffset.x() + (step.x() < 0 ? page.width() : -page.width()));
        if (step.y() != 0 && page.height() > 0)
            target.setY(m_contentOffset.y() + (step.y() < 0 ? page.height() : -page.height()));
        target = clamped(target);
        // Back onto a page boundary.
        const QPointF saved = m_contentOffset;
        // pageTarget reads m_contentOffset, so the target is placed there briefly and restored,
        // with no applyOffset and no delegate calls.
        m_contentOffset = target;
        target = pageTarget({});
        m_contentOffset = saved;
        if (target == m_contentOffset) {
            event->ignore();
            return;
        }
        event->accept();
        settleTo(target, true);
        return;
    }
    // The step is subtracted, so wheeling down raises the offset.
    const QPointF target = clamped(m_contentOffset - step);
    if (target == m_contentOffset) {
        event->ignore();
        return;
    }
    event->accept();
    stopMotion();
    applyOffset(target);
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The plane grows and shrinks with the view, so that the content views follow the view's
    // size by their autoresizing masks as they would follow the view itself.
    m_content->resize(width() + kContentPlaneMargin, height() + kContentPlaneMargin);
    m_indicators->setGeometry(rect());
    // Re-applies the same offset after a resize; the offset is not clamped to the new size.
    applyOffset(m_contentOffset);
}

// Scales the delegate's zoom view about the content origin from a stored unscaled frame. The
// content size scales by the same ratio: scale 1 to 2 turns (10, 10, 300, 200) into (20, 20, 600,
// 400).
void ScrollView::applyZoom(double scale)
{
    QWidget *view = delegate() ? delegate()->viewForZoomingInScrollView(this) : nullptr;
    if (!view)
        return;
    // If the frame differs from the one set last, someone else moved the view, so its frame is
    // divided by the current scale to get a new unscaled frame.
    if (view != m_zoomedView || view->geometry() != m_zoomedApplied) {
        // Someone else placed the view: its frame now stands for the present scale.
        const QRectF frame(view->geometry());
        m_zoomedUnscaled = QRectF(frame.topLeft() / m_zoomScale, frame.size() / m_zoomScale);
        m_zoomedView = view;
    }
    m_contentSize *= scale / m_zoomScale;
    m_zoomScale = scale;
    const QRectF frame(m_zoomedUnscaled.topLeft() * scale, m_zoomedUnscaled.size() * scale);
    m_zoomedApplied = frame.toRect();
    view->setGeometry(m_zoomedApplied);
    if (ScrollViewDelegate *d = delegate())
        d->scrollViewDidZoom(this);
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    const double s = clampTo(scale, m_minimumZoomScale, m_maximumZoomScale);
    const QPointF half(width() / 2.0, height() / 2.0);
    const QPointF centre = m_contentOffset + half;
    // The point at the view's centre stays put. View 400 x 400, offset 0, scale 1 to 2: centre
    // (200, 200) becomes (400, 400), giving offset (200, 200).
    const QPointF offset = centre * (s / m_zoomScale) - half;
    if (animated && g_scrollAnimationsEnabled) {
        animateZoom(s, offset);
        return;
    }
    applyZoom(s);
    applyOffset(clamped(offset));
    // Without animations, the end-zoom callback is sent only when the caller asked for animation.
    if (animated)
        if (ScrollViewDelegate *d = delegate())
            d->scrollViewDidEndZooming(this, m_zoomedView, m_zoomScale);
}

// The rect is in the zoom view's unscaled coordinates. It is scaled to fit the view and centred:
// view 400 x 800, rect 200 x 200 centred at (200, 200), origin 0 gives scale 2 and offset (200,
// 0).
void ScrollView::zoomToRect(const QRectF &rect, bool animated)
{
    if (rect.width() <= 0 || rect.height() <= 0 || width() <= 0 || height() <= 0)
        return;
    QWidget *view = delegate() ? delegate()->viewForZoomingInScrollView(this) : nullptr;
    if (!view)
        return;
    const double s = clampTo(std::min(width() / rect.width(), height() / rect.height()), m_minimumZoomScale,
                             m_maximumZoomScale);
    // The stored unscaled origin is trusted only while the view still has the frame set last.
    const QPointF origin = view == m_zoomedView && view->geometry() == m_zoomedApplied
                               ? m_zoomedUnscaled.topLeft()
                               : QPointF(view->pos()) / m_zoomScale;
    const QPointF offset = (origin + rect.center()) * s - QPointF(width() / 2.0, height() / 2.0);
    if (animated && g_scrollAnimationsEnabled) {
        animateZoom(s, offset);
        return;
    }
    applyZoom(s);
    applyOffset(clamped(offset));
    if (ScrollViewDelegate *d = delegate())
        d->scrollViewDidEndZooming(this, m_zoomedView, m_zoomScale);
}

// The content point under the anchor stays under it. No end callback is sent here; wheelEvent
// sends it after each notch.
void ScrollView::zoomBy(double factor, const QPointF &anchor)
{
    const double s = clampTo(m_zoomScale * factor, m_minimumZoomScale, m_maximumZoomScale);
    const QPointF point = m_contentOffset + anchor;
    const QPointF offset = point * (s / m_zoomScale) - anchor;
    stopMotion();
    applyZoom(s);
    applyOffset(clamped(offset));
}

void ScrollView::animateZoom(double scale, const QPointF &offset)
{
    stopMotion();
    if (m_zoomAnimation) {
        m_zoomAnimation->stop();
        // A running zoom animation is replaced, and its finish handler does nothing once it is no
        // longer current.
        m_zoomAnimation->deleteLater();
    }
    const double fromScale = m_zoomScale;
    const QPointF fromOffset = m_contentOffset;
    // Where the offset comes to rest with the content size of the final scale.
    const QSizeF savedSize = m_contentSize;
    m_contentSize *= scale / m_zoomScale;
    const QPointF toOffset = clamped(offset);
    m_contentSize = savedSize;

    auto *animation = new QVariantAnimation(this);
    m_zoomAnimation = animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(int(kAnimationDuration * 1000));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, fromScale, scale, fromOffset, toOffset](const QVariant &value) {
                const double t = value.toDouble();
                applyZoom(fromScale + (scale - fromScale) * t);
                // Scale and offset move in step along the eased curve; the in-between offsets are
                // not clamped.
                applyOffset(fromOffset + (toOffset - fromOffset) * t);
            });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, scale, toOffset] {
        if (m_zoomAnimation != animation)
            return;
        applyZoom(scale);
        applyOffset(toOffset);
        m_zoomAnimation = nullptr;
        animation->deleteLater();
        updateIndicators();
        if (ScrollViewDelegate *d = delegate())
            d->scrollViewDidEndZooming(this, m_zoomedView, m_zoomScale);
    });
    animation->start();
}

bool ScrollView::indicatorsVisible() const
{
    // The bars show only during motion and only on an enabled axis whose content is longer than
    // the view.
    const bool moving = m_dragging || m_decelerating || m_offsetAnimation || m_zoomAnimation;
    const bool any = (m_showsHorizontal && m_contentSize.width() > width())
                     || (m_showsVertical && m_contentSize.height() > height());
    return moving && any;
}

void ScrollView::updateIndicators()
{
    const bool visible = indicatorsVisible();
    if (m_indicators->isVisible() != visible)
        m_indicators->setVisible(visible);
    if (visible) {
        // Raised on every update, so views added later stay beneath the bars.
        m_indicators->raise();
        m_indicators->update();
    }
}

} // namespace platform
