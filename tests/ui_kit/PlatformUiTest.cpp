/*
 * Tests the platform UI layer: view controller loading and lifecycle hooks, navigation push and
 * pop, autoresizing masks, stretchable and named images, and navigation bar title layout.
 * RecordingController appends one line per hook to a shared QStringList, so a test can compare the
 * exact order of calls. The autoresizing tests resize a shown parent and read the child's geometry
 * back directly afterwards. The navigation bar test builds each case's stack, shows it at the
 * case's width, and then inspects the bar's title label and buttons.
 */
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Appends "<name> <hook>" to the log the caller owns; the log must outlive the controller.
class RecordingController : public ViewController
{
public:
    explicit RecordingController(QStringList *log, const QString &name) : m_log(log), m_name(name) {}
    void viewDidLoad() override { *m_log << m_name + QStringLiteral(" load"); }
    void viewWillAppear(bool) override { *m_log << m_name + QStringLiteral(" will appear"); }
    void viewDidAppear(bool) override { *m_log << m_name + QStringLiteral(" did appear"); }
    void viewWillDisappear(bool) override { *m_log << m_name + QStringLiteral(" will disappear"); }
    void viewDidDisappear(bool) override { *m_log << m_name + QStringLiteral(" did disappear"); }

private:
    QStringList *m_log;
    QString m_name;
};

} // namespace

TEST(PlatformViewController, ViewLoadsOnFirstUse)
{
    QStringList log;
    RecordingController controller(&log, QStringLiteral("a"));
    // The view is created lazily, so viewDidLoad has not run before the first call to view().
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_TRUE(log.isEmpty());
    QWidget *view = controller.view();
    EXPECT_TRUE(controller.isViewLoaded());
    // A second view() call returns the same widget and does not log a second load.
    EXPECT_EQ(controller.view(), view);
    EXPECT_EQ(log, QStringList{QStringLiteral("a load")});
}

TEST(PlatformNavigation, PushAndPopRunTheHooksInOrder)
{
    QStringList log;
    auto *root = new RecordingController(&log, QStringLiteral("root"));
    NavigationController navigation(root);
    navigation.view()->resize(390, 600);
    // Clears the root's own load and appearance entries so that only the push is compared.
    log.clear();

    QPointer<RecordingController> pushed = new RecordingController(&log, QStringLiteral("next"));
    navigation.pushViewController(pushed, false);
    // The new controller loads first, then both "will" hooks run (old screen, then new), then both
    // "did" hooks in the same order.
    EXPECT_EQ(log, (QStringList{QStringLiteral("next load"), QStringLiteral("root will disappear"),
                                QStringLiteral("next will appear"), QStringLiteral("root did disappear"),
                                QStringLiteral("next did appear")}));
    EXPECT_EQ(pushed->navigationController(), &navigation);
    EXPECT_EQ(navigation.topViewController(), pushed.data());

    log.clear();
    navigation.popViewController(false);
    EXPECT_EQ(log, (QStringList{QStringLiteral("next will disappear"), QStringLiteral("root will appear"),
                                QStringLiteral("next did disappear"), QStringLiteral("root did appear")}));
    EXPECT_EQ(navigation.viewControllers(), QList<ViewController *>{root});
    // With only the root left, popping does nothing and returns nullptr.
    EXPECT_EQ(navigation.popViewController(false), nullptr);
    // The popped controller is deleted later rather than inside popViewController, so the QPointer
    // is polled until it clears.
    KORVANE_TRY_VERIFY(pushed.isNull());
}

TEST(PlatformNavigation, APushedScreenHidesTheCustomBarButtonOfTheOneBelow)
{
    auto *root = new ViewController;
    auto *custom = new QWidget;
    custom->resize(36, 30);
    root->navigationItem()->setRightBarButtonItem(new BarButtonItem(custom));
    NavigationController navigation(root);
    navigation.view()->resize(390, 600);
    navigation.view()->show();
    EXPECT_TRUE(custom->isVisible());

    auto *pushed = new ViewController;
    pushed->navigationItem()->setRightBarButtonItem(
        new BarButtonItem(QStringLiteral("Global"), BarButtonItem::Style::Bordered, pushed, [] {}));
    navigation.pushViewController(pushed, false);
    // The root's custom widget is hidden while the pushed screen's own right button is in the bar,
    // and shown again after the pop.
    EXPECT_FALSE(custom->isVisible());

    navigation.popViewController(false);
    EXPECT_TRUE(custom->isVisible());
}

