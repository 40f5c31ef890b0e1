/*
 * Exercises ScrollView paging, directional lock, deceleration, tap delivery, zoom limits, wheel
 * handling, and the hand-off of drags from a nested scroll view to an outer pager. The fixture
 * turns animations off, so page settling and glides finish within the call that starts them. Each
 * test gets a RecordingScrollDelegate whose counters show which callbacks fired. Drags are
 * synthesized with a step count and a delay per step; long delays make a slow drag and short ones
 * a throw.
 */
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapEvent.h"
#include "tests/support/MouseDrag.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// Counts what the scroll view tells and offers one view for zooming.
class RecordingScrollDelegate : public ScrollViewDelegate
{
public:
    // willDecelerate keeps the flag from the latest drag end, so tests can pair it with
    // decelerationsEnded.
    void scrollViewWillBeginDragging(ScrollView *) override { ++dragsBegun; }
    void scrollViewDidEndDragging(ScrollView *, bool decelerate) override { willDecelerate = decelerate; }
    void scrollViewDidEndDecelerating(ScrollView *) override { ++decelerationsEnded; }
    // Returns whatever the test stored in zoomed; while that is null there is nothing to zoom.
    QWidget *viewForZoomingInScrollView(ScrollView *) override { return zoomed; }
    void scrollViewDidEndZooming(ScrollView *, QWidget *, double scale) override
    {
        ++zoomsEnded;
        lastScale = scale;
    }

    QWidget *zoomed = nullptr;
    int dragsBegun = 0;
    bool willDecelerate = false;
    int decelerationsEnded = 0;
    int zoomsEnded = 0;
    double lastScale = 0;
};

// A content view that counts the taps handed to it.
class ScrollTapCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int taps = 0;

