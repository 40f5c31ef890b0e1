/*
 * One zoomable photo page. The scroll view is its own delegate and zooms the image view between 1x
 * and 3x. A double tap zooms in on the tapped spot or back out. A single tap waits kSingleTapDelay
 * on a one-shot timer before running the single-tap handler, so a following second tap can cancel
 * it. A failure label is shown over the page when the image view reports a failed load and hidden
 * when its content resets.
 */
#include "detail/tabs/photos/KVImageScrollView.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr double kImagePageDecelerationRate = 0.85;

} // namespace

KVImageScrollView::KVImageScrollView(const QRect &frame, QWidget *parent) : platform::ScrollView(parent)
{
    setGeometry(frame);
    // Being its own delegate lets viewForZoomingInScrollView and scrollViewDidEndZooming answer
    // for this page.
    setDelegate(this);
    setMinimumZoomScale(1.0);
    setMaximumZoomScale(3.0);
    setDecelerationRate(kImagePageDecelerationRate);
    // Content starts at the frame's size, matching the minimum scale of 1.
    setContentSize(QSizeF(frame.size()));
    platform::setAutoresizingMask(this, platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    setIndicatorStyle(IndicatorStyle::White);
    setScrollEnabled(true);

    m_imageView = new platform::ImageView;
    m_imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    addSubview(m_imageView);
    m_imageView->setGeometry(0, 0, frame.width(), frame.height());

    // A photo that cannot be loaded says so instead of leaving the page black.
    m_failureLabel = new platform::Label(this);
    m_failureLabel->setText(failureText());
    m_failureLabel->setFont(platform::Fonts::boldSystemFont(15));
    m_failureLabel->setTextColor(QColor(220, 222, 228));
    m_failureLabel->setTextAlignment(Qt::AlignCenter);
    m_failureLabel->setLineBreakMode(platform::LineBreakMode::WordWrap);
    m_failureLabel->setNumberOfLines(0);
    // Mouse events pass through the label, so taps still reach the scroll view while the notice is
    // shown.
    m_failureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inset by 24 on each side; the same inset is applied again on failure and on resize.
    m_failureLabel->setGeometry(rect().adjusted(24, 0, -24, 0));
    m_failureLabel->hide();
    connect(m_imageView, &platform::ImageView::loadFailed, this, [this] {
        m_failureLabel->setGeometry(rect().adjusted(24, 0, -24, 0));
        m_failureLabel->show();
        m_failureLabel->raise();
    });
    // A new load (the page coming back into reach) starts without the notice.
    connect(m_imageView, &platform::ImageView::contentReset, m_failureLabel, &QWidget::hide);
}

QString KVImageScrollView::failureText()
{
    return platform::localized(QStringLiteral("Could not load this photo."));
}

KVImageScrollView::~KVImageScrollView()
{
    // Invalidates a pending single-tap timer so its callback cannot run after the page is gone.
    stopTapTimer();
}

QWidget *KVImageScrollView::viewForZoomingInScrollView(platform::ScrollView *)
{
    return m_imageView;
}

void KVImageScrollView::scrollViewDidEndZooming(platform::ScrollView *, QWidget *, double scale)
{
    // Any scale other than the minimum counts as zoomed, including wheel zooms that stop between
    // 1x and 3x.
    m_isZoomed = scale != minimumZoomScale();
}

void KVImageScrollView::touchesBegan(const QPointF &position, int tapCount)
{
    // Only the second tap acts here; single taps are handled on release.
    if (tapCount != 2)
        return;
    // Cancels the timer armed by the first tap, so the single-tap handler does not run.
    stopTapTimer();
    if (m_isZoomed) {
        m_isZoomed = false;
        setZoomScale(minimumZoomScale(), true);
        return;
    }
    m_isZoomed = true;
    const double w = width(), h = height();
    // The target is the page divided by the maximum scale, a third of each side at 3x; for
    // example, a 300x600 page gives 100x200.
    const QSizeF size(w / maximumZoomScale(), h / maximumZoomScale());
    // The click in the photo's own (unzoomed) coordinates.
    const QPointF at = (contentOffset() + position) / zoomScale();
    // Centres the rect on the click and keeps it inside the page. A click at (20, 300) on a
    // 300x600 page gives x = clamp(-30, 0, 200) = 0 and y = clamp(200, 0, 400) = 200.
    const double x = std::clamp(at.x() - size.width() / 2, 0.0, std::max(0.0, w - size.width()));
    const double y = std::clamp(at.y() - size.height() / 2, 0.0, std::max(0.0, h - size.height()));
    zoomToRect(QRectF(QPointF(x, y), size), true);
}

void KVImageScrollView::touchesEnded(const QPointF &, int tapCount)
{
    // Only a first tap arms the timer, and any earlier timer is replaced, so at most one handler
    // is pending.
    if (tapCount != 1)
        return;
    stopTapTimer();
    startTapTimer();
}

void KVImageScrollView::startTapTimer()
{
    // A non-repeating timer; when it fires it runs the handler through handleTap.
    m_tapTimer = platform::Timer::scheduledTimer(kSingleTapDelay, false, this, [this](platform::Timer &) { handleTap(); });
}

void KVImageScrollView::stopTapTimer()
{
    // A running timer is invalidated before the pointer is dropped; a null or spent one is simply
    // released.
    if (m_tapTimer && m_tapTimer->isValid())
        m_tapTimer->invalidate();
    m_tapTimer.reset();
}

void KVImageScrollView::handleTap()
{
    // With no handler set, a single tap does nothing.
    if (m_singleTap)
        m_singleTap();
}

void KVImageScrollView::resetZoom()
{
    m_isZoomed = false;
    stopTapTimer();
    setZoomScale(minimumZoomScale(), false);
    zoomToRect(QRectF(0, 0, width(), height()), false);
    // Sets the content size back to the page size at the minimum scale, without animation.
    setContentSize(QSizeF(width() * zoomScale(), height() * zoomScale()));
}

void KVImageScrollView::resizeEvent(QResizeEvent *event)
{
    platform::ScrollView::resizeEvent(event);
    // The photo keeps its place and takes the new size at the present zoom.
    const QSizeF size = QSizeF(event->size()) * zoomScale();
    m_imageView->setGeometry(QRect(m_imageView->pos(), size.toSize()));
    setContentSize(size);
    // The label is re-inset to the new size whether or not it is shown.
    m_failureLabel->setGeometry(rect().adjusted(24, 0, -24, 0));
}
