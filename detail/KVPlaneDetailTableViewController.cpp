/*
 * Builds the shared part of the fixed-row detail tabs: one plain table that acts as its own data
 * source and delegate, a one-section header strip taken from the detail model, and ready-made
 * photo, route and designator rows that subclasses return from their row methods. Each
 * notification name given at construction reloads the table. Observers are registered in
 * viewDidLoad() and removed in the destructor.
 */
#include "detail/KVPlaneDetailTableViewController.h"

#include "detail/KVPlaneDetailViewController.h"
#include "detail/cells/KVPlaneOverviewDesignatorViewCell.h"
#include "detail/cells/KVPlaneOverviewImageViewCell.h"
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"
#include "detail/cells/KVTableViewHeaderCellView.h"
#include "detail/tabs/photos/KVPlaneGalleryViewController.h"
#include "ui/KVButton.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"


KVPlaneDetailTableViewController::KVPlaneDetailTableViewController(QStringList reloadOn, QObject *parent)
    : KVPlaneDetailBaseViewController(parent), m_reloadOn(std::move(reloadOn))
{
}

KVPlaneDetailTableViewController::~KVPlaneDetailTableViewController()
{
    // Removes each token that viewDidLoad() collected.
    for (const platform::ObserverToken &token : m_observers)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void KVPlaneDetailTableViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    m_tableView = addPlainTable(this, this);
    // Blocks run on the main queue and check both the tab and its table through guarded pointers,
    // so a notification that arrives when either is gone does nothing.
    QPointer<KVPlaneDetailTableViewController> self(this);
    for (const QString &name : m_reloadOn) {
        m_observers.append(platform::NotificationCenter::defaultCenter().addObserver(
            name, platform::DispatchQueue::main(),
            [self](const platform::Notification &) {
                if (self && self->m_tableView)
                    self->m_tableView->reloadData();
            },
            this));
    }
}

QString KVPlaneDetailTableViewController::titleForHeaderInSection(platform::TableView *, int)
{
    return platform::localized(QStringLiteral("Overview"));
}

QWidget *KVPlaneDetailTableViewController::viewForHeaderInSection(platform::TableView *tableView, int)
{
    // The header spans the table viewport's width at kHeaderHeight; without a detail screen its
    // text is left unset.
    auto *header = new KVTableViewHeaderCellView(QRect(0, 0, tableView->viewport()->width(), int(kHeaderHeight)));
    if (KVPlaneDetailViewController *detail = detailController())
        header->textLabel()->setText(detail->model().headerText(detail->planeRow()));
    return header;
}

KVPlaneOverviewImageViewCell *KVPlaneDetailTableViewController::photoCell(platform::TableView *tableView,
                                                                       std::function<void()> gallery)
{
    auto *cell = dynamic_cast<KVPlaneOverviewImageViewCell *>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("ImageViewCell")));
    if (!cell) {
        cell = new KVPlaneOverviewImageViewCell(QRect(0, 0, tableView->viewport()->width(), 0));
        // The gallery action is attached only to a newly made cell; a reused cell keeps whatever
        // action it got when it was made.
        if (gallery)
            cell->galleryButton()->addTarget(this, [gallery](platform::Button *) { gallery(); });
    }
    KVPlaneDetailViewController *detail = detailController();
    if (!detail)
        return cell;
    const KVPlaneDetailModel &model = detail->model();
    // Only the List, None and Failed photo states change the cell, and any other state leaves it
    // as it was; List shows the first image URL.
    if (model.photoState() == KVPlaneDetailModel::PhotoState::List)
        cell->setImageURL(QUrl(model.planeImages().first()));
    else if (model.photoState() == KVPlaneDetailModel::PhotoState::None)
        cell->showNoImage();
    else if (model.photoState() == KVPlaneDetailModel::PhotoState::Failed)
        cell->showLoadFailure();
    return cell;
}

void KVPlaneDetailTableViewController::galleryPress()
{
    // Without a navigation controller there is nothing to push onto.
    platform::NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *gallery = new KVPlaneGalleryViewController;
    // The gallery shares this tab's context and detail screen.
    gallery->setContext(context());
    gallery->setDetailController(detailController());
    navigation->pushViewController(gallery, true);
}

KVPlaneOverviewRouteViewCell *KVPlaneDetailTableViewController::routeCell(platform::TableView *tableView)
{
    auto *cell = dequeue<KVPlaneOverviewRouteViewCell>(tableView, QStringLiteral("RouteViewCell"));
    if (KVPlaneDetailViewController *detail = detailController()) {
        const QStringList route = detail->model().routeList(detail->planeRow().planeRoute);
        // An empty route leaves the cell's data alone, so a reused cell keeps the stops it last
        // showed.
        if (!route.isEmpty())
            cell->setData({route});
    }
    return cell;
}

qreal KVPlaneDetailTableViewController::routeRowHeight() const
{
    KVPlaneDetailViewController *detail = detailController();
    // Without a detail screen, the height is asked for with no data at all, which differs from
    // passing an empty route list.
    return KVPlaneOverviewRouteViewCell::heightWithData(
        detail ? std::optional<QStringList>(detail->model().routeList(detail->planeRow().planeRoute)) : std::nullopt);
}

KVPlaneOverviewDesignatorViewCell *KVPlaneDetailTableViewController::designatorCell(platform::TableView *tableView,
                                                                                  bool lastRow)
{
    auto *cell = dequeue<KVPlaneOverviewDesignatorViewCell>(tableView, QStringLiteral("DesignatorViewCell"), lastRow);
    KVPlaneDetailViewController *detail = detailController();
    // Without a detail screen the cell gets an empty list; designatorRowHeight() uses the same
    // rule.
    cell->setData({detail ? detail->model().sharedDesignators() : QStringList()});
    return cell;
}

qreal KVPlaneDetailTableViewController::designatorRowHeight() const
{
    KVPlaneDetailViewController *detail = detailController();
    return KVPlaneOverviewDesignatorViewCell::heightWithData(detail ? detail->model().sharedDesignators()
                                                                    : QStringList());
}
