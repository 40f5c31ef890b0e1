/*
 * Gives the table tests a scriptable data source and delegate, plus a shown table to drive.
 * RowSource answers the table from its rows and records each selection, deselection, commit, move,
 * proposal and accessory tap. Its optional height, willSelect and moveTarget functions change an
 * answer without subclassing. ShownTable puts a TableView over a source, passed as a raw pointer
 * and owned by the test, in its own shown window and offers helpers in viewport coordinates.
 * NoAnimations switches row animations off for its scope.
 */
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include <ostream>

namespace platform {
// Prints an IndexPath as [section,row], for example [0,4]. It sits in namespace platform, so
// argument-dependent lookup finds it for platform::IndexPath.
inline void PrintTo(const IndexPath &path, std::ostream *os) { *os << '[' << path.section << ',' << path.row << ']'; }
} // namespace platform

namespace uitables {

// A screen-like source of rows: sections of named rows, each cell titled with its row's name,
// with counters of what the table asked for and records of what it was told.
class RowSource : public QObject, public platform::TableViewDataSource, public platform::TableViewDelegate
{
public:
    using IndexPath = platform::IndexPath;

    explicit RowSource(std::vector<QStringList> sections = {}) : rows(std::move(sections)) {}

    // Each row is named "S<section> R<row>" and counted from 0, so numbered(3, 2) gives S0 R0 to
    // S0 R2 and S1 R0 to S1 R2. The tests' expected texts rely on this naming.
    static std::unique_ptr<RowSource> numbered(int count, int sections = 1)
    {
        std::vector<QStringList> data(static_cast<size_t>(sections));
        for (int s = 0; s < sections; ++s)
            for (int r = 0; r < count; ++r)
                data[size_t(s)] << QStringLiteral("S%1 R%2").arg(s).arg(r);
        return std::make_unique<RowSource>(std::move(data));
    }

    int numberOfSectionsInTableView(platform::TableView *) override { return int(rows.size()); }
    int numberOfRowsInSection(platform::TableView *, int section) override
    {
        return int(rows[size_t(section)].size());
    }
    // Counts every request and every new cell, so a test can tell a reused cell from a new one.
    // All cells share the identifier "Cell", so the table can hand back any cell it keeps for
    // reuse.
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const IndexPath &path) override
    {
        ++cellRequests;
        auto *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            cell = new platform::TableViewCell(platform::TableViewCellStyle::Subtitle, QStringLiteral("Cell"));
            ++cellsMade;
        }
        cell->textLabel()->setText(rows[size_t(path.section)][path.row]);
        return cell;
    }
    // Sections past the end of headers get an empty title, and footers work the same way.
    QString titleForHeaderInSection(platform::TableView *, int section) override
    {
        return section < headers.size() ? headers[section] : QString();
    }
    QString titleForFooterInSection(platform::TableView *, int section) override
    {
        return section < footers.size() ? footers[section] : QString();
    }
    bool canEditRowAtIndexPath(platform::TableView *, const IndexPath &) override { return editable; }
    // Every commit is recorded whatever its style, but only Delete changes the rows. The name is
    // removed before the table is told, so the counts agree when the table checks them.
    void commitEditingStyle(platform::TableView *table, platform::TableViewCellEditingStyle style,
                            const IndexPath &path) override
    {
        commits.push_back(path);
        if (style != platform::TableViewCellEditingStyle::Delete)
            return;
        rows[size_t(path.section)].removeAt(path.row);
        table->deleteRowsAtIndexPaths({path}, platform::TableViewRowAnimation::Fade);
    }
    bool canMoveRowAtIndexPath(platform::TableView *, const IndexPath &) override { return movable; }
    // The name is taken out before it is inserted, so the target index counts rows after the
    // removal. Moving row 1 to 4 in R0..R7 gives R0 R2 R3 R4 R1.
    void moveRowAtIndexPath(platform::TableView *, const IndexPath &from, const IndexPath &to) override
    {
        moves.push_back({from, to});
        const QString name = rows[size_t(from.section)].takeAt(from.row);
        rows[size_t(to.section)].insert(to.row, name);
    }

    // Without a height function every row returns kAutomaticHeight.
    qreal heightForRowAtIndexPath(platform::TableView *, const IndexPath &path) override
    {
        return height ? height(path) : kAutomaticHeight;
    }
    // Without willSelect every row is selected as proposed. A function can redirect the selection
    // or return an empty optional.
    std::optional<IndexPath> willSelectRowAtIndexPath(platform::TableView *, const IndexPath &path) override
    {
        return willSelect ? willSelect(path) : std::optional<IndexPath>(path);
    }
    void didSelectRowAtIndexPath(platform::TableView *, const IndexPath &path) override { selected.push_back(path); }
    void didDeselectRowAtIndexPath(platform::TableView *, const IndexPath &path) override
    {
        deselected.push_back(path);
    }
    // Every proposal is recorded, including those moveTarget turns down, so a test can see that
    // the table asked.
    IndexPath targetIndexPathForMoveFromRowAtIndexPath(platform::TableView *, const IndexPath &source,
                                                       const IndexPath &proposed) override
    {
        proposals.push_back(proposed);
        return moveTarget ? moveTarget(source, proposed) : proposed;
    }
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView *, const IndexPath &path) override
    {
        accessoryTaps.push_back(path);
    }

    std::vector<QStringList> rows;
    QStringList headers;
    QStringList footers;
    bool editable = false;
    bool movable = false;
    std::function<qreal(const IndexPath &)> height;
    std::function<std::optional<IndexPath>(const IndexPath &)> willSelect;
    std::function<IndexPath(const IndexPath &, const IndexPath &)> moveTarget;

    // cellRequests counts every call to cellForRowAtIndexPath, and cellsMade only those that built
    // a new cell.
    int cellRequests = 0;
    int cellsMade = 0;
    std::vector<IndexPath> selected, deselected, commits, proposals, accessoryTaps;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
};

