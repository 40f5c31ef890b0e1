#pragma once

class QWidget;

namespace platform {

class ScrollView;

// What a scroll view tells about its scrolling and zooming and asks about the view it zooms.
// Held by the scroll view without ownership. Every answer has a default.
class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() = default;

    // The content moved (by the user, an animation or setContentOffset).
    virtual void scrollViewDidScroll(ScrollView *) {}
    // A drag of the content begins.
    virtual void scrollViewWillBeginDragging(ScrollView *) {}
    // The user let go; the content goes on moving (gliding, settling on a page or springing
    // back) when `willDecelerate` is true, and then ends with scrollViewDidEndDecelerating.
    virtual void scrollViewDidEndDragging(ScrollView *, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView *) {}
    // An animated setContentOffset reached its end.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView *) {}

    // The view that zooming scales (a view of the content), or null: no zooming.
    virtual QWidget *viewForZoomingInScrollView(ScrollView *) { return nullptr; }
    // The zoom scale changed.
    virtual void scrollViewDidZoom(ScrollView *) {}
    // A zoom by the user or an animated zoom came to rest at the scale.
    virtual void scrollViewDidEndZooming(ScrollView *, QWidget * /*view*/, double /*scale*/) {}
};

} // namespace platform
