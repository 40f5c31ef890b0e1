#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/UIGeometry.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace platform {

// A view that shows a part of a larger content and lets the user move and zoom it.
//
// Content: views given to addSubview() live on a content plane that the scroll view moves by
// its content offset; contentSize() says how far it reaches (the insets add room around it).
// The content views' autoresizing masks follow the scroll view's own size.
//
// Input: a mouse drag moves the content (locked to its main axis when directional lock is on);
// past the ends it follows at half speed when bouncing is allowed and springs back on release.
// Let go while moving, the content glides on and slows by the deceleration rate (the part of
// the speed kept per millisecond), or, with paging on, settles on the nearest page in the
// direction of the throw (a page is the view's size). The wheel scrolls (one page a notch with
// paging on); Ctrl and the wheel zoom about the pointer. A drag that this view cannot follow
// (nothing to scroll that way, or already at its end) goes to the enclosing scroll view, so a
// zoomable page inside a paging view pans while zoomed and pages at its edges.
//
// Taps: a press and release without a drag is a tap: touchesBegan()/touchesEnded() see it
// first (a double click is a tap with count 2), and by default the view under the pointer gets
// a TapEvent. A press that stops a gliding scroll is no tap.
//
// Zoom: the delegate's viewForZoomingInScrollView is scaled between the minimum and maximum
// zoom scale; the content size scales with it.
//
// Animations (animated offsets, page settling, zooms) run on the event loop; with animations
// off every change is immediate and a glide jumps to its resting place (tests).
class ScrollView : public QWidget
{
    Q_OBJECT
public:
    explicit ScrollView(QWidget *parent = nullptr);
    ~ScrollView() override;

    // Not owned; a delegate that is a QObject is forgotten when it is destroyed.
    ScrollViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ScrollViewDelegate *delegate) { m_delegate.reset(delegate); }

    // The plane that carries the content views.
    QWidget *contentView() const { return m_content; }
    // Puts the view on the content plane (the scroll view's children are its chrome).
    void addSubview(QWidget *view);
    // The content views in the order added.
    QList<QWidget *> subviews() const;

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets &insets);

    // The content point at the view's top left corner.
    QPointF contentOffset() const { return m_contentOffset; }
    void setContentOffset(const QPointF &offset, bool animated = false);
    // The smallest and largest offsets the content rests at.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;

    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool isDirectionalLockEnabled() const { return m_directionalLock; }
    void setDirectionalLockEnabled(bool enabled) { m_directionalLock = enabled; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    // Bounce along the axis even when the content is no larger than the view.
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool always) { m_alwaysBounceHorizontal = always; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool always) { m_alwaysBounceVertical = always; }
    // The part of the glide speed kept per millisecond (0 < rate < 1).
    static constexpr double kDecelerationRateNormal = 0.998;
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate);

    // Thin bars along the edges that show where the view is in the content, while it moves.
    enum class IndicatorStyle { Default, Black, White };
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    IndicatorStyle indicatorStyle() const { return m_indicatorStyle; }
    void setIndicatorStyle(IndicatorStyle style) { m_indicatorStyle = style; }
    // Whether the bars show now.
    bool indicatorsVisible() const;

    double zoomScale() const { return m_zoomScale; }
    // Clamped to the limits; the centre of the view stays in place.
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale);
    // Zooms so that the rectangle (in the zoomed view's own, unscaled coordinates) fills the
    // view as far as the limits allow, centred on it.
    void zoomToRect(const QRectF &rect, bool animated);
    // Zooms by a factor about a point of the view (Ctrl and the wheel do this).
    void zoomBy(double factor, const QPointF &anchor);

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isZooming() const { return m_zoomAnimation != nullptr; }

    // How far (points) a press must move before it becomes a drag.
    static constexpr int kDragThreshold = 6;
    // Length of the animations, seconds.
    static constexpr double kAnimationDuration = 0.3;

    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

protected:
    // A tap begins and ends at the point (view coordinates); see the class comment.
    virtual void touchesBegan(const QPointF &position, int tapCount);
    virtual void touchesEnded(const QPointF &position, int tapCount);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Indicators;
    struct Sample
    {
        QPointF position;
        qint64 time;
    };

    // A press (the second of a double click with tap count 2) starts tracking a gesture.
    void press(QMouseEvent *event, int tapCount);
    // The drag, in global positions and event times (ms), also when handed over by a
    // scroll view inside this one.
    void beginDrag(const QPointF &pressGlobal, const QPointF &global, qint64 time);
    void moveDrag(const QPointF &global, qint64 time);
    void endDrag(const QPointF &global, qint64 time);
    bool canScrollToward(const QPointF &fingerDelta) const;
    ScrollView *enclosingScrollView() const;

    QPointF clamped(const QPointF &offset) const;
    QPointF rubberBanded(const QPointF &offset) const;
    QSizeF pageSize() const;
    QPointF pageTarget(const QPointF &velocity) const;
    void applyOffset(const QPointF &offset);
    void stopMotion();
    void startGlide(const QPointF &velocity);
    void glideStep();
    void settleTo(const QPointF &target, bool endsDeceleration);
    void finishDeceleration();
    void applyZoom(double scale);
    void animateZoom(double scale, const QPointF &offset);
    void updateIndicators();

    DelegatePointer<ScrollViewDelegate> m_delegate;
    QWidget *m_content = nullptr;
    Indicators *m_indicators = nullptr;
    QSizeF m_contentSize;
    EdgeInsets m_contentInset;
    QPointF m_contentOffset;
    bool m_pagingEnabled = false;
    bool m_directionalLock = false;
    bool m_scrollEnabled = true;
    bool m_bounces = true;
    bool m_alwaysBounceHorizontal = false;
    bool m_alwaysBounceVertical = false;
    double m_decelerationRate = kDecelerationRateNormal;
    bool m_showsHorizontal = true;
    bool m_showsVertical = true;
    IndicatorStyle m_indicatorStyle = IndicatorStyle::Default;

    double m_zoomScale = 1;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 1;
    QPointer<QWidget> m_zoomedView;
    QRectF m_zoomedUnscaled; // the zoomed view's frame at scale 1
    QRect m_zoomedApplied;   // the frame last given to it

    // The gesture.
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_pressStoppedMotion = false;
    int m_tapCount = 0;
    Qt::Orientations m_lock = Qt::Horizontal | Qt::Vertical;
    QPointF m_pressGlobal;
    QPointF m_dragStartOffset;
    QList<Sample> m_samples;
    QPointer<ScrollView> m_handedTo;
    double m_wheelRemainder = 0;

    bool m_decelerating = false;
    QTimer *m_glideTimer = nullptr;
    QElapsedTimer m_glideClock;
    QPointF m_glideVelocity; // points per millisecond
    QVariantAnimation *m_offsetAnimation = nullptr;
    QVariantAnimation *m_zoomAnimation = nullptr;
};

} // namespace platform
