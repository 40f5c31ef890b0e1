// The table's layout, reuse, selection and drawing, seen through what it shows and asks.
#include "tests/ui_tables/TableTestSupport.h"

#include "platform/ui/ImageView.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using uitables::RowSource;
using uitables::ShownTable;

// The source makes cells on request and counts them. With fifteen thousand rows, cell and widget
// counts of ten show that only rows inside the view are built. The content height still spans
// every row: 15000 × 44 = 660000 points.
TEST(TableViewLayout, OnlyTheRowsInViewBecomeWidgets)
{
    auto source = RowSource::numbered(15000);
    ShownTable shown(source.get());

    // 440 points of 44-point rows: ten rows.
    EXPECT_EQ(shown.table->numberOfRowsInSection(0), 15000);
    EXPECT_EQ(shown.table->indexPathsForVisibleRows().size(), 10);
    EXPECT_EQ(source->cellsMade, 10);
    EXPECT_EQ(shown.cellWidgets(), 10);
    EXPECT_EQ(shown.visibleTexts().first(), QStringLiteral("S0 R0"));
    EXPECT_EQ(shown.visibleTexts().last(), QStringLiteral("S0 R9"));
    EXPECT_EQ(shown.table->contentSize().height(), 15000 * 44.0);
}

TEST(TableViewLayout, ScrollingReusesCellsAndShowsTheRightRows)
{
    auto source = RowSource::numbered(15000);
    ShownTable shown(source.get());

    // Scroll down the whole list in uneven steps; no more cells are ever made than fit in view.
    for (int y = 0; y < 15000 * 44; y += 997) {
        shown.table->setContentOffset(QPointF(0, y));
        // Offsets step by 997, which is no multiple of 44, so most land part-way into a row. The
        // first row shown is the one the offset falls in: y = 1994 gives 1994 / 44 = 45, since row
        // 45 spans 1980 to 2024.
        const int first = y / 44;
        ASSERT_EQ(shown.visibleTexts().first(), QStringLiteral("S0 R%1").arg(first)) << "at " << y;
    }
    // A view cut part-way through rows can show eleven of them, part of one at the top and part of
    // one at the bottom, so eleven is the most cells the table should ever make.
    EXPECT_LE(source->cellsMade, 11);
    EXPECT_LE(shown.cellWidgets(), 11);
    // Each of the roughly 662 offsets (660000 / 997) brings new rows into view. Requests therefore
    // far outnumber the at most eleven cells made, so cells are handed back and filled again.
    EXPECT_GT(source->cellRequests, 600);

    // The end of the list: the last row sits at the bottom edge.
    shown.table->setContentOffset(QPointF(0, 1e9));
    // An offset past the end is clamped to the content height minus the view height: 660000 − 440
    // = 659560.
    EXPECT_EQ(shown.table->contentOffset().y(), 15000 * 44.0 - 440);
    EXPECT_EQ(shown.visibleTexts().last(), QStringLiteral("S0 R14999"));
}

TEST(TableViewLayout, ReusedCellsAreReset)
{
    auto source = RowSource::numbered(100);
    ShownTable shown(source.get());
    // The row is selected without animation and without scrolling, and the check on its cell shows
    // the selection reaches a cell already in view.
    shown.table->selectRowAtIndexPath({0, 1}, false, TableViewScrollPosition::None);
    TableViewCell *cell = shown.table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isSelected());

    // Row 1 scrolls out; its cell comes back for another row without the selection.
    shown.table->setContentOffset(QPointF(0, 44 * 20));
    // Moving 880 points (twenty rows) brings rows 20 to 29 into view. Comparing pointers finds row
    // 1's old cell among them, and no cell may carry that selection, since it belongs to the row,
    // not to the cell object.
    bool reused = false;
    for (TableViewCell *shownCell : shown.table->visibleCells()) {
        reused |= shownCell == cell;
        EXPECT_FALSE(shownCell->isSelected());
    }
    EXPECT_TRUE(reused);
    // Back in view, row 1 shows selected again.
    shown.table->setContentOffset(QPointF(0, 0));
    // The selection is applied again when row 1 gets a cell, whichever cell object that turns out
    // to be.
    EXPECT_TRUE(shown.table->cellForRowAtIndexPath({0, 1})->isSelected());
}

