/*
 * Checks the popover menu against a host window shaped like the map screen: how items fill the
 * grid, where the menu sits under its anchor in portrait and landscape, how one item places its
 * image and title, and how the menu fades, closes and reports the close. Each test builds a Host,
 * makes items with makeItems and passes them to a KVPopover. Interaction tests then parent the
 * popover's view into the host window and show it, so clicks travel through real widgets.
 * RecordingDelegate counts popoverDidClose calls so a test can prove a close is reported exactly
 * once.
 */
#include "UiKitTestSupport.h"

#include "core/analytics/kvAnalyticsManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/KVPopover.h"
#include "ui/KVPopoverContainerView.h"
#include "ui/KVPopoverDelegate.h"
#include "ui/KVPopoverItem.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Builds count items titled "Item 0", "Item 1" and so on, each with the same normal image and an
// empty highlighted image. Each item's press calls action with its own index, which the lambda
// captures by value; when action is empty a press does nothing. The layout test shows the items
// end up parented to the popover's view.
QList<KVPopoverItem *> makeItems(int count, std::function<void(int)> action = {})
{
    QList<KVPopoverItem *> items;
    for (int i = 0; i < count; ++i) {
        items << new KVPopoverItem(QStringLiteral("Item %1").arg(i), Image::named(QStringLiteral("popover-alert-button-normal.png")),
                                   Image(), nullptr, [action, i](Button *) {
                                       if (action)
                                           action(i);
                                   });
    }
    return items;
}

// Counts popoverDidClose calls and keeps the last popover reported, so tests can check that
// several close paths produce a single report.
class RecordingDelegate : public KVPopoverDelegate
{
public:
    void popoverDidClose(KVPopover *popover) override
    {
        ++closes;
        last = popover;
    }
    int closes = 0;
    KVPopover *last = nullptr;
};

// A map screen stand-in: a toolbar strip at the top with an anchor, a button further down.
struct Host
{
    // The window is a 390 x 844 portrait screen. The anchor sits 3 pt down and is 38 tall, like a
    // toolbar item. The Under button lies far below any menu, so clicks on it always land outside
    // the menu.
    Host(int anchorX, int anchorWidth = 60)
    {
        window.resize(390, 844);
        anchor = new QWidget(&window);
        anchor->setGeometry(anchorX, 3, anchorWidth, 38);
        under = new QPushButton(QStringLiteral("Under"), &window);
        under->setGeometry(20, 600, 120, 40);
    }
    QWidget window;
    QWidget *anchor = nullptr;
    QPushButton *under = nullptr;
};

} // namespace

TEST(PopoverLayout, GridRowsAndMenuSize)
{
    struct Case {
        const char *name;
        int items;
        int columns;
        QList<QPoint> origins;
        QSize menu;
    };
    // The expected values follow a 75 pt column step and a 95 pt row step from a 5 pt left and 20
    // pt top inset. Four columns give 5 + 4 x 75 = 305 wide and one column gives 80. One row gives
    // 115 tall and two rows give 210.
    const Case cases[] = {
        {"four in four", 4, 4, {{5, 20}, {80, 20}, {155, 20}, {230, 20}}, {305, 115}},
        {"seven in four", 7, 4,
         {{5, 20}, {80, 20}, {155, 20}, {230, 20}, {5, 115}, {80, 115}, {155, 115}}, {305, 210}},
        {"three in two", 3, 2, {{5, 20}, {80, 20}, {5, 115}}, {155, 210}},
        {"one", 1, 4, {{5, 20}}, {80, 115}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host host(20);
        KVPopover popover(makeItems(c.items), c.columns, host.anchor);
        ASSERT_EQ(popover.items().size(), c.items);
        for (int i = 0; i < c.items; ++i) {
            EXPECT_EQ(popover.items().at(i)->pos(), c.origins.at(i)) << "item " << i;
            EXPECT_EQ(popover.items().at(i)->parentWidget(), popover.view());
        }
        EXPECT_EQ(popover.view()->size(), c.menu);
    }
}

TEST(PopoverLayout, PositionUnderTheAnchor)
{
    struct Case {
        const char *name;
        int anchorX;
        QPoint origin;
        qreal tipX;
    };
    // A 305-wide menu on a 390-wide screen, under a 60-wide anchor 3 pt from the top.
    const Case cases[] = {
        {"centred under the anchor", 140, {17, 47}, 153},
        {"left edge", 4, {5, 47}, 29},
        {"right edge", 326, {80, 47}, 276},
    };
    // Traced for the first case, the anchor's centre is 140 + 30 = 170. The menu's x is 170 -
    // 152.5, truncated to 17, and the tip sits 170 - 17 = 153 from the menu's left. At the screen
    // edges the menu is held 5 pt inside (x = 5, or 390 - 305 - 5 = 80), but the tip still points
    // at the anchor's centre, e.g. 356 - 80 = 276. The y of 47 is 6 pt below the anchor's bottom
    // at 41.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host host(c.anchorX);
        KVPopover popover(makeItems(4), 4, host.anchor);
        EXPECT_EQ(popover.view()->pos(), c.origin);
        EXPECT_EQ(popover.anchorPoint(), QPointF(c.tipX, 0));
        EXPECT_LE(popover.view()->geometry().right() + 1, 390 - 5);
    }
}

