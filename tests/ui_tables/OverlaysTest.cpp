// The progress overlay, the action sheet and the information panel: what they cover, block,
// tell and leave behind.
#include "tests/support/TestSupport.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/InformationPanel.h"
#include "platform/ui/ProgressHUD.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using korvane::test::spinUntil;

namespace {

// A screen's view with a button and a text field, in a shown window.
struct Screen
{
    // The view fills the 390 by 600 window, so an overlay sized to the view covers the whole
    // screen. Waiting for exposure before the tests start means their clicks and key presses reach
    // mapped widgets.
    Screen()
    {
        window.resize(390, 600);
        view = new QWidget(&window);
        view->setGeometry(0, 0, 390, 600);
        button = new QPushButton(QStringLiteral("Save"), view);
        button->setGeometry(20, 40, 120, 40);
        field = new QLineEdit(view);
        field->setGeometry(20, 100, 200, 30);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // The window parents the view, which parents the button and the field, so destroying the
    // window deletes all three. The pointers below do not own them.
    QWidget window;
    QWidget *view = nullptr;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
};

// A screen-like overlay delegate that counts its callbacks.
struct HudWatcher : QObject, ProgressHUDDelegate
{
    // Counts each hudWasHidden callback, so a test can check that the delegate hears of a hide
    // exactly once.
    void hudWasHidden(ProgressHUD *) override { ++calls; }
    int calls = 0;
};

} // namespace

// A shown screen with the platform's timers on a clock moved by hand.
class ClockedScreen : public testing::Test
{
protected:
    // Members are built in declaration order, so the clock exists before scopedClock takes it. The
    // screen is built last and destroyed first, while the manual clock is still in place.
    std::shared_ptr<ManualTimerScheduler> clock = std::make_shared<ManualTimerScheduler>();
    ScopedTimerScheduler scopedClock{clock};
    Screen screen;
};

using ProgressHUDTest = ClockedScreen;

// The field has focus before the overlay appears, yet neither the click nor the typed text may
// reach the view while it shows. Once the hide has finished, both get through, which shows the
// overlay itself was the block.
TEST_F(ProgressHUDTest, BlocksTheViewsInputWhileShown)
{
    QSignalSpy clicks(screen.button, &QPushButton::clicked);
    screen.field->setFocus();
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(screen.view, false);
    hud->setLabelText(QStringLiteral("Deleting alert..."));
    // The overlay takes the view's full rect, so every point of the view lies under it.
    EXPECT_EQ(hud->geometry(), screen.view->rect());

    QTest::mouseClick(screen.button, Qt::LeftButton);
    QTest::keyClicks(screen.field, QStringLiteral("abc"));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(screen.field->text().isEmpty());

    hud->hide(false);
    // A hide without fade can still finish later, so the test waits on isShowing before checking
    // that input reaches the widgets again.
    ASSERT_TRUE(spinUntil([&] { return !hud->isShowing(); }));
    QTest::mouseClick(screen.button, Qt::LeftButton);
    QTest::keyClicks(screen.field, QStringLiteral("abc"));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(screen.field->text(), QStringLiteral("abc"));
}

// hide(true, 1.0) asks for a faded hide after one second on the manual clock. At 0.9 s the overlay
// must still show and have told nobody. Past 1.0 s the hidden signal and the delegate each fire
// exactly once.
TEST_F(ProgressHUDTest, ADelayedHideTellsOnceAfterTheDelay)
{
    HudWatcher watcher;
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(screen.view, true);
    hud->setDelegate(&watcher);
    QSignalSpy hidden(hud, &ProgressHUD::hidden);
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setCustomView(Image::named(QStringLiteral("check.png")));
    ASSERT_TRUE(hud->customView());
    EXPECT_EQ(hud->customView()->size(), QSize(37, 37));
    hud->setLabelText(QStringLiteral("Added alert..."));
    hud->hide(true, 1.0);

    // Only 0.9 of the 1.0 s delay has passed. The real-time wait lets queued work run, so a hide
    // that fired early would show up here.
    clock->advance(0.9);
    QTest::qWait(400);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hidden.count(), 0);
    // Still blocking while it waits.
    QTest::mouseClick(screen.button, Qt::LeftButton);

    // 0.9 + 0.2 = 1.1 s crosses the delay. The result is awaited by spinning the event loop rather
    // than checked at once.
    clock->advance(0.2);
    ASSERT_TRUE(spinUntil([&] { return hidden.count() > 0; }));
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(watcher.calls, 1);
    // Hiding a hidden overlay tells nobody again (a hide without fade would have finished
    // within the wait below).
    hud->hide(false);
    // This is a delayed hide on an overlay that is already hidden. Advancing 1.0 s covers its 0.1
    // s delay, so any second notice would arrive before the checks below.
    hud->hide(false, 0.1);
    clock->advance(1.0);
    QTest::qWait(50);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(watcher.calls, 1);
}

