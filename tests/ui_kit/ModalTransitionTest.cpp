#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

struct TransitionCase
{
    const char *name;
    ModalTransitionStyle style;
    // Right after an animated presentation starts:
    bool startsBelowTheWindow;
    bool startsTransparent;
};

// Names the case in test listings.
void PrintTo(const TransitionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ModalTransition : public ::testing::TestWithParam<TransitionCase>
{
};

} // namespace

TEST_P(ModalTransition, PresentsAndDismissesWithCompletion)
{
    const TransitionCase &c = GetParam();
    ViewController root;
    root.view()->resize(390, 844);
    root.view()->show();

    // The chart list comes wrapped in a navigation controller that carries the style.
    QPointer<NavigationController> modal = new NavigationController(new ViewController);
    modal->setModalTransitionStyle(c.style);
    EXPECT_EQ(modal->modalTransitionStyle(), c.style);

    bool presented = false;
    root.presentViewController(modal, true, [&] { presented = true; });
    QWidget *shown = modal->view();
    EXPECT_EQ(shown->y() == 844, c.startsBelowTheWindow);
    EXPECT_EQ(alpha(shown) == 0.0, c.startsTransparent);
    EXPECT_FALSE(presented);

    KORVANE_TRY_VERIFY(presented);
    EXPECT_EQ(shown->geometry(), QRect(0, 0, 390, 844));
    EXPECT_EQ(alpha(shown), 1.0);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(root.presentedViewController(), modal.data());

    bool dismissed = false;
    root.dismissViewController(true, [&] { dismissed = true; });
    EXPECT_FALSE(dismissed);
    KORVANE_TRY_VERIFY(dismissed);
    EXPECT_EQ(root.presentedViewController(), nullptr);
    KORVANE_TRY_VERIFY(modal.isNull());
}