TEST(PopoverLayout, LandscapeUsesTheWiderScreen)
{
    // The anchor at 560 has its centre at 590, beyond the portrait width. In portrait the menu is
    // clamped to x = 80 and the tip lands at 510. On the 844-wide landscape screen, 590 - 152.5
    // gives x = 437 and the tip goes back to 153.
    Host host(560);
    KVPopover popover(makeItems(4), 4, host.anchor);
    // Pushed inside the 390-wide portrait screen ...
    EXPECT_EQ(popover.view()->x(), 390 - 305 - 5);
    EXPECT_EQ(popover.anchorPoint().x(), 590 - 80);
    // ... and centred under the anchor on the 844-wide landscape one.
    popover.layoutForOrientation(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(popover.view()->x(), 437);
    EXPECT_EQ(popover.anchorPoint().x(), 153);
}

TEST(PopoverLayout, ItemImageAboveItsTitle)
{
    // The scoped measurer fixes text measurement, so the title's geometry comes out the same on
    // every run.
    uikit_test::ScopedMeasurer measurer;
    KVPopoverItem item(QStringLiteral("Current Alerts"), Image::named(QStringLiteral("popover-alert-button-normal.png")),
                       Image(), nullptr, [](Button *) {});
    item.layoutIfNeeded();
    // The 70-wide item centres the 52-wide image (9 + 52 + 9 = 70). The two-line title starts 3 pt
    // below the image's bottom at 49.
    EXPECT_EQ(item.size(), QSize(70, 85));
    EXPECT_EQ(item.imageView()->geometry(), QRect(9, 5, 52, 44));
    EXPECT_EQ(item.titleLabel()->x(), 9);
    EXPECT_EQ(item.titleLabel()->y(), 52);
    EXPECT_EQ(item.titleLabel()->width(), 52);
    EXPECT_EQ(item.titleLabel()->textColor(), QColor(33, 33, 33));
    EXPECT_EQ(item.titleLabel()->numberOfLines(), 2);
}

TEST(Popover, FadesInWhenMade)
{
    Host host(140);
    host.window.show();
    KVPopover popover(makeItems(4), 4, host.anchor);
    popover.view()->setParent(&host.window);
    popover.view()->show();
    // Just after show the view is still partly transparent. KORVANE_TRY_COMPARE then waits for the
    // fade-in to reach full opacity.
    EXPECT_LT(alpha(popover.view()), 1.0);
    KORVANE_TRY_COMPARE(alpha(popover.view()), 1.0);
}

TEST(Popover, PressOutsideClosesOnceAndReachesTheWidgetUnderneath)
{
    Host host(326);
    RecordingDelegate delegate;
    // The popover is heap-allocated so it can be deleted mid-test; after that, clicks must pass as
    // if no menu existed.
    auto *popover = new KVPopover(makeItems(4), 4, host.anchor);
    popover->setDelegate(&delegate);
    popover->view()->setParent(&host.window);
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    // Waits for the fade-in to finish, so the first click meets a fully open menu.
    KORVANE_TRY_COMPARE(alpha(popover->view()), 1.0);

    QSignalSpy clicked(host.under, &QPushButton::clicked);
    QTest::mouseClick(host.under, Qt::LeftButton);
    // The outside press both starts the close and still reaches the button, so the click count
    // rises to 1.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(popover->isClosing());
    // A second press while the menu fades does not close it again.
    QTest::mouseClick(host.under, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    // Two presses arrived during the fade, yet only one close is reported. A third press after the
    // fade adds none either.
    KORVANE_TRY_COMPARE(delegate.closes, 1);
    EXPECT_EQ(delegate.last, popover);
    EXPECT_EQ(alpha(popover->view()), 0.0);
    QTest::mouseClick(host.under, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.closes, 1);
    delete popover;
    // With the menu gone, presses pass as before.
    QTest::mouseClick(host.under, Qt::LeftButton);
    // Four clicks in all reached the button, so none was swallowed before or after the delete.
    EXPECT_EQ(clicked.count(), 4);
}

TEST(Popover, PressInsideOnNoItemKeepsItOpen)
{
    Host host(140);
    RecordingDelegate delegate;
    KVPopover popover(makeItems(4), 4, host.anchor);
    popover.setDelegate(&delegate);
    popover.view()->setParent(&host.window);
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    // (2, 60) lies in the 5 pt margin left of the first column: inside the menu but on no item.
    QTest::mouseClick(popover.view(), Qt::LeftButton, {}, QPoint(2, 60));
    EXPECT_FALSE(popover.isClosing());
}

TEST(Popover, ItemPressIsRecordedThenActs)
{
    Host host(140);
    // The analytics manager is shared across tests, so its events are cleared first and the count
    // starts at zero.
    kvAnalyticsManager::sharedInstance().clearRecordedEvents();
    QList<int> pressed;
    int eventsSeen = -1;
    KVPopover popover(makeItems(4, [&](int i) {
                          pressed << i;
                          eventsSeen = int(kvAnalyticsManager::sharedInstance().recordedEvents().size());
                      }),
                      4, host.anchor);
    popover.view()->setParent(&host.window);
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    QTest::mouseClick(popover.items().at(2), Qt::LeftButton);
    EXPECT_EQ(pressed, QList<int>{2});
    // The action saw one recorded event, so the analytics entry is written before the item's
    // action runs.
    EXPECT_EQ(eventsSeen, 1);
    EXPECT_EQ(kvAnalyticsManager::sharedInstance().recordedEvents().first().first, QStringLiteral("Button clicked: Item 2"));
    EXPECT_TRUE(popover.isClosing()) << "a chosen entry closes the menu";
}

TEST(Popover, HideByOwnerTellsTheDelegateOnce)
{
    Host host(140);
    RecordingDelegate delegate;
    KVPopover popover(makeItems(4), 4, host.anchor);
    popover.setDelegate(&delegate);
    popover.view()->setParent(&host.window);
    host.window.show();
    // Hiding twice must still produce a single popoverDidClose.
    popover.hidePopover();
    popover.hidePopover();
    KORVANE_TRY_COMPARE(delegate.closes, 1);
}