// A show while a delayed hide is pending must cancel it. After 2.0 s, twice the delay, the overlay
// still shows and no hidden signal has been sent.
TEST_F(ProgressHUDTest, ShowingAgainBeforeTheDelayCancelsTheHide)
{
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(screen.view, false);
    QSignalSpy hidden(hud, &ProgressHUD::hidden);
    hud->hide(false, 1.0);
    hud->show(false);
    clock->advance(2.0);
    QTest::qWait(20);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hidden.count(), 0);
}

// The first half frees the delegate while a hide waits, and the hide must still complete. The
// second half deletes the view while a faded hide is pending, and the later clock advance must not
// reach the deleted overlay. That half passes simply by not crashing.
TEST_F(ProgressHUDTest, NeverCallsBackIntoAClosedScreen)
{
    auto watcher = std::make_unique<HudWatcher>();
    // A QPointer turns null when the overlay is deleted, so the checks can tell deletion apart
    // from mere hiding.
    QPointer<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(screen.view, false);
    hud->setDelegate(watcher.get());
    hud->hide(false, 1.0);
    // The screen goes while the hide waits: its delegate first, then its view.
    watcher.reset();
    clock->advance(1.5);
    QTest::qWait(20);
    EXPECT_FALSE(hud->isShowing());

    QPointer<ProgressHUD> second = ProgressHUD::showHUDAddedTo(screen.view, false);
    second->hide(true, 0.5);
    // Deleting the view deletes its overlay as well, which the null guard below confirms. The
    // pointer is cleared so nothing later uses the freed widget.
    delete screen.view;
    screen.view = nullptr;
    EXPECT_TRUE(second.isNull());
    // Advancing past the 0.5 s delay is the point here: the pending hide must not fire into the
    // deleted overlay.
    clock->advance(1.0);
    QTest::qWait(20);
}

// With removeFromSuperViewOnHide set, a finished hide deletes the overlay, so the guarded pointer
// goes null.
TEST_F(ProgressHUDTest, RemoveFromSuperViewOnHideDeletesIt)
{
    QPointer<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(screen.view, false);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(false);
    ASSERT_TRUE(spinUntil([&] { return hud.isNull(); }));
}

namespace {

// Records every clicked index in order, so a test can check both which button answered and that
// only one did.
struct SheetWatcher : QObject, ActionSheetDelegate
{
    void clickedButtonAtIndex(ActionSheet *, int index) override { indexes << index; }
    QList<int> indexes;
};

// The arguments are title (empty here), delegate, cancel title, destructive title and the other
// titles, as the index checks below bear out.
ActionSheet *chartOptions(SheetWatcher *watcher)
{
    return new ActionSheet(QString(), watcher, QStringLiteral("Cancel"), QStringLiteral("Clear cache"),
                           {QStringLiteral("Deselect all charts")});
}

} // namespace

// Buttons are numbered destructive first, then the others, then cancel last. With one of each,
// that gives indexes 0, 1 and 2 out of a count of 3.
TEST(ActionSheetTest, ButtonIndexesRunDestructiveOthersCancel)
{
    SheetWatcher watcher;
    ActionSheet *sheet = chartOptions(&watcher);
    EXPECT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), QStringLiteral("Deselect all charts"));

    Screen screen;
    // The sheet goes away by itself after dismissing, so a QPointer is used to wait for that. The
    // spy is made before the show so it catches the single dismissal.
    QPointer<ActionSheet> guard(sheet);
    QSignalSpy gone(sheet, &ActionSheet::didDismissWithButtonIndex);
    // QRect::bottom() is top + height - 1, so a sheet flush with the bottom edge of the 600-high
    // window has bottom() 599, the value awaited below.
    sheet->showInView(screen.view);
    // It rises to the bottom edge of the window.
    ASSERT_TRUE(spinUntil([&] { return sheet->sheetRect().bottom() == screen.window.height() - 1; }));
    // The delegate hears index 1 at once. The dismissal signal later carries the same index.
    QTest::mouseClick(sheet->buttonAtIndex(1), Qt::LeftButton);
    EXPECT_EQ(watcher.indexes, (QList<int>{1}));
    ASSERT_TRUE(spinUntil([&] { return guard.isNull(); }));
    ASSERT_EQ(gone.count(), 1);
    EXPECT_EQ(gone.at(0).at(0).toInt(), 1);
}

