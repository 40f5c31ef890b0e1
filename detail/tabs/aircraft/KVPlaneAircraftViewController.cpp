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
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"

namespace {

QVariant orNothing(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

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
    navigationItem()->setRightBarButtonItem(new platform::BarButtonItem(
        platform::localized(QStringLiteral("Share")), platform::BarButtonItem::Style::Bordered, this,
        [this] { sharePress(); }, navigationItem()));
}

qreal KVPlaneAircraftViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath)
{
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
    if (!detail)
        return new platform::TableViewCell;
    const KVPlaneDetailModel &model = detail->model();
    const FeedRow row = detail->planeRow();
    const QStringList names = model.aircraftData();
    const bool record = model.airframeRecord().has_value();
    switch (indexPath.row) {
    case Image: {
        auto *cell = dynamic_cast<KVPlaneOverviewImageViewCell *>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("ImageViewCell")));
        if (!cell)
            cell = new KVPlaneOverviewImageViewCell(QRect(0, 0, tableView->viewport()->width(), 0));
        if (model.photoState() == KVPlaneDetailModel::PhotoState::List)
            cell->setImageURL(QUrl(model.planeImages().first()));
        else if (model.photoState() == KVPlaneDetailModel::PhotoState::None)
            cell->showNoImage();
        return cell;
    }
    case General: {
        auto *cell = dequeue<KVPlaneAircraftGeneralViewCell>(tableView, QStringLiteral("GeneralViewCell"));
        cell->setData({row.planeType, names.size() >= 3 ? names[0] : QString(),
                       names.size() >= 2 ? platform::format(QStringLiteral("%@ %@"), names[0], names[1]) : QString(),
                       names.size() >= 3 ? names[2] : QString()});
        return cell;
    }
    case Flight: {
        auto *cell = dequeue<KVPlaneAircraftFlightViewCell>(tableView, QStringLiteral("FlightViewCell"));
        cell->setData({model.flightNo(), row.planeFlightNo, row.planeReg, row.adsHex});
        return cell;
    }
    case Registered: {
        auto *cell = dequeue<KVPlaneAircraftRegisteredViewCell>(tableView, QStringLiteral("RegisteredViewCell"));
        cell->setData({orNothing(model.airframeText(QStringLiteral("REGON"))),
                       orNothing(model.airframeText(QStringLiteral("base")))});
        return cell;
    }
    case Airline: {
        auto *cell = dequeue<KVPlaneAircraftAirlineViewCell>(tableView, QStringLiteral("AirlineViewCell"));
        QString airline;
        if (model.airlineSQLName())
            airline = *model.airlineSQLName() + platform::format(QStringLiteral(" (%@)"), model.airlineCallsign());
        cell->setData({airline, model.airlineOperator()});
        return cell;
    }
    case Technical: {
        auto *cell = dequeue<KVPlaneAircraftTechnicalViewCell>(tableView, QStringLiteral("TechnicalViewCell"));
        if (record) {
            cell->setData({orNothing(model.airframeText(QStringLiteral("Con No"))),
                           orNothing(model.airframeText(QStringLiteral("Line No"))),
                           names.size() >= 3 ? QVariant(names[1]) : QVariant(),
                           orNothing(model.airframeText(QStringLiteral("Series"))),
                           orNothing(model.airframeText(QStringLiteral("rollout"))),
                           orNothing(model.airframeText(QStringLiteral("ff"))),
                           orNothing(model.airframeText(QStringLiteral("dd")))});
        }
        if (!model.planeTechnicalImage().isNull()) {
            cell->planeImageView()->setImage(platform::Image(model.planeTechnicalImage()));
            cell->layoutSubviews();
        }
        return cell;
    }
    case Selcal: {
        auto *cell = dequeue<KVPlaneAircraftSelcalViewCell>(tableView, QStringLiteral("SelcalViewCell"), true);
        if (record)
            cell->setData({orNothing(model.airframeText(QStringLiteral("callsign")))});
        return cell;
    }
    default:
        return new platform::TableViewCell;
    }
}
