/*
 * Checks the toolbar and its items, the base button that records analytics, KVButton's image and
 * title layout, and the back-button factory. It also checks screen bounds per orientation, and
 * KVBaseViewController's navigation and presentation. makeItem builds items with a plain square
 * icon, so geometry depends only on the item code. The shared analytics manager is cleared before
 * tests that count its events, and Screen is reset after the test that changes it, because both
 * outlive a single test.
 */
#include "UiKitTestSupport.h"

#include "core/analytics/kvAnalyticsManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "tests/support/TestSupport.h"
#include "ui/KVBaseViewController.h"
#include "ui/KVButton.h"
#include "ui/KVToolbar.h"
#include "ui/KVToolbarItem.h"
#include "ui/UIButtonExtensions.h"
#include "ui/UIViewExtensions.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Makes an opaque square of a single colour, for icons whose look does not matter.
Image square(int side, QColor colour = Qt::darkGray)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return Image(image);
}

// Creates an item with a 22 pt square icon and no highlighted image, then sets it to width while
// keeping its own height. action, when given, runs on each press. Tests that do not hand the item
// to a toolbar delete it themselves.
KVToolbarItem *makeItem(const QString &title, int width, std::function<void()> action = {})
{
    auto *item = new KVToolbarItem(title, square(22), Image(), nullptr, [action](Button *) {
        if (action)
            action();
    });
    item->resize(width, item->height());
    return item;
}

} // namespace

TEST(Toolbar, HeightFollowsBackgroundImageAndItemsGoLeftToRight)
{
    QList<KVToolbarItem *> items;
    for (int i = 0; i < 5; ++i)
        items << makeItem(QStringLiteral("Item"), 60);
    // A height of 10 is passed, yet the toolbar comes out 44 tall, so the requested height is not
    // kept.
    KVToolbar toolbar(items, QRect(0, 0, 320, 10));

    EXPECT_EQ(toolbar.height(), 44);
    EXPECT_EQ(toolbar.width(), 320);
    // Items are 60 wide and placed 3 apart starting at x = 4: 4, then 4 + 63 = 67, then 130, and
    // so on. Each sits at y = 3 and is 38 tall.
    const int expectedX[] = {4, 67, 130, 193, 256};
    ASSERT_EQ(toolbar.items().size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        KVToolbarItem *item = toolbar.items().at(i);
        EXPECT_EQ(item->parentWidget(), &toolbar);
        EXPECT_EQ(item->geometry(), QRect(expectedX[i], 3, 60, 38));
    }
}

TEST(Toolbar, WidthFollowsItsSuperview)
{
    QWidget host;
    host.resize(320, 480);
    auto *toolbar = new KVToolbar({makeItem(QStringLiteral("A"), 60)}, QRect(0, 0, 320, 44), &host);
    host.show();
    // Resizing the host after show widens the toolbar to the new 390 width, while its height stays
    // 44.
    host.resize(390, 844);
    EXPECT_EQ(toolbar->geometry(), QRect(0, 0, 390, 44));
}

