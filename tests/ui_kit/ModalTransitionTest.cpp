#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPalette>
#include <QWidget>
#include <QTest>

#include <gtest/gtest.h>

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
