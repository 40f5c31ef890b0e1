// Deleting, editing mode, reordering and batch updates, driven as the user and the screens
// drive them.
#include "tests/support/TestSupport.h"
#include "tests/ui_tables/TableTestSupport.h"

#include "platform/ui/CheckmarkTableViewCell.h"
#include "platform/ui/ViewSupport.h"
#include "tests/support/ExpectWarning.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using uitables::NoAnimations;
using uitables::RowSource;
using uitables::ShownTable;

namespace {

// The visible "Delete" button of a cell's pending deletion.
QWidget *deleteButton(TableViewCell *cell)
{
    // Finds the button by shape, not by name: a visible direct child other than the content view,
    // wider than 40 and exactly 30 high. It returns null if no child matches, which the callers
    // assert against.
    for (QWidget *child : cell->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child != cell->contentView() && child->width() > 40 && child->height() == 30)
            return child;
    return nullptr;
}

// gestureText indexes names by these enumerators' values, so its array must keep this order.
enum class DeleteGesture { DeleteKey, ContextMenu, SwipeThenButton, EditingControlThenButton };

// Each case drives its gesture on the row at x 200 and stops once the deletion should be
// committed, so callers check the source's commits afterwards. An ASSERT failing in here returns
// only from this helper, not from the calling test.
void performDelete(ShownTable &shown, const IndexPath &row, DeleteGesture gesture)
{
    QWidget *viewport = shown.table->viewport();
    const QPoint at = shown.pointOnRow(row, 200);
    switch (gesture) {
    case DeleteGesture::DeleteKey:
        // The click selects the row first, so the Delete key has a row to act on.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::keyClick(shown.table, Qt::Key_Delete);
        break;
    case DeleteGesture::ContextMenu: {
        // sendEvent delivers the event synchronously, so the menu it opens is the active popup as
        // soon as the call returns. It must offer exactly one action, Delete.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Delete"));
        menu->actions().first()->trigger();
        // Triggering an action does not close the menu. It is closed by hand so no popup keeps
        // grabbing input.
        menu->close();
        break;
    }
    case DeleteGesture::SwipeThenButton: {
        // The drag moves 20 and then 80 points left with 2 points of downward drift. The table
        // reads this mostly horizontal move as a swipe, not a scroll, and the release leaves the
        // Delete button showing.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseMove(viewport, at - QPoint(20, 0));
        QTest::mouseMove(viewport, at - QPoint(80, 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at - QPoint(80, 2));
        TableViewCell *cell = shown.table->cellForRowAtIndexPath(row);
        ASSERT_TRUE(cell->isShowingDeleteConfirmation());
        QWidget *button = deleteButton(cell);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
    case DeleteGesture::EditingControlThenButton: {
        // Editing mode gives an editable cell a delete control. Its centre is mapped from cell to
        // viewport coordinates and clicked to show the confirmation, and then the Delete button
        // commits, as with the swipe.
        shown.table->setEditing(true);
        TableViewCell *cell = shown.table->cellForRowAtIndexPath(row);
        const QRect control = cell->deleteControlRect();
        ASSERT_FALSE(control.isEmpty());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell->mapTo(viewport, control.center()));
        ASSERT_TRUE(cell->isShowingDeleteConfirmation());
        QWidget *button = deleteButton(cell);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
    }
}

} // namespace

class TableDeleting : public testing::TestWithParam<DeleteGesture>
{
};

// There are two sections of 30 rows, and row 4 of section 0 is deleted. Section 0 then has 29
// rows, and row 4 shows what was row 5. Section 1 is untouched.
TEST_P(TableDeleting, EachGestureCommitsTheDeletionOfItsRow)
{
    // With animations off the deletion lands at once, so the row count and cell text can be
    // checked right after the gesture.
    NoAnimations still;
    auto source = RowSource::numbered(30, 2);
    source->editable = true;
    ShownTable shown(source.get());
    performDelete(shown, {0, 4}, GetParam());
    ASSERT_EQ(source->commits.size(), 1u);
    EXPECT_EQ(source->commits[0], (IndexPath{0, 4}));
    // The source removed the row and told the table: the rows below moved up.
    EXPECT_EQ(shown.table->numberOfRowsInSection(0), 29);
    EXPECT_EQ(shown.table->cellForRowAtIndexPath({0, 4})->textLabel()->text(), QStringLiteral("S0 R5"));
}

// Each gesture is repeated on rows that cannot be edited, checking where the deletion would begin:
// no menu, no confirmation after a swipe, no delete control in editing mode. Nothing is committed
// and all 30 rows remain.
TEST_P(TableDeleting, ARowThatCannotBeEditedOffersNoDeletion)
{
    NoAnimations still;
    auto source = RowSource::numbered(30);
    source->editable = false;
    ShownTable shown(source.get());
    const QPoint at = shown.pointOnRow({0, 4}, 200);
    switch (GetParam()) {
    case DeleteGesture::DeleteKey:
        QTest::mouseClick(shown.table->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClick(shown.table, Qt::Key_Delete);
        break;
    case DeleteGesture::ContextMenu: {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, shown.table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(shown.table->viewport(), &menuEvent);
        EXPECT_FALSE(QApplication::activePopupWidget());
        break;
    }
    case DeleteGesture::SwipeThenButton:
        QTest::mousePress(shown.table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(shown.table->viewport(), at - QPoint(80, 0));
        QTest::mouseRelease(shown.table->viewport(), Qt::LeftButton, {}, at - QPoint(80, 0));
        EXPECT_FALSE(shown.table->cellForRowAtIndexPath({0, 4})->isShowingDeleteConfirmation());
        break;
    case DeleteGesture::EditingControlThenButton:
        shown.table->setEditing(true);
        EXPECT_TRUE(shown.table->cellForRowAtIndexPath({0, 4})->deleteControlRect().isEmpty());
        break;
    }
    EXPECT_TRUE(source->commits.empty());
    EXPECT_EQ(shown.table->numberOfRowsInSection(0), 30);
}

// Indexes by enumerator value. The names also become test-name suffixes, which gtest requires to
// be made of letters, digits and underscores.
const char *gestureText(DeleteGesture gesture)
{
    const char *names[] = {"DeleteKey", "ContextMenu", "Swipe", "EditingControl"};
    return names[int(gesture)];
}

namespace {
// Lets gtest print a parameter by its name. Argument-dependent lookup finds it because it sits in
// the same unnamed namespace as DeleteGesture.
void PrintTo(DeleteGesture gesture, std::ostream *os)
{
    *os << gestureText(gesture);
}
} // namespace

// Names each instance after its gesture, for example
// Gestures/TableDeleting.EachGestureCommitsTheDeletionOfItsRow/Swipe.
std::string gestureName(const testing::TestParamInfo<DeleteGesture> &info)
{
    return gestureText(info.param);
}

// Every gesture runs through both TableDeleting tests.
INSTANTIATE_TEST_SUITE_P(Gestures, TableDeleting,
                         testing::Values(DeleteGesture::DeleteKey, DeleteGesture::ContextMenu,
                                         DeleteGesture::SwipeThenButton, DeleteGesture::EditingControlThenButton),
                         gestureName);

// A swipe on row 2 leaves its confirmation pending. A click on row 6 must give it up without
// selecting row 6 or committing anything.
TEST(TableEditing, APressElsewhereGivesUpAPendingDeletion)
{
    NoAnimations still;
    auto source = RowSource::numbered(30);
    source->editable = true;
    ShownTable shown(source.get());
    const QPoint at = shown.pointOnRow({0, 2}, 200);
    QTest::mousePress(shown.table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(shown.table->viewport(), at - QPoint(80, 0));
    QTest::mouseRelease(shown.table->viewport(), Qt::LeftButton, {}, at - QPoint(80, 0));
    ASSERT_TRUE(shown.table->cellForRowAtIndexPath({0, 2})->isShowingDeleteConfirmation());
    // The press that gives it up selects nothing either.
    QTest::mouseClick(shown.table->viewport(), Qt::LeftButton, {}, shown.pointOnRow({0, 6}));
    EXPECT_FALSE(shown.table->cellForRowAtIndexPath({0, 2})->isShowingDeleteConfirmation());
    EXPECT_TRUE(source->selected.empty());
    EXPECT_TRUE(source->commits.empty());
}

namespace {

// Drags the reorder handle of `row` so that the dragged row's middle ends at content y `toY`.
void dragRow(ShownTable &shown, const IndexPath &row, qreal toY)
{
    QWidget *viewport = shown.table->viewport();
    TableViewCell *cell = shown.table->cellForRowAtIndexPath(row);
    ASSERT_TRUE(cell);
    const QRect handle = cell->reorderControlRect();
    ASSERT_FALSE(handle.isEmpty());
    const QPoint start = cell->mapTo(viewport, handle.center());
    // toY is in content coordinates, and subtracting the scroll offset turns it into a viewport y.
    // With no scrolling, toY 205 is viewport y 205.
    const QPoint end(start.x(), int(toY - shown.table->contentOffset().y()));
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Six intermediate moves let the table follow the drag and ask the delegate for targets along
    // the way, instead of seeing one jump.
    const int steps = 6;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(viewport, start + (end - start) * i / steps);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
}

// Eight movable rows in editing mode; the delegate answers drags with `target` when given.
struct MovableRows
{
    // The source is made in the initialiser list, before the table that is given a pointer to it.
    // An empty target function leaves the source answering each drag with the table's own
    // proposal.
    explicit MovableRows(std::function<IndexPath(const IndexPath &, const IndexPath &)> target = {})
        : source(RowSource::numbered(8))
    {
        source->movable = true;
        source->moveTarget = std::move(target);
        shown = std::make_unique<ShownTable>(source.get());
        shown->table->setEditing(true);
    }
    // Declared before shown, so the table is destroyed before the source it reads from.
    std::unique_ptr<RowSource> source;
    std::unique_ptr<ShownTable> shown;
};

} // namespace

// Row 1 ends at index 4: the source records (0,1) to (0,4), rows 2 to 4 shift up by one, and the
// moved cell sits at 4 × 44 = 176.
TEST(TableReordering, ADraggedRowMovesToTheProposedPlace)
{
    MovableRows list;
    auto &source = list.source;
    ShownTable &shown = *list.shown;
    // Row 1 dragged down to the middle of row 4 (y 176..220): it takes row 4's place.
    dragRow(shown, {0, 1}, 205);
    ASSERT_EQ(source->moves.size(), 1u);
    EXPECT_EQ(source->moves[0].first, (IndexPath{0, 1}));
    EXPECT_EQ(source->moves[0].second, (IndexPath{0, 4}));
    EXPECT_EQ(shown.visibleTexts().mid(0, 6),
              (QStringList{"S0 R0", "S0 R2", "S0 R3", "S0 R4", "S0 R1", "S0 R5"}));
    EXPECT_EQ(shown.table->cellForRowAtIndexPath({0, 4})->y(), 4 * 44);
}

TEST(TableReordering, TheDelegatesVetoKeepsTheRowInItsPlace)
{
    // Rows with an even number may move; the others snap back (the target is their own place).
    MovableRows list([](const IndexPath &from, const IndexPath &proposed) {
        return from.row % 2 == 0 ? proposed : from;
    });
    auto &source = list.source;
    ShownTable &shown = *list.shown;

    // Row 1 is odd, so the target is its own place. Proposals are made, but no move is committed
    // and the order is unchanged.
    dragRow(shown, {0, 1}, 205);
    EXPECT_FALSE(source->proposals.empty());
    EXPECT_TRUE(source->moves.empty());
    EXPECT_EQ(shown.visibleTexts().mid(0, 3), (QStringList{"S0 R0", "S0 R1", "S0 R2"}));
    EXPECT_EQ(shown.table->cellForRowAtIndexPath({0, 1})->y(), 44);

    // Row 2 is even, and y 10 lies in row 0 (0..44). It moves to the top and rows 0 and 1 shift
    // down.
    dragRow(shown, {0, 2}, 10);
    ASSERT_EQ(source->moves.size(), 1u);
    EXPECT_EQ(source->moves[0].second, (IndexPath{0, 0}));
    EXPECT_EQ(shown.visibleTexts().mid(0, 3), (QStringList{"S0 R2", "S0 R0", "S0 R1"}));
}

// The redirection caps the target row at 2. Dragging row 0 to y 300, inside row 6 (264..308),
// lands it at row 2, behind what were rows 1 and 2.
TEST(TableReordering, ADelegateRedirectionDecidesWhereTheRowLands)
{
    MovableRows list([](const IndexPath &, const IndexPath &proposed) {
        return IndexPath{proposed.section, std::min(proposed.row, 2)};
    });
    auto &source = list.source;
    ShownTable &shown = *list.shown;
    dragRow(shown, {0, 0}, 300);
    ASSERT_EQ(source->moves.size(), 1u);
    EXPECT_EQ(source->moves[0].second, (IndexPath{0, 2}));
    EXPECT_EQ(shown.visibleTexts().mid(0, 3), (QStringList{"S0 R1", "S0 R2", "S0 R0"}));
}

// Animations stay on here. Within one batch the source is changed in step with each call: row 2 is
// deleted and a row is inserted at the top.
TEST(TableUpdates, DeletedRowsFadeOutWhileTheOthersMoveUp)
{
    auto source = RowSource::numbered(20);
    ShownTable shown(source.get());
    TableViewCell *leaving = shown.table->cellForRowAtIndexPath({0, 2});
    TableViewCell *below = shown.table->cellForRowAtIndexPath({0, 3});

    shown.table->beginUpdates();
    source->rows[0].removeAt(2);
    shown.table->deleteRowsAtIndexPaths({{0, 2}}, TableViewRowAnimation::Fade);
    source->rows[0].insert(0, QStringLiteral("New"));
    shown.table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
    shown.table->endUpdates();

    // Right after the batch: the new row is there, transparent, and the row below the deleted
    // one has its new index path; the deleted row's cell is still shown and fades.
    TableViewCell *added = shown.table->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(added->textLabel()->text(), QStringLiteral("New"));
    EXPECT_EQ(alpha(added), 0.0);
    // The old row 3 keeps its cell and its index: it loses one for the deletion above it and gains
    // one for the insertion at the top.
    EXPECT_EQ(shown.table->cellForRowAtIndexPath({0, 3}), below);
    // The leaving cell no longer counts as visible, even while it is still painted fading.
    EXPECT_FALSE(shown.table->visibleCells().contains(leaving));
    ASSERT_TRUE(korvane::test::spinUntil([&] { return leaving->isVisible() && alpha(leaving) < 0.9; }));

    ASSERT_TRUE(korvane::test::spinUntil([&] { return !leaving->isVisible(); }));
    EXPECT_EQ(alpha(added), 1.0);
    // 3 × 44 = 132, the same y as before the batch, since one row left above it and one arrived.
    EXPECT_EQ(below->y(), 3 * 44);
    EXPECT_EQ(shown.visibleTexts().mid(0, 4), (QStringList{"New", "S0 R0", "S0 R1", "S0 R3"}));
}

// Reloading one row costs exactly one cell request, so only that row was asked for again.
TEST(TableUpdates, ReloadedRowsAskTheSourceAgain)
{
    NoAnimations still;
    auto source = RowSource::numbered(20);
    ShownTable shown(source.get());
    source->rows[0][1] = QStringLiteral("Changed");
    const int before = source->cellRequests;
    shown.table->reloadRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade);
    EXPECT_EQ(source->cellRequests, before + 1);
    EXPECT_EQ(shown.table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), QStringLiteral("Changed"));
}

// The source drops two rows but only one deletion is reported, so the table's counts disagree with
// the source. The test expects a warning and a full reload that leaves the source's 18 rows, with
// S0 R2 first.
TEST(TableUpdates, UpdatesThatDoNotMatchTheSourceReloadEverything)
{
    korvane::test::expectWarning(QStringLiteral("do not match the data source"));
    NoAnimations still;
    auto source = RowSource::numbered(20);
    ShownTable shown(source.get());
    // Two rows removed from the source, one reported.
    source->rows[0].removeAt(0);
    source->rows[0].removeAt(0);
    // Clears the log captured so far, so the check below sees only what this update writes.
    korvane::test::clearCapturedLog();
    shown.table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("do not match")));
    EXPECT_EQ(shown.table->numberOfRowsInSection(0), 18);
    EXPECT_EQ(shown.visibleTexts().first(), QStringLiteral("S0 R2"));
}

TEST(TableEditing, CheckBoxRowsStayTickableWhileReordering)
{
    // A chart list: every row ticked or not, always in editing mode so that the handles show.
    struct Charts : RowSource
    {
        using RowSource::RowSource;
        // These cells are reused under their own identifier, so checkbox cells never mix with
        // plain ones. The tick and the chevron are set on every request because a reused cell
        // keeps the state of its last row.
        TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override
        {
            auto *cell = static_cast<CheckmarkTableViewCell *>(
                table->dequeueReusableCellWithIdentifier(QStringLiteral("CheckboxCell")));
            if (!cell)
                cell = new CheckmarkTableViewCell(QStringLiteral("CheckboxCell"));
            cell->textLabel()->setText(rows[size_t(path.section)][path.row]);
            cell->setChecked(ticked.contains(path.row));
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
            return cell;
        }
        // Row 1 starts ticked.
        QList<int> ticked{1};
    };
    // The rows of a six-row numbered source are copied into the subclass through the inherited
    // constructor.
    Charts charts(RowSource::numbered(6)->rows);
    charts.movable = true;
    ShownTable shown(&charts);
    shown.table->setAllowsSelectionDuringEditing(true);
    shown.table->setEditing(true);

    auto *cell = static_cast<CheckmarkTableViewCell *>(shown.table->cellForRowAtIndexPath({0, 2}));
    EXPECT_FALSE(cell->isChecked());
    EXPECT_TRUE(static_cast<CheckmarkTableViewCell *>(shown.table->cellForRowAtIndexPath({0, 1}))->isChecked());
    EXPECT_FALSE(cell->reorderControlRect().isEmpty());
    // The box answers as the accessory button; a press on the text selects the row.
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->checkBoxRect().center());
    ASSERT_EQ(charts.accessoryTaps.size(), 1u);
    EXPECT_EQ(charts.accessoryTaps[0], (IndexPath{0, 2}));
    EXPECT_TRUE(charts.selected.empty());
    QTest::mouseClick(shown.table->viewport(), Qt::LeftButton, {}, shown.pointOnRow({0, 3}, 150));
    ASSERT_EQ(charts.selected.size(), 1u);
    EXPECT_EQ(charts.selected[0], (IndexPath{0, 3}));
    // Editing mode hides the accessory; leaving it brings the chevron back.
    const int shownChildren = int(cell->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size());
    shown.table->setEditing(false);
    EXPECT_TRUE(cell->reorderControlRect().isEmpty());
    // Counts the visible children in the cell's rightmost 40 points. After editing ends, exactly
    // one is expected there.
    int visibleRight = 0;
    for (QWidget *child : cell->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->x() > cell->width() - 40)
            ++visibleRight;
    EXPECT_EQ(visibleRight, 1);
    EXPECT_GE(shownChildren, 2);
}

