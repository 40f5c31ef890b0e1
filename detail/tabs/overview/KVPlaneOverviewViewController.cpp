/*
 * Builds the overview table: ten fixed rows whose heights and cells both switch on the Row enum,
 * reading the plane's feed row and model from the detail controller on every call. The constructor
 * passes four detail-controller update keys to the base table controller. When no detail
 * controller is reachable, every row still gets a cell, filled with empty values or N/A or left
 * unfilled. Only the designator and route heights depend on data; all other rows have fixed
 * heights.
 */
#include "detail/tabs/overview/KVPlaneOverviewViewController.h"

#include "core/settings/kvSettingsManager.h"
#include "detail/KVPlaneDetailViewController.h"
#include "detail/cells/KVPlaneOverviewDesignatorViewCell.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"
#include "detail/cells/KVPlaneOverviewStatusViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewAircraftViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewAirlineViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewGeneralViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewSpeedViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewSquawkViewCell.h"
#include "detail/tabs/overview/KVPlaneOverviewUpdatedViewCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

KVPlaneOverviewViewController::KVPlaneOverviewViewController(QObject *parent)
    : KVPlaneDetailTableViewController({KVPlaneDetailViewController::kLiveDataUpdated,
                                        KVPlaneDetailViewController::kMetadataUpdated,
                                        KVPlaneDetailViewController::kImagesUpdated,
                                        KVPlaneDetailViewController::kTechnicalImageUpdated},
                                       parent)
{
}

void KVPlaneOverviewViewController::viewDidLoad()
{
    KVPlaneDetailTableViewController::viewDidLoad();
    // The share button is added after the base class has finished loading the view.
    addShareButton();
}

QString KVPlaneOverviewViewController::lastUpdatedText(const FeedRow &row, bool localTime)
{
    if (localTime) {
        // mtime is read as whole seconds since the epoch in UTC, then formatted by
        // mediumDateTimeText with the default QLocale.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(row.mtime), QTimeZone::utc());
        return KVPlaneDetailModel::mediumDateTimeText(when, QLocale());
    }
    // Without local time, the feed's own timestamp text is shown as it is, or N/A when it is
    // empty.
    return row.timestamp.isEmpty() ? platform::localized(QStringLiteral("N/A")) : row.timestamp;
}

qreal KVPlaneOverviewViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath)
{
    KVPlaneDetailViewController *detail = detailController();
    switch (indexPath.row) {
    case Image:
        return KVPlaneOverviewImageViewCell::height();
    case General:
        return KVPlaneOverviewGeneralViewCell::height();
    case Designator:
        // The designator height is measured from the shared designators, or from an empty list
        // when there is no detail controller.
        return KVPlaneOverviewDesignatorViewCell::heightWithData(detail ? detail->model().sharedDesignators()
                                                                        : QStringList());
    case Airline:
        return KVPlaneOverviewAirlineViewCell::height();
    case Route:
        return KVPlaneOverviewRouteViewCell::heightWithData(
            detail ? std::optional<QStringList>(detail->model().routeList(detail->planeRow().planeRoute)) : std::nullopt);
    case Status:
        return KVPlaneOverviewStatusViewCell::height();
    case Speed:
        return KVPlaneOverviewSpeedViewCell::height();
    case Squawk:
        return KVPlaneOverviewSquawkViewCell::height();
    case Aircraft:
        return KVPlaneOverviewAircraftViewCell::height();
    case Updated:
        return KVPlaneOverviewUpdatedViewCell::height();
    default:
        // RowCount and any larger index get zero height.
        return 0;
    }
}

