#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

#include <optional>

class QWidget;

namespace platform {

class TableView;

// What a table asks and tells about its rows. Held by the table without ownership (see
// TableView::setDelegate). Every answer has a default.
class TableViewDelegate
{
public:
    // An answer that leaves a height to the table.
    static constexpr qreal kAutomaticHeight = -1;

    virtual ~TableViewDelegate() = default;

    // Heights in points. Rows default to the table's rowHeight(); headers and footers to the
    // height of their view or title (see TableView).
    virtual qreal heightForRowAtIndexPath(TableView *, const IndexPath &) { return kAutomaticHeight; }
    virtual qreal heightForHeaderInSection(TableView *, int) { return kAutomaticHeight; }
    virtual qreal heightForFooterInSection(TableView *, int) { return kAutomaticHeight; }
    // A view for a section header or footer instead of the built-in title; the table takes it
    // and deletes it when the section scrolls away or the table reloads, asking again when the
    // section comes back.
    virtual QWidget *viewForHeaderInSection(TableView *, int) { return nullptr; }
    virtual QWidget *viewForFooterInSection(TableView *, int) { return nullptr; }

    // Whether a press shows the row highlighted (and may select it).
    virtual bool shouldHighlightRowAtIndexPath(TableView *, const IndexPath &) { return true; }
    // The row about to be selected by the user: answer it, another row, or nothing to refuse.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView *, const IndexPath &indexPath)
    {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView *, const IndexPath &) {}
    // The user's selection of another row took the selection from this one.
    virtual void didDeselectRowAtIndexPath(TableView *, const IndexPath &) {}
    // The round accessory button of the row was pressed.
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView *, const IndexPath &) {}

    // The edit that an editable row offers (see TableViewDataSource::canEditRowAtIndexPath).
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView *, const IndexPath &)
    {
        return TableViewCellEditingStyle::Delete;
    }
    // Whether the row's content moves right in editing mode to make room for the delete control.
    virtual bool shouldIndentWhileEditingRowAtIndexPath(TableView *, const IndexPath &) { return true; }
    // The place a dragged row may take when the drag proposes `proposed`: answer it, another
    // index path, or `source` to keep the row where it was.
    virtual IndexPath targetIndexPathForMoveFromRowAtIndexPath(TableView *, const IndexPath & /*source*/,
                                                               const IndexPath &proposed)
    {
        return proposed;
    }

    // The content moved (by the user or by the program).
    virtual void scrollViewDidScroll(TableView *) {}
};

} // namespace platform
