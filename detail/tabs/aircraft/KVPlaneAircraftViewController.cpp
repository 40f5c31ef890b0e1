/*
 * Backs the Aircraft tab as a fixed seven-row table whose row indexes follow the Row enum. It
 * hands the base class the names of the metadata, images and technical-image updates. Each row's
 * height is the kHeight of its cell class. Each cell is filled from the detail controller's model
 * and the plane's feed row. The Technical and Selcal rows fill their fields only when an airframe
 * record is present.
 */
#include "detail/tabs/aircraft/KVPlaneAircraftViewController.h"

#include "detail/KVPlaneDetailViewController.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftAirlineViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftFlightViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftGeneralViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftRegisteredViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftSelcalViewCell.h"
#include "detail/tabs/aircraft/KVPlaneAircraftTechnicalViewCell.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"

KVPlaneAircraftViewController::KVPlaneAircraftViewController(QObject *parent)
    : KVPlaneDetailTableViewController({KVPlaneDetailViewController::kMetadataUpdated,
                                        KVPlaneDetailViewController::kImagesUpdated,
                                        KVPlaneDetailViewController::kTechnicalImageUpdated},
                                       parent)
{
}

void KVPlaneAircraftViewController::viewDidLoad()
{
    KVPlaneDetailTableViewController::viewDidLoad();
    addShareButton();
}

qreal KVPlaneAircraftViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath)
{
    // Heights are indexed by Row, so this list must keep the enum's order; any row outside 0 to
    // RowCount - 1 gets 0.
    static const qreal heights[RowCount] = {KVPlaneOverviewImageViewCell::kHeight,   KVPlaneAircraftGeneralViewCell::kHeight,
                                            KVPlaneAircraftFlightViewCell::kHeight,  KVPlaneAircraftRegisteredViewCell::kHeight,
                                            KVPlaneAircraftAirlineViewCell::kHeight, KVPlaneAircraftTechnicalViewCell::kHeight,
                                            KVPlaneAircraftSelcalViewCell::kHeight};
    return indexPath.row >= 0 && indexPath.row < RowCount ? heights[indexPath.row] : 0;
}

platform::TableViewCell *KVPlaneAircraftViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                               const platform::IndexPath &indexPath)
{
    KVPlaneDetailViewController *detail = detailController();
    // Without a detail controller there is no model to read, so a plain empty cell is returned.
    if (!detail)
        return new platform::TableViewCell;
    const KVPlaneDetailModel &model = detail->model();
    const FeedRow row = detail->planeRow();
    // Entries are read by position: names[0] fills Manufacturer, names[0] and names[1] together
    // fill Aircraft Model, names[2] fills No of Engines, and names[1] also fills the Technical
    // row's Model Number.
    const QStringList names = model.aircraftData();
    // Without an airframe record, the Technical and Selcal rows skip setData and show whatever the
    // dequeued cell already holds.
    const bool record = model.airframeRecord().has_value();
    switch (indexPath.row) {
    case Image:
        // The photo cell comes from the base helper, with its Gallery action wired to
        // galleryPress.
        return photoCell(tableView, [this] { galleryPress(); });
    case General: {
        auto *cell = dequeue<KVPlaneAircraftGeneralViewCell>(tableView, QStringLiteral("GeneralViewCell"));
        // Manufacturer and engines need at least three entries, but the model line needs only two.
        // For example, two entries give an empty Manufacturer and a filled Aircraft Model such as
        // "A B".
        cell->setData({row.planeType, names.size() >= 3 ? names[0] : QString(),
                       names.size() >= 2 ? platform::format(QStringLiteral("%@ %@"), names[0], names[1]) : QString(),
                       names.size() >= 3 ? names[2] : QString()});
        return cell;
    }
    case Flight: {
        auto *cell = dequeue<KVPlaneAircraftFlightViewCell>(tableView, QStringLiteral("FlightViewCell"));
        // Flight No comes from the model and the other three come from the feed row, in the order
        // of the cell's four fields.
        cell->setData({model.flightNo(), row.planeFlightNo, row.planeReg, row.adsHex});
        return cell;
    }
    case Registered: {
        auto *cell = dequeue<KVPlaneAircraftRegisteredViewCell>(tableView, QStringLiteral("RegisteredViewCell"));
        // Airframe texts are read by key, REGON for the registration date and base for the
        // airfield, and each goes through valueOf.
        cell->setData({KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("REGON"))),
                       KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("base")))});
        return cell;
    }
    case Airline: {
        auto *cell = dequeue<KVPlaneAircraftAirlineViewCell>(tableView, QStringLiteral("AirlineViewCell"));
        cell->setData({KVDetailTableViewCell::valueOf(model.airlineWithCallsign()), model.airlineOperator()});
        return cell;
    }
    case Technical: {
        auto *cell = dequeue<KVPlaneAircraftTechnicalViewCell>(tableView, QStringLiteral("TechnicalViewCell"));
        if (record) {
            cell->setData({KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("Con No"))),
                           KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("Line No"))),
                           names.size() >= 3 ? QVariant(names[1]) : QVariant(),
                           KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("Series"))),
                           KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("rollout"))),
                           KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("ff"))),
                           KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("dd")))});
        }
        // The drawing is set whether or not there is a record. layoutSubviews is called by hand
        // because the drawing's frame depends on the image size.
        if (!model.planeTechnicalImage().isNull()) {
            cell->planeImageView()->setImage(platform::Image(model.planeTechnicalImage()));
            cell->layoutSubviews();
        }
        return cell;
    }
    case Selcal: {
        auto *cell = dequeue<KVPlaneAircraftSelcalViewCell>(tableView, QStringLiteral("SelcalViewCell"), true);
        if (record)
            cell->setData({KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("callsign")))});
        return cell;
    }
    default:
        return new platform::TableViewCell;
    }
}
