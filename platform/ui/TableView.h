#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/ui/Image.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/UIGeometry.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>

#include <map>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace platform {

// Plain: full-width rows; section headers stay pinned at the top while their section scrolls.
// Grouped: each section's rows form a rounded group inset from the edges, on the "Cloth"
// background, with small-caps grey header titles.
enum class TableViewStyle { Plain, Grouped };

// How inserted, deleted and reloaded rows come and go in a batch of updates.
enum class TableViewRowAnimation { None, Fade, Right };

// Where scrollToRowAtIndexPath puts the row; None scrolls the least that shows it whole.
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

enum class TableViewSeparatorStyle { None, SingleLine };

// A scrolling list of rows in sections, fed by a data source and steered by a delegate.
//
// Layout: row heights are asked of the delegate for every row when the table (re)loads and kept
// as running sums, so finding the rows in view is a binary search. Only the rows in view are
// widgets: their cells come from the data source and go back to a reuse pool per reuse
// identifier when they scroll out. Section headers and footers are the delegate's views or
// built-in title views, made while in view.
//
// Input: a press highlights a row and a release on it selects it (the delegate may refuse or
// redirect). A row that the data source lets edit offers deletion by a swipe to the left (touch
// or mouse), the Delete key while it is selected, and a context menu "Delete"; in editing mode
// its delete control, and the reorder handle of a movable row, which drags the row within the
// places the delegate allows. Touch drags scroll.
//
// Updates: reloadData() asks for everything again; between beginUpdates() and endUpdates()
// inserted, deleted and reloaded rows are collected and applied in one step, animated by
// fading (or sliding to the right) while the other rows move to their new places. Deleted and
// reloaded rows are given as they were before the batch, inserted rows as they are after it.
//
// Coordinates of rows and content are content coordinates: y 0 is the top of the content
// (the table header view, then the sections), independent of the scroll position.
class TableView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr qreal kDefaultRowHeight = 44;

    explicit TableView(TableViewStyle style = TableViewStyle::Plain, QWidget *parent = nullptr);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }

    // Not owned. A data source or delegate that is a QObject is forgotten when it is destroyed;
    // any other must outlive the table or be cleared.
    TableViewDataSource *dataSource() const { return m_dataSource.get(); }
    void setDataSource(TableViewDataSource *dataSource);
    TableViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TableViewDelegate *delegate);

    // The height of rows whose delegate answers no height of its own.
    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);

    TableViewSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewSeparatorStyle style);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor &color);

    // The fill behind the rows: white for plain tables, the "Cloth" pattern for grouped ones.
    // A transparent colour shows what lies behind the table.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // A view filling the visible area behind the rows (it does not scroll); the table takes it
    // and deletes the one it replaces. Null removes it.
    QWidget *backgroundView() const { return m_backgroundView; }
    void setBackgroundView(QWidget *view);

    // Views above the first section and below the last, as wide as the table and as high as
    // they are. The table takes them and deletes the ones they replace.
    QWidget *tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(QWidget *view);
    QWidget *tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(QWidget *view);

    // Extra room around the content: the content can scroll that far past its ends.
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets &insets);

    // The content position at the top of the visible area (-contentInset().top at the start).
    QPointF contentOffset() const;
    void setContentOffset(const QPointF &offset, bool animated = false);
    // The size of everything the table holds, in points.
    QSizeF contentSize() const;

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }

    // Asks the data source and the delegate for everything again; the selection is cleared.
    void reloadData();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // A cell to reuse for that identifier, already reset (prepareForReuse), or null.
    TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);

    // The cell showing the row, or null when the row is not in view.
    TableViewCell *cellForRowAtIndexPath(const IndexPath &indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell *cell) const;
    // The row at a point in content coordinates.
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF &point);
    QRectF rectForRowAtIndexPath(const IndexPath &indexPath);
    // Rows and cells in view, in table order.
    QList<IndexPath> indexPathsForVisibleRows();
    QList<TableViewCell *> visibleCells();

    void scrollToRowAtIndexPath(const IndexPath &indexPath, TableViewScrollPosition position, bool animated);

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Selects a row without asking or telling the delegate.
    void selectRowAtIndexPath(const IndexPath &indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath &indexPath, bool animated);

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated = false);

    // A batch of row changes; batches nest, and the outermost endUpdates() applies them.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const QList<IndexPath> &indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const QList<IndexPath> &indexPaths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const QList<IndexPath> &indexPaths, TableViewRowAnimation animation);

    // Draws the whole content (every row, not only those in view, with the header and footer
    // views) into an image at the given scale (the screen's by default).
    QImage renderToImage(qreal scale = 0);

    // Whether row animations and animated scrolling run; off, every change is immediate (tests).
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