protected:
    // Only TapEvent is accepted and counted. Every other event goes to QWidget so the widget
    // otherwise behaves normally.
    bool event(QEvent *event) override
    {
        if (event->type() == TapEvent::eventType()) {
            ++taps;
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

// A 300 x 200 view over content of `pages` pages side by side.
class ScrollViewTest : public ::testing::Test
{
protected:
    // Animations are a global switch. SetUp turns them off and TearDown always turns them back on,
    // so no test leaks its setting into the next.
    void SetUp() override { ScrollView::setAnimationsEnabled(false); }
    void TearDown() override { ScrollView::setAnimationsEnabled(true); }

    // Each page is the view's own 300 x 200, so page n starts at x = 300 n. The fixture's delegate
    // is attached before show.
    std::unique_ptr<ScrollView> pagingView(int pages)
    {
        auto view = std::make_unique<ScrollView>();
        view->resize(300, 200);
        view->setContentSize(QSizeF(300.0 * pages, 200));
        view->setPagingEnabled(true);
        view->setDirectionalLockEnabled(true);
        view->setDelegate(&delegate);
        view->show();
        return view;
    }

    // Moves the mouse from from by (dx, dy) in steps pieces, waiting msPerStep between them. The
    // delay decides whether the release counts as slow or as a throw.
    static void drag(QWidget *target, QPoint from, int dx, int dy, int steps, int msPerStep)
    {
        korvane::test::mouseDrag(target, from, QPoint(dx, dy), steps, msPerStep);
    }

    RecordingScrollDelegate delegate;
};

// One drag and the page it must settle on; startPage and endPage are multiplied by 300 to get
// offsets.
struct PagingCase
{
    const char *name;
    double startPage;
    int dx;           // finger movement
    int msPerStep;    // slow or a throw
    double endPage;
};

TEST_F(ScrollViewTest, DragsSettleOnPages)
{
    // A slow drag (6 steps of 250 ms) turns the page only if it passes half a page, so -180 passes
    // the 150 pt half and -120 does not. A throw turns exactly one page whatever its length, and
    // is clamped at the first and last of the four pages.
    const PagingCase cases[] = {
        {"slow drag past half turns the page", 0, -180, 250, 1},
        {"slow drag short of half stays", 0, -120, 250, 0},
        {"quick throw turns the page however short", 0, -60, 2, 1},
        {"throw back from page two", 2, 60, 2, 1},
        {"no page before the first", 0, 200, 2, 0},
        {"no page after the last", 3, -200, 2, 3},
        {"a long throw turns one page only", 1, -290, 1, 2},
    };
    for (const PagingCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto view = pagingView(4);
        view->setContentOffset(QPointF(300 * c.startPage, 0));
        // The delegate is reset after the start offset is set, so the counters reflect only the
        // drag.
        delegate = RecordingScrollDelegate();
        drag(view.get(), QPoint(150, 100), c.dx, 0, 6, c.msPerStep);
        EXPECT_EQ(view->contentOffset(), QPointF(300 * c.endPage, 0));
        EXPECT_EQ(delegate.dragsBegun, 1);
        EXPECT_FALSE(view->isDragging());
        // An end of gliding is reported exactly when the drag's end said it would decelerate.
        EXPECT_EQ(delegate.decelerationsEnded, delegate.willDecelerate ? 1 : 0);
    }
}

TEST_F(ScrollViewTest, DirectionalLockKeepsAHorizontalDragLevel)
{
    auto view = pagingView(3);
    // Content 600 tall leaves room to scroll down, so a zero y offset proves the lock rather than
    // a lack of room.
    view->setContentSize(QSizeF(900, 600)); // room to move down too
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseMove(view.get(), QPoint(100, 90), 40);
    // The finger ends (-90, -40) from the press. The first move of (-50, -10) is mostly
    // horizontal, so the lock keeps only x and the offset becomes (90, 0).
    QTest::mouseMove(view.get(), QPoint(60, 60), 40);
    EXPECT_EQ(view->contentOffset().y(), 0);
    EXPECT_EQ(view->contentOffset().x(), 90);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(60, 60), 40);
}

TEST_F(ScrollViewTest, AThrowWithoutPagingGlidesAndStopsAtTheEnd)
{
    ScrollView view;
    view.resize(300, 200);
    // Content 5000 tall in a 200-tall view allows offsets up to 5000 - 200 = 4800.
    view.setContentSize(QSizeF(300, 5000));
    view.setDelegate(&delegate);
    view.show();
    drag(&view, QPoint(150, 150), 0, -100, 5, 10);
    EXPECT_TRUE(delegate.willDecelerate);
    EXPECT_EQ(delegate.decelerationsEnded, 1);
    // The finger moved 100 pt, so an offset above 100 means the content kept moving after the
    // release.
    EXPECT_GT(view.contentOffset().y(), 100) << "the content glides on after the release";
    EXPECT_LE(view.contentOffset().y(), 4800);

    // A quicker throw at a high deceleration rate glides less far.
    ScrollView stiff;
    stiff.resize(300, 200);
    stiff.setContentSize(QSizeF(300, 5000));
    // Only the deceleration rate differs from view, so the shorter glide is due to the rate of
    // 0.85.
    stiff.setDecelerationRate(0.85);
    stiff.show();
    drag(&stiff, QPoint(150, 150), 0, -100, 5, 10);
    EXPECT_LT(stiff.contentOffset().y(), view.contentOffset().y());

    // Pulled past the top it springs back.
    drag(&view, QPoint(150, 20), 0, 5000, 5, 40);
    EXPECT_EQ(view.contentOffset(), QPointF(0, 0));
}

TEST_F(ScrollViewTest, ATapReachesTheContentViewButADragDoesNot)
{
    auto view = pagingView(3);
    auto *target = new ScrollTapCounter;
    view->addSubview(target);
    target->setGeometry(20, 20, 100, 100);
    // (50, 50) in the scroll view falls inside the target's square from 20 to 120.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(target->taps, 1);
    // Slightly off the press point is still a tap; a drag is not.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(50, 50));
    // A move of (3, 1) is small enough to still count as a tap.
    QTest::mouseMove(view.get(), QPoint(53, 51), 20);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(53, 51), 20);
    EXPECT_EQ(target->taps, 2);
    // (The drag ends over the view, where a tap would land.)
    drag(view.get(), QPoint(110, 50), -40, 0, 4, 250);
    EXPECT_EQ(target->taps, 2);
    // A tap outside it does not reach it.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(200, 180));
    EXPECT_EQ(target->taps, 2);
}