// A shown table over a source, in a window of its own.
struct ShownTable
{
    // With 44-point rows, as the tests assume, the default 320 by 440 size fits ten rows.
    explicit ShownTable(RowSource *source, platform::TableViewStyle style = platform::TableViewStyle::Plain,
                        QSize size = QSize(320, 440))
    {
        window.resize(size);
        table = new platform::TableView(style, &window);
        table->setGeometry(QRect(QPoint(0, 0), size));
        table->setDataSource(source);
        // The same object serves as both data source and delegate.
        table->setDelegate(source);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // The texts of the cells in view, in table order.
    QStringList visibleTexts() const
    {
        QStringList texts;
        for (auto *cell : table->visibleCells())
            texts << cell->textLabel()->text();
        return texts;
    }

    // A point in the viewport at the middle of a row (scrolled into view first).
    QPoint pointOnRow(const platform::IndexPath &path, int x = 100)
    {
        // Scrolls only as far as needed and without animation, so the point is valid at once. The
        // y is the row's middle in content coordinates minus the scroll offset.
        table->scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::None, false);
        const QRectF rect = table->rectForRowAtIndexPath(path);
        return QPoint(x, int(rect.center().y() - table->contentOffset().y()));
    }

    // Every row cell the viewport holds, shown or kept for reuse.
    int cellWidgets() const
    {
        // Counts direct TableViewCell children of the viewport, including cells that are not on
        // screen.
        return int(table->viewport()->findChildren<platform::TableViewCell *>(Qt::FindDirectChildrenOnly).size());
    }

    QWidget window;
    platform::TableView *table = nullptr;
};

// Row animations off for the life of the scope, so updates land at once.
struct NoAnimations
{
    NoAnimations() { platform::TableView::setAnimationsEnabled(false); }
    // The switch is global, and the destructor always turns animations back on rather than
    // restoring an earlier setting.
    ~NoAnimations() { platform::TableView::setAnimationsEnabled(true); }
};

} // namespace uitables
