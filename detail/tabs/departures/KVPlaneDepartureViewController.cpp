/*
 * Supplies the six rows of the Departures tab. Heights are fixed per cell class, except for the
 * route and designator rows, whose heights and cells come from shared base helpers. Each cell is
 * dequeued and filled from the detail controller's model when the table asks for it, and the tab
 * is registered for the metadata-updated notification through the base constructor.
 */
#include "detail/tabs/departures/KVPlaneDepartureViewController.h"

#include "detail/KVPlaneDetailViewController.h"
#include "detail/cells/KVPlaneOverviewDesignatorViewCell.h"
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"
#include "detail/cells/KVPlaneOverviewStatusViewCell.h"
#include "detail/tabs/departures/KVPlaneDepartureGeneralViewCell.h"
#include "detail/tabs/departures/KVPlaneDepartureScheduleViewCell.h"
#include "detail/tabs/departures/KVPlaneDepartureTerminalViewCell.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

KVPlaneDepartureViewController::KVPlaneDepartureViewController(QObject *parent)
    : KVPlaneDetailTableViewController({KVPlaneDetailViewController::kMetadataUpdated}, parent)
{
}

qreal KVPlaneDepartureViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath)
{
    switch (indexPath.row) {
    case General:
        return KVPlaneDepartureGeneralViewCell::height();
    case Route:
        return routeRowHeight();
    case Terminal:
        return KVPlaneDepartureTerminalViewCell::height();
    case Schedule:
        return KVPlaneDepartureScheduleViewCell::height();
    case Status:
        return KVPlaneOverviewStatusViewCell::height();
    case Designator:
        return designatorRowHeight();
    default:
        return 0;
    }
}

platform::TableViewCell *KVPlaneDepartureViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                                const platform::IndexPath &indexPath)
{
    KVPlaneDetailViewController *detail = detailController();
    // Without a detail controller, every row gets a plain empty cell.
    if (!detail)
        return new platform::TableViewCell;
    const KVPlaneDetailModel &model = detail->model();
    switch (indexPath.row) {
    case General: {
        auto *cell = dequeue<KVPlaneDepartureGeneralViewCell>(tableView, QStringLiteral("GeneralViewCell"));
        // A missing airline shows the localized "Unknown". The flight number is passed as the
        // model gives it.
        cell->setData({model.airlineWithCallsign().value_or(platform::localized(QStringLiteral("Unknown"))),
                       model.flightNo()});
        return cell;
    }
    case Route:
        return routeCell(tableView);
    case Terminal: {
        auto *cell = dequeue<KVPlaneDepartureTerminalViewCell>(tableView, QStringLiteral("DepartureViewCell"));
        // Both terminals are looked up by schedule key and converted through the cell's valueOf.
        cell->setData({KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("departure_terminal_indicator"))),
                       KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("arrival_terminal_indicator")))});
        return cell;
    }
    case Schedule: {
        auto *cell = dequeue<KVPlaneDepartureScheduleViewCell>(tableView, QStringLiteral("ScheduleViewCell"));
        // The schedule values are set only when OAG data is present. The raw status pair goes
        // third, because the cell derives the estimated arrival from it.
        if (model.oagData()) {
            cell->setData({KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("departure_time_formatted"))),
                           KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("arrival_time_formatted"))), model.statusPair(),
                           KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("arrival_day_formatted")))});
        }
        return cell;
    }
    case Status: {
        auto *cell = dequeue<KVPlaneOverviewStatusViewCell>(tableView, QStringLiteral("StatusViewCell"));
        // The status pair is wrapped as the single item of the list the status cell reads.
        cell->setData(QVariantList{QVariant(model.statusPair())});
        return cell;
    }
    case Designator:
        return designatorCell(tableView, true);
    default:
        return new platform::TableViewCell;
    }
}
