/*
 * Lists an aircraft's archived flights in a plain table. viewDidLoad adds the table, shows a
 * progress overlay and queues one JSON request for the flight list of the detail controller's
 * plane. The request's callback either reads the reply into the flight list or shows a failure
 * notice behind the table, and in both cases hides the overlay afterwards. The rows are built from
 * the flight list, and choosing one pushes a route map controller for that flight onto the
 * navigation stack.
 */
#include "detail/tabs/history/KVPlaneHistoryViewController.h"

#include "core/history/KVFlightArchive.h"
#include "detail/KVPlaneDetailViewController.h"
#include "detail/tabs/history/KVPlaneHistoryDetailViewController.h"
#include "detail/tabs/history/KVPlaneHistoryViewCell.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

#include <QJsonArray>
#include <QVBoxLayout>
#include <QJsonObject>

KVPlaneHistoryViewController::KVPlaneHistoryViewController(QObject *parent) : KVPlaneDetailBaseViewController(parent)
{
}

KVPlaneHistoryViewController::~KVPlaneHistoryViewController()
{
    // Stops any list request that is still queued; the callback's guarded pointer also covers a
    // reply that is already on its way.
    if (m_queue)
        m_queue->cancelAllOperations();
    setDetailController(nullptr);
    m_flightArray.reset();
}

void KVPlaneHistoryViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    m_tableView = addPlainTable(this, this);

    // The overlay takes itself off the view once hidden.
    m_hud = platform::ProgressHUD::showHUDAddedTo(view(), true);
    m_hud->setRemoveFromSuperViewOnHide(true);

    KVPlaneDetailViewController *detail = detailController();
    // Without a detail controller there is no plane to ask about, so the overlay goes away and the
    // list stays absent, which means zero rows.
    if (!detail) {
        hideHUD();
        return;
    }
    m_queue = platform::OperationQueue::create(QStringLiteral("aircraft history"));
    platform::HttpClient client(platform::Service::AppApi);
    QPointer<KVPlaneHistoryViewController> self(this);
    // The request path is built from the plane's ADS hex. An object reply and an array reply are
    // both passed on as they are, and KVFlightArchive reads either one.
    m_queue->addOperation(client.operation(client.get(KVFlightArchive::flightListPath(detail->planeRow().adsHex)),
                                           platform::HttpReplyKind::Json, [self](const platform::HttpResult &result) {
                                               if (!self)
                                                   return;
                                               // Only a successful request whose JSON parsed
                                               // reaches parseJSON; every other outcome shows the
                                               // failure notice.
                                               if (result.success && result.jsonParsed)
                                                   self->parseJSON(result.json.isObject()
                                                                       ? QJsonValue(result.json.object())
                                                                       : QJsonValue(result.json.array()));
                                               else
                                                   self->showLoadFailure();
                                               // The overlay is hidden on both outcomes.
                                               self->hideHUD();
                                           }));
}

void KVPlaneHistoryViewController::hideHUD()
{
    if (m_hud)
        m_hud->hide(true);
}

// The notice becomes the table's background view, and the table shows no rows on top of it because
// the list stays absent.
void KVPlaneHistoryViewController::showLoadFailure()
{
    if (!m_tableView)
        return;
    // A failed request must not read as an aircraft without history.
    auto *backing = new QWidget;
    auto *layout = new QVBoxLayout(backing);
    // The 24-pixel side margins, word wrap and an unlimited line count let a long localized
    // message wrap instead of being cut off.
    layout->setContentsMargins(24, 0, 24, 0);
    auto *notice = new platform::Label(backing);
    layout->addWidget(notice);
    notice->setText(failureText());
    notice->setFont(platform::Fonts::boldSystemFont(15));
    // Light on the dark fabric behind the table, as the screens' other notices.
    notice->setTextColor(Qt::white);
    notice->setShadowColor(QColor(0, 0, 0, 160));
    notice->setShadowOffset(QPointF(0, 1));
    notice->setTextAlignment(Qt::AlignCenter);
    notice->setLineBreakMode(platform::LineBreakMode::WordWrap);
    notice->setNumberOfLines(0);
    m_tableView->setBackgroundView(backing);
}

QString KVPlaneHistoryViewController::failureText()
{
    return platform::localized(QStringLiteral("Could not load the flight history. Try again later."));
}

// Reads the message back from the first label inside the table's background view; with no
// background view it returns an empty string.
QString KVPlaneHistoryViewController::failureNotice() const
{
    const QWidget *backing = m_tableView ? m_tableView->backgroundView() : nullptr;
    const auto *notice = backing ? backing->findChild<platform::Label *>() : nullptr;
    return notice ? notice->text() : QString();
}

void KVPlaneHistoryViewController::parseJSON(const QJsonValue &reply)
{
    // Clears any earlier failure notice before the rows appear.
    if (m_tableView)
        m_tableView->setBackgroundView(nullptr);
    // The new list replaces the old one completely.
    m_flightArray = KVFlightArchive::flightsFromReply(reply);
    if (m_tableView)
        m_tableView->reloadData();
}

int KVPlaneHistoryViewController::numberOfRowsInSection(platform::TableView *, int)
{
    // An absent list and an empty list both give zero rows.
    return m_flightArray ? int(m_flightArray->size()) : 0;
}

platform::TableViewCell *KVPlaneHistoryViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                             const platform::IndexPath &indexPath)
{
    // Reuses a cell under the same identifier that the cell's constructor registers, and makes a
    // new cell when none is free.
    auto *cell = dynamic_cast<KVPlaneHistoryViewCell *>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("PlaneHistoryCell")));
    if (!cell)
        cell = new KVPlaneHistoryViewCell;
    // A row outside the list gets a blank cell.
    if (!m_flightArray || indexPath.row < 0 || indexPath.row >= m_flightArray->size())
        return cell;
    const ArchiveFlight &flight = m_flightArray->at(indexPath.row);
    cell->flightNoDescriptionLabel()->setText(flight.titleFlightno());
    cell->routeDescriptionLabel()->setText(flight.titleRoute());
    cell->timestampLabel()->setText(flight.timeStamp());
    cell->flightNoLabel()->setText(flight.flightno());
    // An empty route is shown as the localized "N/A".
    cell->routeLabel()->setText(!flight.route().isEmpty() ? flight.route()
                                                          : platform::localized(QStringLiteral("N/A")));
    return cell;
}

void KVPlaneHistoryViewController::didSelectRowAtIndexPath(platform::TableView *tableView,
                                                           const platform::IndexPath &indexPath)
{
    if (!m_flightArray || indexPath.row < 0 || indexPath.row >= m_flightArray->size())
        return;
    // The route map gets this tab's context, the detail controller, the plane's hex when a detail
    // controller exists, and a copy of the flight.
    auto *map = new KVPlaneHistoryDetailViewController;
    map->setContext(context());
    map->setDetailController(detailController());
    if (KVPlaneDetailViewController *detail = detailController())
        map->setAdshex(detail->planeRow().adsHex);
    map->setFlight(m_flightArray->at(indexPath.row));
    // Without a navigation controller nothing would own the map controller, so it is deleted.
    if (platform::NavigationController *nav = navigationController())
        nav->pushViewController(map, true);
    else
        delete map;
    // The row is deselected with animation so its highlighted artwork goes back to normal.
    tableView->deselectRowAtIndexPath(indexPath, true);
}