platform::TableViewCell *KVPlaneOverviewViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                               const platform::IndexPath &indexPath)
{
    KVPlaneDetailViewController *detail = detailController();
    // Without a detail controller the row is default-constructed and model is null, and each case
    // below checks model before using it.
    const FeedRow row = detail ? detail->planeRow() : FeedRow{};
    const KVPlaneDetailModel *model = detail ? &detail->model() : nullptr;
    switch (indexPath.row) {
    case Image:
        // The photo cell comes from the base-class helper, and its action calls galleryPress.
        return photoCell(tableView, [this] { galleryPress(); });
    case General: {
        auto *cell = dequeue<KVPlaneOverviewGeneralViewCell>(tableView, QStringLiteral("GeneralViewCell"));
        // The values follow the cell's field order: planeActualFlightNo under Flight No,
        // planeFlightNo under Callsign, planeReg under Reg.
        cell->setData({row.planeActualFlightNo, row.planeFlightNo, row.planeReg});
        return cell;
    }
    case Designator: {
        auto *cell = dequeue<KVPlaneOverviewDesignatorViewCell>(tableView, QStringLiteral("DesignatorViewCell"));
        cell->setData({model ? model->sharedDesignators() : QStringList()});
        return cell;
    }
    case Airline: {
        auto *cell = dequeue<KVPlaneOverviewAirlineViewCell>(tableView, QStringLiteral("AirlineViewCell"));
        // A missing model or airlineSQLName gives an empty airline text.
        cell->setData({model && model->airlineSQLName() ? *model->airlineSQLName() : QString(),
                       model ? model->airlineCallsign() : QString()});
        return cell;
    }
    case Route: {
        auto *cell = dequeue<KVPlaneOverviewRouteViewCell>(tableView, QStringLiteral("RouteViewCell"));
        const QStringList route = model ? model->routeList(row.planeRoute) : QStringList();
        // setData is called only for a non-empty route list.
        if (!route.isEmpty())
            cell->setData({route});
        return cell;
    }
    case Status: {
        auto *cell = dequeue<KVPlaneOverviewStatusViewCell>(tableView, QStringLiteral("StatusViewCell"));
        // The status pair is wrapped as one QVariant; without a model the pair is -1 with N/A.
        cell->setData(QVariantList{QVariant(model ? model->statusPair() : QVariantList{-1, QStringLiteral("N/A")})});
        return cell;
    }
    case Speed: {
        auto *cell = dequeue<KVPlaneOverviewSpeedViewCell>(tableView, QStringLiteral("SpeedViewCell"));
        // Without a model the speed cell is returned without setData.
        if (model)
            cell->setData({model->speedWithKts(), model->altitude(), model->course()});
        return cell;
    }
    case Squawk: {
        auto *cell = dequeue<KVPlaneOverviewSquawkViewCell>(tableView, QStringLiteral("SquawkViewCell"));
        cell->setData({row.squawk});
        return cell;
    }
    case Aircraft: {
        auto *cell = dequeue<KVPlaneOverviewAircraftViewCell>(tableView, QStringLiteral("AircraftViewCell"));
        const QStringList names = model ? model->aircraftData() : QStringList();
        // The third value is names[0] only when there are at least three names. With two names the
        // maker text is N/A here, while the cell's model label still joins both names.
        cell->setData({row.planeType, names, names.size() >= 3 ? names[0] : platform::localized(QStringLiteral("N/A"))});
        // The drawing is set only when the model has one. layoutSubviews is then called directly
        // so the image view is sized to the new image at once.
        if (model && !model->planeTechnicalImage().isNull()) {
            cell->planeImageView()->setImage(platform::Image(model->planeTechnicalImage()));
            cell->layoutSubviews();
        }
        return cell;
    }
    case Updated: {
        auto *cell = dequeue<KVPlaneOverviewUpdatedViewCell>(tableView, QStringLiteral("UpdatedViewCell"), true);
        // Any non-zero LocalTime setting selects local time.
        cell->setData({lastUpdatedText(row, kvSettingsManager::sharedInstance().LocalTime() != 0)});
        return cell;
    }
    default:
        // An unknown row still gets a plain new cell rather than null.
        return new platform::TableViewCell;
    }
}