TEST(PlatformAutoresizing, FlexiblePartsShareTheChange)
{
    struct Case { const char *name; unsigned mask; QRect after; };
    // The parent grows by 60 in width and 40 in height. Each flexible part takes an equal share of
    // that change: width alone takes all 60, left and right margins take 30 each, and height and
    // top margin take 20 each.
    const Case cases[] = {
        {"fixed", AutoresizingNone, QRect(10, 20, 100, 50)},
        {"flexible width", AutoresizingFlexibleWidth, QRect(10, 20, 160, 50)},
        {"flexible left", AutoresizingFlexibleLeftMargin, QRect(70, 20, 100, 50)},
        {"left and right", AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin, QRect(40, 20, 100, 50)},
        {"height and top", AutoresizingFlexibleHeight | AutoresizingFlexibleTopMargin, QRect(10, 40, 100, 70)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(300, 400);
        auto *child = new QWidget(&parent);
        child->setGeometry(10, 20, 100, 50);
        setAutoresizingMask(child, c.mask);
        parent.show();
        parent.resize(360, 440);
        EXPECT_EQ(child->geometry(), c.after);
    }
}

// A window dragged a point at a time resizes the superview by a point at a time: the shares of
// the flexible parts add up to the share of the whole change, not to one rounded share per step.
// A view placed anew in between follows the mask from its new frame.
TEST(PlatformAutoresizing, SmallStepsAddUpToTheWholeChange)
{
    QWidget parent;
    parent.resize(320, 400);
    auto *centred = new QWidget(&parent);
    centred->setGeometry(10, 20, 300, 160);
    setAutoresizingMask(centred, AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
    auto *thirds = new QWidget(&parent);
    thirds->setGeometry(10, 200, 100, 50);
    setAutoresizingMask(thirds, AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth
                                    | AutoresizingFlexibleRightMargin);
    parent.show();
    auto expectShares = [&](int width) {
        SCOPED_TRACE(width);
        parent.resize(width, 400);
        const int change = width - 320;
        // Each view's expected frame comes from the whole change since 320, not from the previous
        // step. For example, at 322 the third is lround(2 / 3.0) = 1, whereas adding a rounded
        // share for each 1 pt step would give 2.
        EXPECT_EQ(centred->geometry(), QRect(10 + int(std::lround(change / 2.0)), 20, 300, 160));
        const int third = int(std::lround(change / 3.0));
        EXPECT_EQ(thirds->geometry(), QRect(10 + third, 200, 100 + third, 50));
    };
    for (int width = 321; width <= 420; ++width)
        expectShares(width);
    // Shrinking in steps of 3 and going below the starting width checks that negative changes also
    // round from the total.
    for (int width = 417; width >= 300; width -= 3)
        expectShares(width);
    expectShares(320);
    EXPECT_EQ(centred->geometry(), QRect(10, 20, 300, 160));

    // Moving the view at width 320 makes (0, 20) its new base frame. Growing by 20 then gives each
    // margin 10, which puts x back at 10.
    centred->move(0, 20);
    parent.resize(340, 400);
    EXPECT_EQ(centred->geometry(), QRect(10, 20, 300, 160));
}

TEST(PlatformImage, StretchKeepsTheCaps)
{
    // 5 px red, 1 px green, 4 px blue: a left cap of 5 keeps red and blue at their size.
    QImage source(10, 4, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 4; ++y)
            source.setPixelColor(x, y, x < 5 ? Qt::red : x == 5 ? Qt::green : Qt::blue);
    const Image image = Image(source).stretchable(5, 0);
    EXPECT_EQ(image.capInsets().left, 5);
    // The right cap is what remains after the left cap and the single stretched column: 10 - 5 - 1
    // = 4.
    EXPECT_EQ(image.capInsets().right, 4);

    QImage target(40, 8, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        image.drawInRect(painter, QRectF(0, 0, 40, 8));
    }
    EXPECT_EQ(target.pixelColor(2, 4), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(20, 4), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(38, 4), QColor(Qt::blue));
    // The middle column fills 40 - 5 - 4 = 31 px, from x 5 to 35. So x 34 is still green, and the
    // blue cap takes x 36 to 39 at its own width.
    EXPECT_EQ(target.pixelColor(34, 4), QColor(Qt::green));
}

TEST(PlatformImage, SvgArtworkIsFoundByItsPngName)
{
    const Image image = Image::named(QStringLiteral("toolbar-bg.png"));
    ASSERT_FALSE(image.isNull());
    // The artwork is found under its .png name with a size of 8 by 44, and a name with no artwork
    // behind it gives a null image.
    EXPECT_EQ(image.size(), QSizeF(8, 44));
    EXPECT_TRUE(Image::named(QStringLiteral("no-such-image.png")).isNull());
}

// The bar's title takes the room between its buttons: centred in the bar where it fits so, moved
// aside where it does not, shrunk where the room is narrower than the title, and cut only below
// the smallest size.
TEST(PlatformNavigationBar, TheTitleFitsBetweenTheButtons)
{
    struct Case {
        const char *name;
        int width;
        const char *back;  // back button title, or empty
        const char *left;  // left item title, or empty
        const char *right; // right item title, or empty
        const char *title;
        bool centred; // centred in the whole bar
        bool shrunk;  // drawn smaller than its font
        bool cut;     // elided even at the smallest size
    };
    const Case cases[] = {
        {"short title between two buttons", 320, "", "Close", "Add", "Alerts", true, false, false},
        {"long back title pushes the title aside", 320, "Quillmere ID", "", "", "Forgotten password", false, false,
         false},
        {"long title between two buttons shrinks", 320, "", "Close", "Filters", "Forgotten password", false, true,
         false},
        {"no buttons", 320, "", "", "", "Forgotten password", true, false, false},
        {"tablet", 768, "Quillmere ID", "", "", "Forgotten password", true, false, false},
        {"too long even at the smallest size", 320, "Quillmere ID", "", "Share",
         "A title far too long for any phone's navigation bar", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *top = new ViewController;
        top->navigationItem()->setTitle(QString::fromLatin1(c.title));
        // An empty string in the table means there is no item, so only the first character is
        // checked.
        if (*c.left)
            top->navigationItem()->setLeftBarButtonItem(
                new BarButtonItem(QString::fromLatin1(c.left), BarButtonItem::Style::Bordered, top, [] {}));
        if (*c.right)
            top->navigationItem()->setRightBarButtonItem(
                new BarButtonItem(QString::fromLatin1(c.right), BarButtonItem::Style::Bordered, top, [] {}));
        // With a back title, the titled screen is pushed over a screen of that title.
        ViewController *root = top;
        if (*c.back) {
            root = new ViewController;
            root->navigationItem()->setTitle(QString::fromLatin1(c.back));
        }
        // With a back title, the navigation controller starts with the back-titled root, and top
        // is pushed after the view is shown.
        NavigationController navigation(root);
        navigation.view()->resize(c.width, 480);
        navigation.view()->show();
        if (*c.back)
            navigation.pushViewController(top, false);

        NavigationBar *bar = navigation.navigationBar();
        ASSERT_EQ(bar->width(), c.width);
        Label *title = bar->titleLabel();
        ASSERT_EQ(title->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(title->isTruncated(), c.cut);
        // The title counts as shrunk when the font it is drawn in is smaller than its set font,
        // and that drawn size may never go below kMinimumTitleSize.
        EXPECT_EQ(title->drawnFont().pixelSize() < title->font().pixelSize(), c.shrunk);
        EXPECT_GE(title->drawnFont().pixelSize(), NavigationBar::kMinimumTitleSize);
        // Centred means the title's centre is within 1 pt of the bar's middle; integer division
        // gives 160 for a 320 pt bar.
        EXPECT_EQ(std::abs(title->geometry().center().x() - c.width / 2) <= 1, c.centred)
            << title->geometry().x() << " + " << title->width();
        // Hidden buttons are skipped, so only buttons that are on screen must stay clear of the
        // title.
        for (Button *button : {bar->backButton(), bar->leftButton(), bar->rightButton()}) {
            if (button->isVisible()) {
                EXPECT_FALSE(button->geometry().intersects(title->geometry()))
                    << button->titleForState(ControlStateNormal).toStdString();
            }
        }
    }
}
