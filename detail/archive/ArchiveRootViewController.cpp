/*
 * Shows an aircraft's earlier flights in a table that this controller feeds as both data source
 * and delegate. viewDidLoad builds the table over a cloth background, and viewDidAppear asks for
 * the flight list unless flights were already read. The request runs on a queue made on first use,
 * and its reply goes through parseJSON into m_rows, which fills the table, and m_flightArray,
 * which viewDidAppear checks. While m_rows is absent the table shows a single "Loading..." row.
 * Choosing a flight row pushes an ArchiveDetailViewController with the hex code, that flight and
 * the lookups.
 */
#include "detail/archive/ArchiveRootViewController.h"

#include "core/history/KVFlightArchive.h"
#include "detail/archive/ArchiveDetailViewController.h"
#include "detail/archive/FlightCell.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include <array>

namespace {

// Reuse identifier of the placeholder row, kept apart from "FlightCell" so each kind of row is
// only dequeued as itself.
const QString kLoadingIdentifier = QStringLiteral("ArchiveLoading");

// What each tagged label of a flight row shows.
using FlightField = QString (ArchiveFlight::*)() const;
// Tag and getter pairs walked by cellForRowAtIndexPath. The tags are the five that
// FlightCell::labelWithTag answers with a label, so every lookup finds one.
const std::array<std::pair<int, FlightField>, 5> kFlightCellBindings{{
    {1, &ArchiveFlight::flightno},
    {2, &ArchiveFlight::route},
    {3, &ArchiveFlight::timeStamp},
    {4, &ArchiveFlight::titleFlightno},
    {5, &ArchiveFlight::titleRoute},
}};

// The "Cloth" pattern, filling whatever holds it.
QWidget *archiveClothView()
{
    auto *cloth = new QWidget;
    QPalette palette = cloth->palette();
    // Setting the image as the palette's window brush tiles it over the widget.
    palette.setBrush(QPalette::Window, QBrush(platform::Image::named(QStringLiteral("Cloth")).image()));
    cloth->setPalette(palette);
    // Without autoFillBackground the widget would not paint the palette brush at all.
    cloth->setAutoFillBackground(true);
    return cloth;
}

} // namespace

ArchiveRootViewController::ArchiveRootViewController(QObject *parent) : platform::ViewController(parent) {}

ArchiveRootViewController::~ArchiveRootViewController()
{
    // The request callback also checks its QPointer, so it does nothing once this controller is
    // gone.
    cancelRequest();
}

void ArchiveRootViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    m_tableView = new platform::TableView(platform::TableViewStyle::Plain);
    m_tableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setBackgroundView(archiveClothView());
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    // m_reg is read only here, so calling setReg after the view has loaded leaves the title as it
    // was.
    setTitle(platform::format(platform::localized(QStringLiteral("Flights for %@")), m_reg));
}

void ArchiveRootViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    // Flights were already read, so no new request is made. A one-row table may still be the
    // Loading row, for example a table made by a fresh viewDidLoad, so it is filled from the
    // stored flights; with one real flight this only reloads that row. A reply with no flights is
    // stored as an empty list, so every appearance asks again.
    if (m_flightArray && !m_flightArray->isEmpty()) {
        if (m_tableView && m_tableView->numberOfRowsInSection(0) == 1)
            loadupTable(*m_flightArray);
        return;
    }
    // grabURLInBackground ignores this while a request is still running, so repeated appearances
    // start at most one request.
    grabURLInBackground(m_adshex);
}

void ArchiveRootViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    // Popped: nobody waits for the list any more.
    if (!navigationController())
        cancelRequest();
}

void ArchiveRootViewController::cancelRequest()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

bool ArchiveRootViewController::isLoading() const
{
    const std::shared_ptr<platform::HttpOperation> request = m_request.lock();
    // m_request is weak: once no owner keeps the operation alive, lock() yields null and nothing
    // counts as loading. A cancelled request does not count either, so the next appearance can
    // start a fresh one.
    return request && !request->isFinished() && !request->isCancelled();
}