// Escape and a press at (200, 20) of the sheet widget, far from the buttons at the bottom, must
// both report the cancel index 2 and then delete the sheet.
TEST(ActionSheetTest, EscapeAndThePressOutsideCancel)
{
    // Each pass builds its own watcher, screen and sheet, so nothing carries over between the two
    // gestures.
    for (const bool byKey : {true, false}) {
        SheetWatcher watcher;
        Screen screen;
        QPointer<ActionSheet> sheet = chartOptions(&watcher);
        sheet->setActionSheetStyle(ActionSheetStyle::BlackTranslucent);
        sheet->showInView(screen.view);
        if (byKey)
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(200, 20));
        // The streamed text names the pass that failed.
        EXPECT_EQ(watcher.indexes, (QList<int>{2})) << (byKey ? "Escape" : "press outside");
        ASSERT_TRUE(spinUntil([&] { return sheet.isNull(); }));
    }
}

// With no cancel or destructive title, the cancel index is -1 and the other buttons start at 0. An
// outside press then has no index to report, so the delegate hears nothing and the sheet stays
// shown.
TEST(ActionSheetTest, WithoutACancelButtonAPressOutsideDoesNothing)
{
    SheetWatcher watcher;
    Screen screen;
    QPointer<ActionSheet> sheet =
        new ActionSheet(QStringLiteral("Share"), &watcher, QString(), QString(), {QStringLiteral("Twitter")});
    EXPECT_EQ(sheet->cancelButtonIndex(), -1);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 0);
    sheet->showInView(screen.view);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_TRUE(watcher.indexes.isEmpty());
    EXPECT_TRUE(sheet->isShown());
}

using InformationPanelTest = ClockedScreen;

// The panel is shown with a 2.0 s delay. It starts above the view at a negative y and slides down
// to y 0. It is still registered at 1.9 s. Once 2.1 s have passed, panelInView drops it at once,
// and the widget itself is deleted later.
TEST_F(InformationPanelTest, DropsDownStaysAndRisesAway)
{
    QPointer<InformationPanel> panel = InformationPanel::showPanelInView(
        screen.view, InformationPanelType::Information, QStringLiteral("Home Location Set"),
        QStringLiteral("When you next start the app it will zoom to this location. \n Home"), 2.0);
    ASSERT_TRUE(panel);
    EXPECT_EQ(InformationPanel::panelInView(screen.view), panel);
    // These checks compare the enum's underlying value: Information is expected to be 0, and Error
    // 2 in the next test.
    EXPECT_EQ(int(panel->type()), 0);
    EXPECT_EQ(panel->title(), QStringLiteral("Home Location Set"));
    EXPECT_EQ(panel->width(), screen.view->width());
    // Two lines of subtitle make it taller than one.
    EXPECT_GT(panel->height(), 50);
    EXPECT_LT(panel->y(), 0);
    ASSERT_TRUE(spinUntil([&] { return panel->y() == 0; }));

    clock->advance(1.9);
    QTest::qWait(20);
    EXPECT_EQ(InformationPanel::panelInView(screen.view), panel);
    clock->advance(0.2);
    EXPECT_EQ(InformationPanel::panelInView(screen.view), nullptr);
    ASSERT_TRUE(spinUntil([&] { return panel.isNull(); }));
}

// A second panel in the same view removes the first, even though the first's delay is pending, and
// becomes what panelInView returns. The trailing 44 is the y the panel settles at. A delay of 0
// keeps it up until a click, even after 60 s on the clock.
TEST_F(InformationPanelTest, ANewPanelReplacesTheOneShownAndAClickSendsItAway)
{
    QPointer<InformationPanel> first = InformationPanel::showPanelInView(
        screen.view, InformationPanelType::Notice, QStringLiteral("Alert!"),
        QStringLiteral("This aircraft is no longer visible."), 2.0, 44);
    QPointer<InformationPanel> second = InformationPanel::showPanelInView(
        screen.view, InformationPanelType::Error, QStringLiteral("Failed"), QString(), 0, 44);
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }));
    EXPECT_EQ(InformationPanel::panelInView(screen.view), second);
    EXPECT_EQ(int(second->type()), 2);
    ASSERT_TRUE(spinUntil([&] { return second->y() == 44; }));
    // Without a delay it stays until clicked.
    clock->advance(60);
    EXPECT_TRUE(second);
    // A click at (100, 10), inside the panel, sends it away.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(100, 10));
    ASSERT_TRUE(spinUntil([&] { return second.isNull(); }));
}
