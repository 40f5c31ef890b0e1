#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/ScrollView.h"

#include <functional>

namespace platform {
class ImageView;
class Label;
}

// One page of the photo viewer: the photo fitted into the page, zoomable from 1x to 3x by
// Ctrl and the wheel or a double click (which zooms to the third of the page around the click,
// and back out). A single click arms a short timer, cancelled by a second click, after which
// the single-tap handler runs.
class KVImageScrollView : public platform::ScrollView, public platform::ScrollViewDelegate
{
    Q_OBJECT

public:
    static constexpr double kSingleTapDelay = 0.5;

    explicit KVImageScrollView(const QRect &frame, QWidget *parent = nullptr);
    ~KVImageScrollView() override;

    bool isZoomed() const { return m_isZoomed; }
    platform::ImageView *imageView() const { return m_imageView; }
    // The notice over the page when its photo could not be loaded; hidden otherwise.
    platform::Label *failureLabel() const { return m_failureLabel; }
    static QString failureText();
    // The single-tap timer last armed (valid while it runs).
    const platform::TimerPtr &tapTimer() const { return m_tapTimer; }

    // What a single tap does once no second tap has followed.
    void setSingleTapHandler(std::function<void()> handler) { m_singleTap = std::move(handler); }

    void startTapTimer();
    void stopTapTimer();
    void handleTap();
    // Back to the whole photo at once.
    void resetZoom();

    QWidget *viewForZoomingInScrollView(platform::ScrollView *) override;
    void scrollViewDidEndZooming(platform::ScrollView *, QWidget *view, double scale) override;

protected:
    void touchesBegan(const QPointF &position, int tapCount) override;
    void touchesEnded(const QPointF &position, int tapCount) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_isZoomed = false;
    platform::TimerPtr m_tapTimer;
    platform::ImageView *m_imageView = nullptr;
    platform::Label *m_failureLabel = nullptr;
    std::function<void()> m_singleTap;
};