// One case of the parameterized test: a y offset in content coordinates and the row expected
// there, or none for a header or a point past the last row. The name also serves as the test's
// parameter name.
struct HeightCase
{
    const char *name;
    qreal contentY;
    std::optional<IndexPath> row;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
void PrintTo(const HeightCase &c, std::ostream *os)
{
    *os << c.name;
}

class TableViewHeights : public testing::TestWithParam<HeightCase>
{
};

// Rows of 30 + 10 * (row % 4) points in three sections of 50, with 23-point plain headers on
// sections 0 and 2 and none on section 1.
TEST_P(TableViewHeights, PointsFindTheirRowsFromMeasuredHeights)
{
    auto source = RowSource::numbered(50, 3);
    source->headers = {QStringLiteral("First"), QString(), QStringLiteral("Third")};
    source->height = [](const IndexPath &p) { return 30.0 + 10 * (p.row % 4); };
    ShownTable shown(source.get());
    const HeightCase &c = GetParam();
    // Row 0 starts under the 23-point header at y = 23 and is 30 tall, so 52.9 still hits it and
    // 53 is row 1. Rows 0 to 2 take 30 + 40 + 50 = 120, so row 3 starts at 143. Section 1 has no
    // header, so its row 0 begins right where section 0 ends, and section 2's header begins 2230
    // later. There, rows 0 to 4 take 180 + 30, so 23 + 4460 + 23 + 211 lands in row 5.
    const auto row = shown.table->indexPathForRowAtPoint(QPointF(100, c.contentY));
    // Presence is compared first, so the dereference below runs only when both sides hold a row.
    ASSERT_EQ(row.has_value(), c.row.has_value());
    if (row) {
        EXPECT_EQ(*row, *c.row);
    }
}

// One cycle of four rows is 30 + 40 + 50 + 60 = 180 points; a section of 50 rows is 12 cycles
// plus rows 48 and 49 (30 + 40): 2230 points.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableViewHeights,
    testing::Values(HeightCase{"inFirstHeader", 10, std::nullopt}, HeightCase{"firstRowTop", 23, IndexPath{0, 0}},
                    HeightCase{"firstRowLastPoint", 52.9, IndexPath{0, 0}},
                    HeightCase{"secondRowStart", 53, IndexPath{0, 1}},
                    HeightCase{"fourthRow", 23 + 120 + 1, IndexPath{0, 3}},
                    HeightCase{"row49", 23 + 2230 - 1, IndexPath{0, 49}},
                    HeightCase{"sectionWithoutHeader", 23 + 2230, IndexPath{1, 0}},
                    HeightCase{"thirdHeader", 23 + 2230 + 2230 + 5, std::nullopt},
                    HeightCase{"thirdSectionRow5", 23 + 2230 + 2230 + 23 + 180 + 30 + 1, IndexPath{2, 5}},
                    HeightCase{"pastTheEnd", 1e6, std::nullopt}),
    [](const testing::TestParamInfo<HeightCase> &info) { return std::string(info.param.name); });

