#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

#include <QString>

namespace platform {

class TableView;

// Where a table's rows come from. Held by the table without ownership (see
// TableView::setDataSource). Only the row count and the cells must be given.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView *) { return 1; }
    virtual int numberOfRowsInSection(TableView *tableView, int section) = 0;
    // The cell of a row, configured for it: usually one the table hands back for reuse
    // (TableView::dequeueReusableCellWithIdentifier), else a new one. The table takes it.
    virtual TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) = 0;

    // Texts of the built-in section header and footer; empty means none.
    virtual QString titleForHeaderInSection(TableView *, int) { return {}; }
    virtual QString titleForFooterInSection(TableView *, int) { return {}; }

    // Whether the row can be edited: deleted by a swipe, the Delete key, the context menu or the
    // delete control in editing mode (when the delegate's editing style for it is Delete).
    virtual bool canEditRowAtIndexPath(TableView *, const IndexPath &) { return false; }
    // Carries out an edit the user confirmed. The data source updates its rows and then tells
    // the table (deleteRowsAtIndexPaths or reloadData).
    virtual void commitEditingStyle(TableView *, TableViewCellEditingStyle, const IndexPath &) {}

    // Whether the row shows a reorder handle in editing mode.
    virtual bool canMoveRowAtIndexPath(TableView *, const IndexPath &) { return false; }
    // A drag has moved a row: the data source moves it in its rows. The table has already moved
    // the cell; `to` is the row's index after the move.
    virtual void moveRowAtIndexPath(TableView *, const IndexPath & /*from*/, const IndexPath & /*to*/) {}
};

} // namespace platform