TEST_F(ScrollViewTest, ZoomStaysWithinItsLimits)
{
    ScrollView view;
    view.resize(300, 200);
    view.setContentSize(QSizeF(300, 200));
    view.setMinimumZoomScale(1);
    view.setMaximumZoomScale(3);
    auto *photo = new QWidget;
    view.addSubview(photo);
    photo->setGeometry(0, 0, 300, 200);
    delegate.zoomed = photo;
    view.setDelegate(&delegate);
    view.show();

    const struct
    {
        double asked, got;
    } cases[] = {{5, 3}, {2, 2}, {0.2, 1}, {3, 3}, {1, 1}};
    for (const auto &c : cases) {
        // Requests outside 1..3 are clamped, so 5 gives 3 and 0.2 gives 1. The zoomed view and the
        // content size follow the scale; for example, 2 gives 600 x 400.
        view.setZoomScale(c.asked);
        EXPECT_EQ(view.zoomScale(), c.got) << c.asked;
        EXPECT_EQ(photo->size(), QSize(int(300 * c.got), int(200 * c.got)));
        EXPECT_EQ(view.contentSize(), QSizeF(300 * c.got, 200 * c.got));
    }

    // Ctrl and the wheel zoom in steps, up to the limit and back down to it.
    for (int i = 0; i < 10; ++i) {
        QWheelEvent in(QPointF(150, 100), view.mapToGlobal(QPointF(150, 100)), {}, QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &in);
    }
    // Ten notches in reach the maximum of 3 and go no further.
    EXPECT_EQ(view.zoomScale(), 3);
    EXPECT_EQ(delegate.lastScale, 3);
    for (int i = 0; i < 10; ++i) {
        QWheelEvent out(QPointF(150, 100), view.mapToGlobal(QPointF(150, 100)), {}, QPoint(0, -120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &out);
    }
    EXPECT_EQ(view.zoomScale(), 1);
    EXPECT_EQ(view.contentOffset(), QPointF(0, 0));
    // The count of 20 comes from the wheel events alone: one per event. The five setZoomScale
    // calls above add nothing to it.
    EXPECT_EQ(delegate.zoomsEnded, 20);

    // Zooming to a rectangle at the right edge shows that edge.
    view.zoomToRect(QRectF(200, 0, 100, 200.0 / 3), false);
    EXPECT_EQ(view.zoomScale(), 3);
    EXPECT_EQ(view.contentOffset().x() + view.width(), view.contentSize().width());
    EXPECT_EQ(view.contentOffset().y(), 0);
}

TEST_F(ScrollViewTest, TheWheelTurnsOnePageANotch)
{
    auto view = pagingView(3);
    // Returns whether the view accepted the event; an event it does not accept is left for the
    // parent.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(150, 100), view->mapToGlobal(QPointF(150, 100)), {}, QPoint(0, delta),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel(120)) << "nothing before the first page: the wheel goes on to the parent";
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(view->contentOffset(), QPointF(300, 0));
    EXPECT_TRUE(wheel(-120));
    EXPECT_FALSE(wheel(-120));
    EXPECT_EQ(view->contentOffset(), QPointF(600, 0));
    // There is one end of gliding per page turned; the two refused notches add none.
    EXPECT_EQ(delegate.decelerationsEnded, 2);
}

TEST_F(ScrollViewTest, APageThatCannotScrollHandsTheDragToThePager)
{
    auto outer = pagingView(3);
    RecordingScrollDelegate innerDelegate;
    auto *inner = new ScrollView;
    outer->addSubview(inner);
    inner->setGeometry(0, 0, 300, 200);
    // The inner content equals the inner view's own size, so unzoomed there is nothing to scroll.
    inner->setContentSize(QSizeF(300, 200));
    inner->setMinimumZoomScale(1);
    inner->setMaximumZoomScale(3);
    auto *photo = new QWidget;
    inner->addSubview(photo);
    photo->setGeometry(0, 0, 300, 200);
    innerDelegate.zoomed = photo;
    inner->setDelegate(&innerDelegate);

    // Unzoomed, the page has nothing to scroll: the pager turns.
    drag(inner, QPoint(150, 100), -200, 0, 5, 40);
    EXPECT_EQ(outer->contentOffset(), QPointF(300, 0));
    EXPECT_EQ(inner->contentOffset(), QPointF(0, 0));

    // Zoomed, the page pans first ...
    outer->setContentOffset(QPointF(0, 0));
    // At scale 3 the inner content is 900 x 600, which leaves 600 pt to pan horizontally.
    inner->setZoomScale(3);
    inner->setContentOffset(QPointF(0, 0));
    // Steps of 250 ms make a slow drag, so the inner view takes the full 200 pt and the pager
    // stays put.
    drag(inner, QPoint(150, 100), -200, 0, 5, 250);
    EXPECT_EQ(inner->contentOffset().x(), 200);
    EXPECT_EQ(outer->contentOffset(), QPointF(0, 0));
    // ... and at its right edge the pager takes the drag.
    inner->setContentOffset(inner->maximumContentOffset());
    // With no room left to the right, the same drag turns the outer page.
    drag(inner, QPoint(150, 100), -200, 0, 5, 40);
    EXPECT_EQ(outer->contentOffset(), QPointF(300, 0));
}

TEST_F(ScrollViewTest, PageSettlingAnimatesToThePage)
{
    // With animations on, the release starts a settle that runs over later event-loop turns, so
    // the test can observe the view while it moves.
    ScrollView::setAnimationsEnabled(true);
    auto view = pagingView(3);
    drag(view.get(), QPoint(250, 100), -200, 0, 5, 40);
    EXPECT_TRUE(view->isDecelerating());
    EXPECT_TRUE(view->indicatorsVisible());
    EXPECT_EQ(delegate.decelerationsEnded, 0);
    // spinUntil processes events until the settle reports its end.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return delegate.decelerationsEnded == 1; }));
    EXPECT_EQ(view->contentOffset(), QPointF(300, 0));
    EXPECT_FALSE(view->isDecelerating());
    EXPECT_FALSE(view->indicatorsVisible()) << "the bars show only while the content moves";
}

} // namespace