TEST(TableViewLayout, PlainHeadersStayPinnedWhileTheirSectionScrolls)
{
    auto source = RowSource::numbered(20, 2);
    source->headers = {QStringLiteral("Arrivals"), QStringLiteral("Departures")};
    ShownTable shown(source.get());

    // A header is any visible direct child of the viewport that is neither a cell nor a scroll bar
    // and sits at y = 0. At both offsets below, no header's unpinned place is y = 0, so a match
    // means a pinned header.
    auto headerAtTop = [&] {
        for (QWidget *child : shown.table->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<TableViewCell *>(child) && !qobject_cast<QScrollBar *>(child) && child->isVisible()
                && child->y() == 0)
                return true;
        return false;
    };
    // Halfway through section 0: its header is still at the top edge.
    shown.table->setContentOffset(QPointF(0, 300));
    EXPECT_TRUE(headerAtTop());
    // Into section 1 (it starts at 23 + 20 * 44 = 903): section 1's header is at the top.
    shown.table->setContentOffset(QPointF(0, 1000));
    EXPECT_TRUE(headerAtTop());
    // Section 0 ends at 903, above the offset of 1000, so the first visible row lies in section 1.
    EXPECT_EQ(shown.table->indexPathsForVisibleRows().first().section, 1);
}

TEST(TableViewLayout, ContentInsetLetsTheContentScrollPastItsEnds)
{
    auto source = RowSource::numbered(20);
    ShownTable shown(source.get());
    // Insets of 30 on top and 200 at the bottom widen the range the offset may take. It now runs
    // from −30 to the content height + 200 − the view height: 20 × 44 + 200 − 440 = 640.
    shown.table->setContentInset(EdgeInsets{30, 0, 200, 0});
    shown.table->setContentOffset(QPointF(0, -1000));
    EXPECT_EQ(shown.table->contentOffset().y(), -30);
    // At offset −30, row 0 is drawn 30 points down the viewport, below the top inset.
    EXPECT_EQ(shown.table->cellForRowAtIndexPath({0, 0})->y(), 30);
    shown.table->setContentOffset(QPointF(0, 1e6));
    EXPECT_EQ(shown.table->contentOffset().y(), 20 * 44 + 200 - 440);
}