void ArchiveRootViewController::grabURLInBackground(const QString &adshex)
{
    if (isLoading())
        return;
    // The queue is made once and then kept, so cancelRequest reaches every request this controller
    // started.
    if (!m_queue)
        m_queue = platform::OperationQueue::create(QStringLiteral("older flight history"));
    platform::HttpClient client(platform::Service::AppApi);
    // The callback gets a QPointer rather than this: the QPointer becomes null when the controller
    // is destroyed, and the callback then returns.
    QPointer<ArchiveRootViewController> self(this);
    auto request = client.operation(client.get(KVFlightArchive::flightListPath(adshex)), platform::HttpReplyKind::Json,
                                    [self](const platform::HttpResult &result) {
                                        // A failure leaves "Loading..." in place.
                                        if (!self || !result.success || !result.jsonParsed)
                                            return;
                                        self->parseJSON(result.json.isObject() ? QJsonValue(result.json.object())
                                                                               : QJsonValue(result.json.array()));
                                    });
    m_request = request;
    m_queue->addOperation(request);
}

void ArchiveRootViewController::parseJSON(const QJsonValue &reply)
{
    const QList<ArchiveFlight> flights = KVFlightArchive::flightsFromReply(reply);
    // The table is filled before the flights are stored. Afterwards both fields hold the same
    // list, m_rows for display and m_flightArray for viewDidAppear's check.
    loadupTable(flights);
    m_flightArray = flights;
}

void ArchiveRootViewController::loadupTable(const QList<ArchiveFlight> &flights)
{
    // Any list, even an empty one, ends the Loading row: zero flights give zero rows. If the table
    // does not exist yet, only m_rows is set, and a later table reads it.
    m_rows = flights;
    if (m_tableView)
        m_tableView->reloadData();
}

int ArchiveRootViewController::numberOfRowsInSection(platform::TableView *, int)
{
    // For example, 12 flights read give 12 rows; before any reply there is the single Loading row.
    return m_rows ? int(m_rows->size()) : 1;
}

platform::TableViewCell *ArchiveRootViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                          const platform::IndexPath &indexPath)
{
    if (!m_rows) {
        platform::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kLoadingIdentifier);
        if (!cell)
            cell = new platform::TableViewCell(platform::TableViewCellStyle::Default, kLoadingIdentifier);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->textLabel()->setText(platform::localized(QStringLiteral("Loading...")));
        return cell;
    }
    // The dynamic_cast yields null both when nothing was dequeued and when the dequeued cell is
    // not a FlightCell, and a new FlightCell is made in either case.
    auto *cell = dynamic_cast<FlightCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("FlightCell")));
    if (!cell)
        cell = new FlightCell;
    // An index outside the rows gets the cell back unfilled instead of reading out of range.
    if (indexPath.row < 0 || indexPath.row >= m_rows->size())
        return cell;
    const ArchiveFlight &flight = m_rows->at(indexPath.row);
    for (const auto &[tag, field] : kFlightCellBindings)
        cell->labelWithTag(tag)->setText((flight.*field)());
    return cell;
}

qreal ArchiveRootViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &)
{
    // The Loading row keeps the table's default height; flight rows use the card height.
    return m_rows ? FlightCell::kHeight : platform::TableView::kDefaultRowHeight;
}

void ArchiveRootViewController::didSelectRowAtIndexPath(platform::TableView *tableView,
                                                        const platform::IndexPath &indexPath)
{
    // Tapping the Loading row, or an index outside the rows, opens nothing.
    if (m_rows && indexPath.row >= 0 && indexPath.row < m_rows->size()) {
        auto *map = new ArchiveDetailViewController;
        map->setAdshex(m_adshex);
        map->setFlight(m_rows->at(indexPath.row));
        map->setLookups(m_lookups);
        // With no navigation controller to take it, the new controller is deleted.
        if (platform::NavigationController *navigation = navigationController())
            navigation->pushViewController(map, true);
        else
            delete map;
    }
    // Deselection runs on every tap, the Loading row included, so no row stays highlighted.
    tableView->deselectRowAtIndexPath(indexPath, true);
}