TEST(ToolbarItem, TitleSpansTheItemAndIconStaysSixFromTheTop)
{
    struct Case { const char *name; QString title; int width; };
    const Case cases[] = {
        {"short", QStringLiteral("Go"), 60},
        {"long", QStringLiteral("A much longer title than fits"), 60},
        {"wide item", QStringLiteral("Search"), 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KVToolbarItem *item = makeItem(c.title, c.width);
        item->layoutIfNeeded();
        EXPECT_EQ(item->titleLabel()->x(), 0);
        EXPECT_EQ(item->titleLabel()->width(), c.width);
        // The title ends 3 pt above the item's bottom. The 22 pt icon is centred across the width
        // 6 pt from the top, e.g. (60 - 22) / 2 = 19.
        EXPECT_EQ(item->titleLabel()->geometry().bottom() + 1, item->height() - 3);
        EXPECT_EQ(item->imageView()->geometry(), QRect((c.width - 22) / 2, 6, 22, 22));
        delete item;
    }
}

TEST(ToolbarItem, LooksPerState)
{
    Image highlighted = square(22, Qt::white);
    KVToolbarItem item(QStringLiteral("More"), square(22), highlighted, nullptr, [](Button *) {});
    // Unselected, the title is 8 px dark grey with a half-transparent white shadow, and the item
    // has the default 60 x 38 size.
    EXPECT_EQ(item.titleLabel()->font().pixelSize(), 8);
    EXPECT_EQ(item.titleLabel()->textColor(), QColor(33, 33, 33));
    EXPECT_EQ(item.titleLabel()->shadowColor(), QColor(255, 255, 255, 128));
    EXPECT_EQ(item.size(), QSize(60, 38));

    // Selecting swaps in white text, a grey shadow, the highlighted icon and the highlighted
    // background. Deselecting restores the normal background.
    item.setSelected(true);
    EXPECT_EQ(item.titleLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(item.titleLabel()->shadowColor(), QColor(134, 138, 146));
    EXPECT_EQ(item.imageView()->image().image(), highlighted.image());
    EXPECT_EQ(item.currentBackgroundImage().image(), item.backgroundImageHighlighted().image());

    item.setSelected(false);
    EXPECT_EQ(item.currentBackgroundImage().image(), item.backgroundImage().image());
}

TEST(BaseButton, RecordsTheEventBeforeTheActionRuns)
{
    kvAnalyticsManager::sharedInstance().clearRecordedEvents();
    QList<QPair<QString, int>> seenByAction;
    // The action copies the events recorded so far, which shows the entry already exists when the
    // action runs.
    KVToolbarItem *item = makeItem(QStringLiteral("Search"), 60, [&] {
        seenByAction = kvAnalyticsManager::sharedInstance().recordedEvents();
    });
    item->show();
    QTest::mouseClick(item, Qt::LeftButton);
    ASSERT_EQ(seenByAction.size(), 1);
    EXPECT_EQ(seenByAction.first().first, QStringLiteral("Button clicked: Search"));
    EXPECT_EQ(seenByAction.first().second, 1);
    delete item;
}

TEST(BaseButton, ButtonWithoutTitleRecordsUnknown)
{
    kvAnalyticsManager::sharedInstance().clearRecordedEvents();
    int actions = 0;
    KVToolbarItem *item = makeItem(QString(), 60, [&] { ++actions; });
    // Sending TouchUpInside directly skips the mouse path but still records the event and runs the
    // action. An empty title is logged as "Unknown".
    item->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(actions, 1);
    const auto events = kvAnalyticsManager::sharedInstance().recordedEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().first, QStringLiteral("Button clicked: Unknown"));
    delete item;
}

TEST(BaseButton, PressReleasedOutsideSendsNothing)
{
    kvAnalyticsManager::sharedInstance().clearRecordedEvents();
    int actions = 0;
    KVToolbarItem *item = makeItem(QStringLiteral("Search"), 60, [&] { ++actions; });
    item->show();
    QTest::mousePress(item, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(item->isHighlighted());
    // The press highlights the item. Releasing at x = 200, outside the 60-wide item, fires no
    // action and records nothing.
    QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(kvAnalyticsManager::sharedInstance().recordedEvents().isEmpty());
    delete item;
}

TEST(KVButtonLayout, ImageAndTitleFiveApartOneBelowCentre)
{
    uikit_test::ScopedMeasurer measurer;
    KVButton button;
    button.setTitle(QStringLiteral("Bookmark"), ControlStateNormal); // 40 pt with the fixed measurer
    button.setImage(square(16), ControlStateNormal);
    button.resize(140, 40);
    button.layoutIfNeeded();
    const QRect image = button.imageView()->geometry();
    const QRect title = button.titleLabel()->geometry();
    // With a 16 pt image and a 40 pt title, the group is 16 + 5 + 40 = 61 wide. Both parts are
    // centred on y = 20 and shifted 1 pt down, so the image's top is floor(20 - 8 + 1) = 13.
    EXPECT_EQ(title.x() - (image.x() + image.width()), 5);
    EXPECT_EQ(image.y(), int(std::floor(20 - 8 + 1)));
    EXPECT_EQ(title.y(), int(std::floor(20 - title.height() / 2.0 + 1)));
    // The group stays centred on the button.
    EXPECT_NEAR((image.x() + title.x() + title.width()) / 2.0, 70, 1);
}

TEST(KVButtonLayout, WithoutImageThePlatformLayoutStands)
{
    uikit_test::ScopedMeasurer measurer;
    KVButton button;
    button.setTitle(QStringLiteral("Save"), ControlStateNormal);
    button.resize(100, 40);
    button.layoutIfNeeded();
    // Without an image the title is plainly centred. The fixed measurer gives a 20 x 12 title,
    // placed at (100 - 20) / 2 = 40 and (40 - 12) / 2 = 14.
    EXPECT_EQ(button.titleLabel()->geometry(), QRect(40, 14, 20, 12));
    EXPECT_EQ(button.titleLabel()->textColor(), QColor(85, 93, 115));
    // Highlighting turns the title white and gives it a grey shadow.
    button.setHighlighted(true);
    EXPECT_EQ(button.titleLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(button.titleLabel()->shadowColor(), QColor(128, 131, 138));
}

TEST(ButtonFactories, BackNavButton)
{
    int presses = 0;
    // The factory returns a 60 x 30 button with its title pushed 6 pt right, a bold 12 px font,
    // and a capped background whose left cap is 13. The test owns the returned button and deletes
    // it.
    Button *button = backNavButtonWithTitle(QStringLiteral("Back"), nullptr, [&](Button *) { ++presses; });
    EXPECT_EQ(button->geometry(), QRect(0, 0, 60, 30));
    EXPECT_EQ(button->titleEdgeInsets(), (EdgeInsets{0, 6, 0, 0}));
    EXPECT_EQ(button->titleLabel()->font().pixelSize(), 12);
    EXPECT_TRUE(button->titleLabel()->font().bold());
    EXPECT_EQ(button->titleLabel()->textColor(), QColor(95, 97, 102));
    EXPECT_FALSE(button->currentBackgroundImage().isNull());
    EXPECT_TRUE(button->currentBackgroundImage().hasCaps());
    EXPECT_EQ(button->currentBackgroundImage().capInsets().left, 13);
    button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(presses, 1);
    delete button;
}

TEST(ScreenBounds, LandscapeSwapsWidthAndHeight)
{
    // Main bounds are global, so Screen::reset is called at the end to keep this state away from
    // later tests.
    Screen::setMainBounds(QRectF(0, 0, 320, 480));
    struct Case { InterfaceOrientation orientation; QRectF expected; };
    const Case cases[] = {
        {InterfaceOrientation::Portrait, QRectF(0, 0, 320, 480)},
        {InterfaceOrientation::PortraitUpsideDown, QRectF(0, 0, 320, 480)},
        {InterfaceOrientation::LandscapeRight, QRectF(0, 0, 480, 320)},
        {InterfaceOrientation::LandscapeLeft, QRectF(0, 0, 480, 320)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.orientation));
        // Both portrait orientations keep 320 x 480; both landscape ones swap to 480 x 320.
        EXPECT_EQ(getScreenBoundsForOrientation(c.orientation), c.expected);
    }
    Screen::setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    // The current-orientation variant follows the status bar orientation set just above.
    EXPECT_EQ(getScreenBoundsForCurrentOrientation(), QRectF(0, 0, 480, 320));
    Screen::reset();
}

TEST(BaseViewController, BackItemOnlyBelowTheRoot)
{
    auto *first = new KVBaseViewController;
    first->setTitle(QStringLiteral("Settings"));
    NavigationController navigation(first);
    navigation.view()->resize(390, 600);
    navigation.view()->show();
    first->view();
    EXPECT_EQ(first->navigationItem()->backBarButtonItem(), nullptr);

    auto *second = new KVBaseViewController;
    second->setTitle(QStringLiteral("Account"));
    navigation.pushViewController(second, false);
    // Pushing a second controller gives it a bordered "Back" item, while the root still has none.
    ASSERT_NE(second->navigationItem()->backBarButtonItem(), nullptr);
    EXPECT_EQ(second->navigationItem()->backBarButtonItem()->title(), QStringLiteral("Back"));
    EXPECT_EQ(second->navigationItem()->backBarButtonItem()->style(), BarButtonItem::Style::Bordered);
    EXPECT_EQ(first->navigationItem()->backBarButtonItem(), nullptr);

    // The third screen shows the second's back item.
    auto *third = new KVBaseViewController;
    navigation.pushViewController(third, false);
    // On the third screen, the navigation bar shows the back button built from the second
    // controller's item.
    EXPECT_TRUE(navigation.navigationBar()->backButton()->isVisible());
    EXPECT_EQ(navigation.navigationBar()->backButton()->titleForState(ControlStateNormal), QStringLiteral("Back"));

    // The back item pops.
    second->navigationItem()->backBarButtonItem()->trigger();
    EXPECT_EQ(navigation.viewControllers().size(), 2);
    second->backPress();
    EXPECT_EQ(navigation.viewControllers().size(), 1);
}

TEST(BaseViewController, EveryOrientation)
{
    KVBaseViewController controller;
    EXPECT_TRUE(controller.shouldAutorotate());
    // With no override, every orientation is allowed and all four flags are set. A subclass that
    // accepts only Portrait reports the single flag 2.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 16u | 8u | 2u | 4u);

    class PortraitOnly : public KVBaseViewController
    {
    public:
        bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const override
        {
            return o == InterfaceOrientation::Portrait;
        }
    } limited;
    EXPECT_EQ(limited.supportedInterfaceOrientations(), 2u);
}

TEST(BaseViewController, ClosePressDismissesThePresentation)
{
    ViewController root;
    root.view()->resize(390, 844);
    root.view()->show();
    // The QPointer becomes null when the controller is deleted, which lets the test see that
    // closing destroys it.
    QPointer<KVBaseViewController> modal = new KVBaseViewController;
    bool presented = false;
    root.presentViewController(modal, false, [&] { presented = true; });
    // The completion flag is polled until the presentation sets it.
    KORVANE_TRY_VERIFY(presented);
    EXPECT_EQ(modal->presentingViewController(), &root);
    // The presented view fills the 390 x 844 root.
    EXPECT_EQ(modal->view()->geometry(), QRect(0, 0, 390, 844));
    modal->closePress();
    // closePress dismisses the modal. The wait ends once the controller is gone, and the root then
    // presents nothing.
    KORVANE_TRY_VERIFY(modal.isNull());
    EXPECT_EQ(root.presentedViewController(), nullptr);
}