TEST(TableViewSelection, AClickSelectsAndTellsTheDelegate)
{
    auto source = RowSource::numbered(30);
    ShownTable shown(source.get());
    // A click with no movement between press and release selects the row and reports it once
    // through the source.
    QTest::mouseClick(shown.table->viewport(), Qt::LeftButton, {}, shown.pointOnRow({0, 3}));
    ASSERT_EQ(source->selected.size(), 1u);
    EXPECT_EQ(source->selected[0], (IndexPath{0, 3}));
    EXPECT_EQ(shown.table->indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_TRUE(shown.table->cellForRowAtIndexPath({0, 3})->isSelected());

    // Another row takes the selection; the first is deselected and the delegate told.
    QTest::mouseClick(shown.table->viewport(), Qt::LeftButton, {}, shown.pointOnRow({0, 5}));
    // Moving the selection to row 5 reports the deselection of row 3 exactly once, so the table
    // keeps a single selected row.
    ASSERT_EQ(source->deselected.size(), 1u);
    EXPECT_EQ(source->deselected[0], (IndexPath{0, 3}));
    EXPECT_FALSE(shown.table->cellForRowAtIndexPath({0, 3})->isSelected());

    // Deselecting in code clears the selected row. Only that state is checked here, not any call
    // to the delegate.
    shown.table->deselectRowAtIndexPath({0, 5}, false);
    EXPECT_FALSE(shown.table->indexPathForSelectedRow());
    EXPECT_FALSE(shown.table->cellForRowAtIndexPath({0, 5})->isSelected());
}

TEST(TableViewSelection, TheDelegateMayRefuseOrRedirectASelection)
{
    auto source = RowSource::numbered(30);
    // willSelect is asked before each selection: nullopt refuses it, another path redirects it,
    // and the same path accepts it.
    source->willSelect = [](const IndexPath &p) -> std::optional<IndexPath> {
        if (p.row == 2)
            return std::nullopt;
        if (p.row == 4)
            return IndexPath{0, 6};
        return p;
    };
    ShownTable shown(source.get());
    QTest::mouseClick(shown.table->viewport(), Qt::LeftButton, {}, shown.pointOnRow({0, 2}));
    // A refused tap makes no selection and tells the delegate nothing.
    EXPECT_TRUE(source->selected.empty());
    EXPECT_FALSE(shown.table->indexPathForSelectedRow());

    QTest::mouseClick(shown.table->viewport(), Qt::LeftButton, {}, shown.pointOnRow({0, 4}));
    ASSERT_EQ(source->selected.size(), 1u);
    // The delegate hears of the redirected row, not the tapped one.
    EXPECT_EQ(source->selected[0], (IndexPath{0, 6}));
    EXPECT_TRUE(shown.table->cellForRowAtIndexPath({0, 6})->isSelected());
}

TEST(TableViewSelection, AMouseDragIsNoSelection)
{
    auto source = RowSource::numbered(30);
    ShownTable shown(source.get());
    const QPoint at = shown.pointOnRow({0, 3});
    // Pressing alone highlights the row. A 30-point move afterwards makes it a drag, which drops
    // the highlight and makes the release select nothing.
    QTest::mousePress(shown.table->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(shown.table->cellForRowAtIndexPath({0, 3})->isHighlighted());
    QTest::mouseMove(shown.table->viewport(), at + QPoint(0, 30));
    EXPECT_FALSE(shown.table->cellForRowAtIndexPath({0, 3})->isHighlighted());
    QTest::mouseRelease(shown.table->viewport(), Qt::LeftButton, {}, at + QPoint(0, 30));
    EXPECT_TRUE(source->selected.empty());
}

TEST(TableViewSelection, TheRoundAccessoryButtonTellsTheDelegate)
{
    struct Source : RowSource
    {
        using RowSource::RowSource;
        // Every cell the base source makes gets the detail-disclosure accessory, so row 4's cell
        // has one.
        TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override
        {
            TableViewCell *cell = RowSource::cellForRowAtIndexPath(table, path);
            cell->setAccessoryType(TableViewCellAccessoryType::DetailDisclosureButton);
            return cell;
        }
    };
    Source source(RowSource::numbered(10)->rows);
    ShownTable shown(&source);
    TableViewCell *cell = shown.table->cellForRowAtIndexPath({0, 4});
    QWidget *button = nullptr;
    // The button is taken to be the last visible direct child of the cell that lies in its right
    // half and is not the content view.
    for (QWidget *child : cell->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->x() > cell->width() / 2 && child != cell->contentView())
            button = child;
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(source.accessoryTaps.size(), 1u);
    EXPECT_EQ(source.accessoryTaps[0], (IndexPath{0, 4}));
    // Tapping the accessory reports row 4 to the delegate and does not select the row.
    EXPECT_TRUE(source.selected.empty());
}

TEST(TableViewDrawing, RenderToImageDrawsEveryRowNotOnlyThoseInView)
{
    auto source = RowSource::numbered(40);
    // A 200-point-tall view shows only rows 0 to 4, so row 35 has no cell when drawing starts.
    ShownTable shown(source.get(), TableViewStyle::Plain, QSize(320, 200));
    // Looks for a dark pixel (gray below 100) within the given band of image rows, between x = 10
    // and 119, where a row's title is drawn.
    auto hasText = [](const QImage &image, int top, int height) {
        for (int y = top; y < top + height; ++y)
            for (int x = 10; x < 120; ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    // At scale 1 the image has one pixel per point and covers the whole content: 40 × 44 = 1760
    // pixels tall and the view's 320 wide.
    const QImage image = shown.table->renderToImage(1);
    ASSERT_EQ(image.height(), 40 * 44);
    ASSERT_EQ(image.width(), 320);
    // Row 35 is far below the view, yet its title is drawn; the gap between title lines is not.
    EXPECT_TRUE(hasText(image, 35 * 44 + 8, 28));
    EXPECT_FALSE(hasText(image, 35 * 44 + 40, 3));
    // Drawing gave back the cells it made and left the view as it was.
    EXPECT_EQ(shown.table->contentOffset().y(), 0);
    EXPECT_EQ(shown.visibleTexts().first(), QStringLiteral("S0 R0"));
    // Seven leaves little room beyond the five rows in view, so cells made only for drawing must
    // have been given back.
    EXPECT_LE(shown.cellWidgets(), 7);
}

TEST(TableViewDrawing, GroupedRowsSitInsetOnTheClothBackground)
{
    auto source = RowSource::numbered(3, 2);
    source->headers = {QStringLiteral("Display"), QStringLiteral("Units")};
    ShownTable shown(source.get(), TableViewStyle::Grouped);
    TableViewCell *cell = shown.table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    // Grouped rows are inset 10 points on each side of the viewport.
    EXPECT_EQ(cell->x(), 10);
    EXPECT_EQ(cell->width(), shown.table->viewport()->width() - 20);
    const QImage image = shown.table->renderToImage(1);
    // Outside the group: the cloth (not white); inside a row: white.
    const int rowY = int(shown.table->rectForRowAtIndexPath({0, 1}).center().y());
    // x = 4 lies in the 10-point margin outside the group.
    EXPECT_NE(image.pixelColor(4, rowY), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(300, rowY), QColor(Qt::white));
}

TEST(TableViewLayout, TheWheelAndThePageKeysScroll)
{
    auto source = RowSource::numbered(200);
    ShownTable shown(source.get());
    QSignalSpy scrolled(shown.table, &TableView::didScroll);
    const QPoint at(100, 100);
    // An angle delta of −120 is one standard wheel notch toward the user, which scrolls the
    // content down.
    QWheelEvent wheel(at, shown.table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.table->viewport(), &wheel);
    const qreal afterWheel = shown.table->contentOffset().y();
    EXPECT_GT(afterWheel, 0);
    // Whatever distance the notch scrolls, the first row shown must follow from it as offset / 44.
    EXPECT_EQ(shown.visibleTexts().first(), QStringLiteral("S0 R%1").arg(int(afterWheel) / 44));
    QTest::keyClick(shown.table, Qt::Key_PageDown);
    // Page Down moves by exactly one view height, 440 points.
    EXPECT_EQ(shown.table->contentOffset().y(), afterWheel + 440);
    // didScroll fires at least once for the wheel and once for the key.
    EXPECT_GE(scrolled.count(), 2);
}

TEST(TableViewDrawing, ScrollingByMovingDrawnPixelsShowsWhatAFullRedrawShows)
{
    // Both styles are checked because grouped rows draw a background margin as well as the cells.
    for (const TableViewStyle style : {TableViewStyle::Plain, TableViewStyle::Grouped}) {
        auto source = RowSource::numbered(60, 3);
        source->headers = {QStringLiteral("Arrivals"), QStringLiteral("Departures"), QStringLiteral("Later")};
        ShownTable shown(source.get(), style);
        // Lets the first paint happen, so the later scrolls start from a drawn window.
        QCoreApplication::processEvents();
        // Steps of every size, each drawn by the event loop as a user's scroll would be.
        for (const int step : {3, 37, 120, -50, 400, -7}) {
            // The steps add up to 3 + 37 + 120 − 50 + 400 − 7 = 503 points down, moving both ways
            // and by sizes up to nearly a view height.
            shown.table->setContentOffset(shown.table->contentOffset() + QPointF(0, step));
            QCoreApplication::processEvents();
        }
        QScreen *screen = shown.window.screen();
        // grabWindow reads back what the screen holds after the step-by-step drawing, while grab()
        // paints the whole window afresh. Equal images mean the step-by-step drawing left nothing
        // stale.
        const QImage onScreen =
            screen->grabWindow(shown.window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage redrawn = shown.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(onScreen.size(), redrawn.size());
        EXPECT_EQ(onScreen, redrawn) << (style == TableViewStyle::Plain ? "plain" : "grouped");
    }
}