// The finger moves from y 300 to 100, so the list scrolls by 200 points and the content offset
// becomes 200. The drag selects no row.
TEST(TableTouch, AFingerScrollsTheListAndASwipeOffersDeletion)
{
    NoAnimations still;
    auto source = RowSource::numbered(60);
    source->editable = true;
    ShownTable shown(source.get());
    // The test owns the touch device, and the unique_ptr frees it at the end.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice *finger = device.get();
    QWidget *viewport = shown.table->viewport();

    // Up by 200 points: the list follows the finger and nothing is selected.
    QTest::touchEvent(viewport, finger).press(0, QPoint(150, 300));
    QTest::touchEvent(viewport, finger).move(0, QPoint(150, 250));
    QTest::touchEvent(viewport, finger).move(0, QPoint(150, 100));
    QTest::touchEvent(viewport, finger).release(0, QPoint(150, 100));
    EXPECT_EQ(shown.table->contentOffset().y(), 200);
    EXPECT_TRUE(source->selected.empty());

    // A swipe to the left over a row shows its "Delete" button.
    const QPoint at = shown.pointOnRow({0, 8}, 250);
    QTest::touchEvent(viewport, finger).press(0, at);
    QTest::touchEvent(viewport, finger).move(0, at - QPoint(40, 0));
    QTest::touchEvent(viewport, finger).move(0, at - QPoint(120, 3));
    QTest::touchEvent(viewport, finger).release(0, at - QPoint(120, 3));
    EXPECT_TRUE(shown.table->cellForRowAtIndexPath({0, 8})->isShowingDeleteConfirmation());
    EXPECT_TRUE(source->commits.empty());
}