signals:
    // The content moved.
    void didScroll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Section
    {
        qreal top = 0; // content y of the header's top
        qreal headerHeight = 0;
        qreal footerHeight = 0;
        std::vector<qreal> rowEnds; // running sums of the row heights
        QString headerTitle;
        QString footerTitle;
        qreal rowsHeight() const { return rowEnds.empty() ? 0 : rowEnds.back(); }
        qreal rowsTop() const { return top + headerHeight; }
        qreal height() const { return headerHeight + rowsHeight() + footerHeight; }
        int rows() const { return int(rowEnds.size()); }
    };
    struct Ghost
    {
        QPointer<TableViewCell> cell;
        qreal y = 0;
        TableViewRowAnimation animation = TableViewRowAnimation::Fade;
    };
    struct PendingUpdates
    {
        QList<IndexPath> inserted, deleted, reloaded;
        TableViewRowAnimation animation = TableViewRowAnimation::None;
    };
    // A reorder drag in progress.
    struct RowMove
    {
        IndexPath source;
        IndexPath target;
        QPointer<TableViewCell> cell;
        qreal grabOffset = 0; // press y minus the cell's content top
        qreal y = 0;          // content y of the dragged cell's top
        qreal height = 0;
    };
    enum class Press { None, Row, Reorder, Swipe, Scroll, Cancelled };

    void ensureLoaded();
    void rebuildModel();
    void restackSections(int from);
    void keepSectionView(std::map<int, QPointer<QWidget>> &views, int section, QWidget *view);
    qreal sectionTitleHeight(int section, QWidget *view, bool footer) const;
    bool isValid(const IndexPath &indexPath) const;
    qreal contentHeight() const;
    qreal tableHeaderHeight() const;
    qreal maxOffset() const;
    void updateScrollRange();
    qreal rowTop(const IndexPath &indexPath) const;
    qreal rowHeightAt(const IndexPath &indexPath) const;
    std::optional<IndexPath> rowAtContentY(qreal y) const;
    QRect cellFrame(qreal contentY, qreal height) const;

    void layoutRows();
    void layoutSupplementary(qreal top, qreal bottom);
    TableViewCell *makeCell(const IndexPath &indexPath);
    void adopt(TableViewCell *cell);
    void configureLook(TableViewCell *cell, const IndexPath &indexPath);
    void recycle(TableViewCell *cell);
    void recycleAll();
    QWidget *makeHeaderView(int section, bool footer);
    void placeTableHeaderAndFooter();

    qreal moveShift(int section, int orderIndex, int removedIndex) const;
    IndexPath proposedMoveTarget(qreal top) const;
    void finishMove();
    void finishPendingAnimation();
    void applyUpdates(const PendingUpdates &updates);
    void addUpdates(QList<IndexPath> PendingUpdates::*kind, const QList<IndexPath> &indexPaths,
                    TableViewRowAnimation animation);
    void animationStep(qreal progress);

    void userSelect(const IndexPath &indexPath);
    bool canDelete(const IndexPath &indexPath);
    void commitDelete(const IndexPath &indexPath);
    void setConfirmingDelete(std::optional<IndexPath> indexPath);
    void paintBackground(QPainter &painter, const QRectF &area, qreal contentTop);
    void updateOpaqueness();
    void moveContentTo(qreal offset);

    TableViewStyle m_style;
    DelegatePointer<TableViewDataSource> m_dataSource;
    DelegatePointer<TableViewDelegate> m_delegate;
    qreal m_rowHeight = kDefaultRowHeight;
    TableViewSeparatorStyle m_separatorStyle = TableViewSeparatorStyle::SingleLine;
    QColor m_separatorColor;
    QColor m_backgroundColor;
    Image m_backgroundPattern;
    QPointer<QWidget> m_backgroundView;
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;
    EdgeInsets m_contentInset;
    bool m_allowsSelection = true;
    bool m_allowsSelectionDuringEditing = false;
    bool m_editing = false;

    bool m_loaded = false;
    std::vector<Section> m_sections;
    qreal m_offset = 0; // content y at the top of the viewport
    bool m_settingScrollBar = false;

    std::map<IndexPath, TableViewCell *> m_visible;
    std::map<int, QPointer<QWidget>> m_headers;
    std::map<int, QPointer<QWidget>> m_footers;
    QHash<QString, QList<TableViewCell *>> m_reusePool;
    QList<Ghost> m_ghosts;
    QList<QPointer<TableViewCell>> m_appearing;
    QHash<TableViewCell *, qreal> m_shiftFrom; // cell -> content y it moves from
    QVariantAnimation *m_updateAnimation = nullptr;
    qreal m_updateProgress = 1;
    QVariantAnimation *m_scrollAnimation = nullptr;
    class QScrollBar *m_indicator = nullptr;

    int m_updateDepth = 0;
    PendingUpdates m_pending;

    std::optional<IndexPath> m_selected;
    std::optional<IndexPath> m_confirming;
    std::optional<RowMove> m_move;

    Press m_press = Press::None;
    std::optional<IndexPath> m_pressRow;
    QPoint m_pressPos;
    qreal m_pressOffset = 0;
    bool m_pressFromTouch = false;
};

} // namespace platform