INSTANTIATE_TEST_SUITE_P(Styles, ModalTransition,
                         ::testing::Values(TransitionCase{"CoverVertical", ModalTransitionStyle::CoverVertical, true,
                                                          false},
                                           TransitionCase{"CrossDissolve", ModalTransitionStyle::CrossDissolve, false,
                                                          true}),
                         [](const ::testing::TestParamInfo<TransitionCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(ModalTransitionDissolve, FadesOutInPlaceWhenDismissed)
{
    ViewController root;
    root.view()->resize(390, 844);
    root.view()->show();
    auto *modal = new ViewController;
    modal->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    bool presented = false;
    root.presentViewController(modal, true, [&] { presented = true; });
    KORVANE_TRY_VERIFY(presented);

    QWidget *shown = modal->view();
    QPointer<QWidget> guard(shown);
    bool dismissed = false;
    modal->dismissViewController(true, [&] { dismissed = true; });
    // Half way: still in place, partly transparent.
    KORVANE_TRY_VERIFY(guard.isNull() || alpha(shown) < 1.0);
    if (guard) {
        EXPECT_EQ(shown->geometry(), QRect(0, 0, 390, 844));
    }
    KORVANE_TRY_VERIFY(dismissed);
}

TEST(ModalTransitionDissolve, UnanimatedPresentationIsOpaqueAtOnce)
{
    ViewController root;
    root.view()->resize(390, 844);
    root.view()->show();
    auto *modal = new ViewController;
    modal->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    bool presented = false;
    root.presentViewController(modal, false, [&] { presented = true; });
    EXPECT_EQ(alpha(modal->view()), 1.0);
    EXPECT_EQ(modal->view()->geometry(), QRect(0, 0, 390, 844));
    KORVANE_TRY_VERIFY(presented);
}

// A view with an alpha inside another view with an alpha (an overlay fading in on a screen that
// fades out, a hint over a dimmed map) draws at both values, whatever they are: at full opacity
// too, where the outer view once drew through a second painter on the same device and lost the
// inner one (with "QPainter::begin: A paint device can only be painted by one painter at a
// time", which fails the test as an undeclared warning).
TEST(ViewAlpha, NestedAlphasDrawAtEveryValue)
{
    const struct {
        double outer;
        double inner;
    } cases[] = {{1.0, 0.5}, {1.0, 1.0}, {1.0, 0.0}, {0.5, 1.0}, {0.5, 0.5}, {0.0, 1.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "outer " << c.outer << ", inner " << c.inner);
        QWidget window;
        window.resize(120, 120);
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(Qt::white));
        auto *outer = new QWidget(&window);
        outer->setGeometry(10, 10, 100, 100);
        outer->setAutoFillBackground(true);
        outer->setPalette(QPalette(Qt::blue));
        auto *inner = new QWidget(outer);
        inner->setGeometry(25, 25, 50, 50);
        inner->setAutoFillBackground(true);
        inner->setPalette(QPalette(Qt::red));
        setAlpha(outer, c.outer);
        setAlpha(inner, c.inner);
        window.show();
        window.repaint();
        const QImage shot = window.grab().toImage();
        const QColor at = shot.pixelColor(60, 60);
        // White under blue under red, each at its alpha.
        const double red = 255 * (1 - c.outer) + 255 * c.outer * c.inner;
        const double blue = 255 * (1 - c.outer) + 255 * c.outer * (1 - c.inner);
        const double green = 255 * (1 - c.outer);
        EXPECT_NEAR(at.red(), red, 3);
        EXPECT_NEAR(at.green(), green, 3);
        EXPECT_NEAR(at.blue(), blue, 3);
    }
}

namespace {

// A view that counts the presses and wheel turns it receives.
class InputRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;
    int wheels = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

} // namespace

// The mouse passes over a view whose alpha is 0 and over everything in it: a click, the wheel,
// hovering and the cursor belong to the view beneath, as they would if it were not there. Once
// its alpha rises the view takes them back. The input goes through the window, which finds its
// receiver by position as it does for the real mouse.
TEST(ViewAlpha, AFullyTransparentViewTakesNoMouseInput)
{
    enum class Target { Above, Inner };
    enum class Step { Opaque, Half, Transparent, FadeOut, FadeIn, OwnTransparency };
    enum class Receiver { Inner, Above, Beneath };
    const struct {
        const char *name;
        Target target;
        std::vector<Step> steps;
        Receiver receiver;
    } cases[] = {
        {"opaque", Target::Above, {Step::Opaque}, Receiver::Inner},
        {"half", Target::Above, {Step::Half}, Receiver::Inner},
        {"transparent, with its subview", Target::Above, {Step::Transparent}, Receiver::Beneath},
        {"shown again", Target::Above, {Step::Transparent, Step::Opaque}, Receiver::Inner},
        {"half after transparent", Target::Above, {Step::Transparent, Step::Half}, Receiver::Inner},
        {"faded out", Target::Above, {Step::FadeOut}, Receiver::Beneath},
        {"faded in", Target::Above, {Step::Transparent, Step::FadeIn}, Receiver::Inner},
        // A transparent subview leaves its place to its superview.
        {"transparent subview", Target::Inner, {Step::Transparent}, Receiver::Above},
        // A view the mouse passes over for a reason of its own keeps that when its alpha rises.
        {"own transparency kept", Target::Above, {Step::OwnTransparency, Step::Transparent, Step::Opaque},
         Receiver::Beneath},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(200, 200);
        auto *beneath = new InputRecorder(&window);
        beneath->setGeometry(window.rect());
        beneath->setCursor(Qt::ArrowCursor);
        auto *above = new InputRecorder(&window);
        above->setGeometry(50, 50, 100, 100);
        above->setCursor(Qt::CrossCursor);
        auto *inner = new InputRecorder(above);
        inner->setGeometry(above->rect());
        inner->setCursor(Qt::PointingHandCursor);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWidget *target = c.target == Target::Above ? above : inner;
        for (Step step : c.steps) {
            switch (step) {
            case Step::Opaque:
                setAlpha(target, 1);
                break;
            case Step::Half:
                setAlpha(target, 0.5);
                break;
            case Step::Transparent:
                setAlpha(target, 0);
                break;
            case Step::FadeOut:
            case Step::FadeIn: {
                bool done = false;
                animateAlpha(target, step == Step::FadeIn ? 1 : 0, 0.05, [&done](bool) { done = true; });
                KORVANE_TRY_VERIFY(done);
                break;
            }
            case Step::OwnTransparency:
                target->setAttribute(Qt::WA_TransparentForMouseEvents);
                break;
            }
        }
        InputRecorder *expected = c.receiver == Receiver::Inner ? inner : c.receiver == Receiver::Above ? above : beneath;
        QWindow *handle = window.windowHandle();
        ASSERT_NE(handle, nullptr);
        const QPoint point(100, 100);
        EXPECT_EQ(window.childAt(point), expected);

        // The mouse comes in from a place over the view beneath.
        QTest::mouseMove(handle, QPoint(10, 10));
        QTest::mouseMove(handle, point);
        QCoreApplication::processEvents();
        EXPECT_EQ(expected->underMouse(), true);
        EXPECT_EQ(inner->underMouse(), c.receiver == Receiver::Inner);
        EXPECT_EQ(above->underMouse(), c.receiver != Receiver::Beneath);
        EXPECT_EQ(handle->cursor().shape(), expected->cursor().shape());

        QTest::mouseClick(handle, Qt::LeftButton, {}, point);
        QWheelEvent wheel(QPointF(point), QPointF(window.mapToGlobal(point)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(handle, &wheel);
        for (InputRecorder *view : {inner, above, beneath}) {
            EXPECT_EQ(view->presses, view == expected ? 1 : 0);
            EXPECT_EQ(view->wheels, view == expected ? 1 : 0);
        }
    }
}
