/*
 * Drives the Flight tab's table, mapping each row to a cell filled from the detail controller's
 * model and sizing the operation row from its text. Row 0 holds the inline chart.
 * setupFlightGraphInView chooses between the engine notice, the loading or failure state, the
 * no-data notice and the chart. It runs when row 0's cell is first made and again on each metadata
 * update. The full-screen screen opens only with Apple Maps and carries the current points and
 * keys.
 */
#include "detail/tabs/flight/KVPlaneFlightViewController.h"

#include "core/detail/KVPlaneFlightChartData.h"
#include "core/lookup/KVFlightDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/KVPlaneDetailViewController.h"
#include "detail/cells/KVPlaneOverviewDesignatorViewCell.h"
#include "detail/cells/KVPlaneOverviewRouteViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightAircraftViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightChartViewController.h"
#include "detail/tabs/flight/KVPlaneFlightOperationViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightOverviewViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightRouteViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightScheduleViewCell.h"
#include "detail/tabs/flight/KVPlaneFlightSpeedViewCell.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChartView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVMapWarningOverlay.h"

#include <QEvent>
#include <QPointer>

namespace {

QString notAvailable()
{
    return platform::localized(QStringLiteral("N/A"));
}

QString noChartDataText()
{
    return platform::localized(QStringLiteral("No Chart Data Available. We apologise for the inconvenience"));
}

// Keeps the inline chart at its area's size. The area's resize may reach it late (an area that is
// hidden when laid out gets its resize event only when shown), so the chart takes the area's
// bounds on each resize rather than growing by the difference from a size seen earlier.
class FollowAreaSize : public QObject
{
public:
    // Found again by this name: the class has no meta-object of its own for findChild to tell
    // it from the area's other children.
    static constexpr const char *kName = "korvaneFollowAreaSize";

    // Parented to the area, so it is deleted with it.
    FollowAreaSize(QWidget *area, QWidget *chart) : QObject(area), m_chart(chart)
    {
        setObjectName(QLatin1String(kName));
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Acts only while the chart is still a child of the watched area; a chart moved elsewhere
        // or gone is left alone. Returning false lets the resize reach the area as well.
        if (event->type() == QEvent::Resize && m_chart && m_chart->parentWidget() == watched)
            m_chart->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

private:
    QPointer<QWidget> m_chart;
};

QString chartFailedText()
{
    return platform::localized(QStringLiteral("Could not load the chart. Try again later."));
}

} // namespace

KVPlaneFlightViewController::KVPlaneFlightViewController(QObject *parent)
    : KVPlaneDetailTableViewController({KVPlaneDetailViewController::kMetadataUpdated}, parent)
{
}

KVPlaneFlightViewController::~KVPlaneFlightViewController()
{
    // Stops metadata updates before the detail controller and the chart are dropped.
    platform::NotificationCenter::defaultCenter().removeObserver(m_metadataNotification);
    setDetailController(nullptr);
    clearChart();
}

void KVPlaneFlightViewController::viewDidLoad()
{
    KVPlaneDetailTableViewController::viewDidLoad();
    addShareButton();
    // Both lists start empty, so the chart has nothing to draw until metadata is converted.
    setChartDataKeys(std::nullopt);
    setChartData(std::nullopt);
    // The table reloads through the base; the chart is set up again here when the metadata
    // arrives after row 0's cell was made.
    QPointer<KVPlaneFlightViewController> self(this);
    m_metadataNotification = platform::NotificationCenter::defaultCenter().addObserver(
        KVPlaneDetailViewController::kMetadataUpdated, platform::DispatchQueue::main(),
        [self](const platform::Notification &) {
            if (self)
                self->metadataUpdated();
        },
        this);
    // A chart view is made here only for an engine other than Google Maps. The 300 by 140 frame is
    // replaced by the area's rect when the chart is placed.
    if (context().currentMapEngine() != KVMapEngine::GoogleMap)
        setChart(makeChartView(QRect(0, 0, 300, 140), std::nullopt));
}

void KVPlaneFlightViewController::metadataUpdated()
{
    // Before row 0's cell exists there is no area; making that cell sets the chart up itself.
    if (m_chartCell)
        setupFlightGraphInView(m_chartCell->chartContainerView());
}

void KVPlaneFlightViewController::setupFlightGraphInView(QWidget *container)
{
    if (!container)
        return;
    // The no-data notice belongs to row 0's cell. It is used only when the container is that
    // cell's area; for any other container, showNoData does nothing.
    KVMapWarningOverlay *noData = m_chartCell && m_chartCell->chartContainerView() == container
                                      ? m_chartCell->warningOverlay()
                                      : nullptr;
    // Showing makes the notice opaque and raises it; hiding only makes it transparent. The text
    // defaults to the no-data message, so every call resets it.
    auto showNoData = [noData](bool show, const QString &text = noChartDataText()) {
        if (!noData)
            return;
        noData->setText(text);
        platform::setAlpha(noData, show ? 1 : 0);
        if (show)
            noData->raise();
    };
    // Only Apple Maps draws charts; any other engine gets the engine notice instead.
    const bool drawsCharts = context().currentMapEngine() == KVMapEngine::AppleMap;
    // The full-screen button is offered only where there is a chart to open.
    if (m_chartCell && m_chartCell->chartContainerView() == container)
        m_chartCell->chartButton()->setVisible(drawsCharts);
    if (!drawsCharts) {
        // The engine notice is found by its object name, so repeated calls add it only once.
        if (container->findChild<KVMapWarningOverlay *>(QStringLiteral("engineNotice")))
            return;
        auto *notice = new KVMapWarningOverlay(QRect(0, 0, 250, 33));
        notice->setObjectName(QStringLiteral("engineNotice"));
        notice->setParent(container);
        notice->setText(platform::localized(QStringLiteral("Graphs are unavailable when using Google Maps")));
        // The row keeps it in the middle of the area at every size (not by a resizing mask).
        platform::setAutoresizingMask(notice, platform::AutoresizingNone);
        notice->move(container->width() / 2 - notice->width() / 2, container->height() / 2 - notice->height() / 2);
        notice->show();
        return;
    }
    KVPlaneDetailViewController *detail = detailController();
    const std::optional<QVariantMap> metadata = detail ? detail->model().metadata() : std::nullopt;
    if (!metadata) {
        // Still loading: only the checkerboard. A failed request says so rather than look like a
        // flight without chart data.
        if (detail && detail->model().metadataFailed()) {
            // Hides the chart so the failure text does not sit over an earlier chart.
            if (chart())
                chart()->hide();
            showNoData(true, chartFailedText());
        }
        return;
    }
    // The points are converted on every update in the current units, so a change of units shows at
    // the next metadata update.
    setChartDataKeys(KVPlaneFlightChartData::seriesKeys());
    setChartData(KVPlaneFlightChartData::chartPoints(*metadata, kvSettingsManager::sharedInstance().MeasureType()));
    // A null list and an empty one both count as having no points.
    const bool hasPoints = chartData() && !chartData()->isEmpty();
    showNoData(!hasPoints);
    platform::ChartView *view = chart();
    // With no points the notice shows and any chart is hidden. With points but no chart view, only
    // the checkerboard remains.
    if (!hasPoints || !view) {
        if (view)
            view->hide();
        return;
    }
    view->setGeometry(container->rect());
    view->setParent(container);
    // Installs the resize filter once per area, finding it by name. The chart's resizing mask is
    // cleared so that only the filter sizes it.
    if (!container->findChild<QObject *>(QLatin1String(FollowAreaSize::kName), Qt::FindDirectChildrenOnly)) {
        platform::setAutoresizingMask(view, platform::AutoresizingNone);
        container->installEventFilter(new FollowAreaSize(container, view));
    }
    // Makes the chart ask again for its series and points.
    view->reloadData();
    view->show();
    // Keeps the notice, transparent at this point, above the newly shown chart.
    if (noData)
        noData->raise();
}

void KVPlaneFlightViewController::viewChartFullscreen()
{
    // Matches the full-screen button being visible only with Apple Maps.
    if (context().currentMapEngine() != KVMapEngine::AppleMap)
        return;
    // The screen stores its own copies of the current lists, so later updates here do not reach
    // it.
    auto *screen = new KVPlaneFlightChartViewController(chartData(), chartDataKeys());
    screen->setContext(context());
    presentViewController(new platform::NavigationController(screen), true);
}

QString KVPlaneFlightViewController::airlineText() const
{
    KVPlaneDetailViewController *detail = detailController();
    const std::optional<QString> airline = detail ? detail->model().airlineWithCallsign() : std::nullopt;
    // A missing detail controller and a missing airline both give "N/A".
    return airline.value_or(notAvailable());
}

QVariantList KVPlaneFlightViewController::operationValues() const
{
    KVPlaneDetailViewController *detail = detailController();
    const std::optional<QVariantMap> schedule = detail ? detail->model().oagData() : std::nullopt;
    QVariantList values;
    // The keys follow the operation cell's field order. A missing, null or empty value becomes
    // "N/A" and every value is passed as a string, so heightWithData always measures both lists.
    for (const char *key : {"days_of_operation_formatted", "service_type_code_formatted", "num_seats",
                            "freight_capacity", "passenger_classes_formatted", "freight_classes_formatted"}) {
        const QVariant value = schedule ? schedule->value(QString::fromLatin1(key)) : QVariant();
        values.append(value.isNull() || value.toString().isEmpty() ? QVariant(notAvailable()) : QVariant(value.toString()));
    }
    return values;
}

qreal KVPlaneFlightViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath)
{
    switch (indexPath.row) {
    case General:
        return KVPlaneFlightOverviewViewCell::height();
    case Route:
        return routeRowHeight();
    case Designator:
        return designatorRowHeight();
    case ExtraRoute:
        return KVPlaneFlightRouteViewCell::height();
    case Speed:
        return KVPlaneFlightSpeedViewCell::height();
    case Schedule:
        return KVPlaneFlightScheduleViewCell::height();
    case Operation:
        // Measured from the same values the cell is filled with, so the row fits its wrapped class
        // lists.
        return KVPlaneFlightOperationViewCell::heightWithData(operationValues());
    case Aircraft:
        return KVPlaneFlightAircraftViewCell::height();
    default:
        // Rows outside the enum get no height.
        return 0;
    }
}

platform::TableViewCell *KVPlaneFlightViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                             const platform::IndexPath &indexPath)
{
    KVPlaneDetailViewController *detail = detailController();
    // Without a detail controller, every row is a plain empty cell.
    if (!detail)
        return new platform::TableViewCell;
    const KVPlaneDetailModel &model = detail->model();
    switch (indexPath.row) {
    case General: {
        auto *cell = dynamic_cast<KVPlaneFlightOverviewViewCell *>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("GeneralViewCell")));
        // Only a newly made cell is sized, laid out and wired; a reused one keeps its chart and
        // button target. m_chartCell follows the latest new cell.
        if (!cell) {
            cell = new KVPlaneFlightOverviewViewCell;
            cell->setGeometry(0, 0, tableView->viewport()->width(), int(KVPlaneFlightOverviewViewCell::height()));
            // Lays the cell out at the table's width first, so the chart area has its real size
            // when the chart and notices are placed.
            cell->layoutSubviews();
            m_chartCell = cell;
            setupFlightGraphInView(cell->chartContainerView());
            cell->chartButton()->addTarget(this, [this](platform::Button *) { viewChartFullscreen(); });
        }
        cell->setData({airlineText(), model.flightNo()});
        return cell;
    }
    case Route:
        return routeCell(tableView);
    case Designator:
        return designatorCell(tableView);
    case ExtraRoute: {
        auto *cell = dequeue<KVPlaneFlightRouteViewCell>(tableView, QStringLiteral("ExtraRouteViewCell"));
        // Without schedule data, the cell's values are left as they were.
        if (const std::optional<QVariantMap> &schedule = model.oagData()) {
            bool isNumber = false;
            // The distance is parsed from its text, and a value that is not a number passes a null
            // value.
            const double miles = schedule->value(QStringLiteral("distance")).toString().toDouble(&isNumber);
            cell->setData({isNumber ? QVariant(KVFlightDataManager::sharedInstance().formattedDistanceWithValue(miles))
                                    : QVariant(),
                           KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("departure_terminal_indicator"))),
                           KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("arrival_terminal_indicator")))});
        }
        return cell;
    }
    case Speed: {
        auto *cell = dequeue<KVPlaneFlightSpeedViewCell>(tableView, QStringLiteral("SpeedViewCell"));
        // Speed and altitude are filled even without schedule data.
        cell->setData({model.speedWithKts(), model.altitude()});
        return cell;
    }
    case Schedule: {
        auto *cell = dequeue<KVPlaneFlightScheduleViewCell>(tableView, QStringLiteral("ScheduleViewCell"));
        if (model.oagData()) {
            cell->setData({KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("departure_time_formatted"))),
                           KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("arrival_time_formatted"))),
                           model.statusPair(),
                           KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("arrival_day_formatted"))),
                           KVDetailTableViewCell::valueOf(model.scheduleText(QStringLiteral("elapsed_journey_time_formatted")))});
        }
        return cell;
    }
    case Operation: {
        auto *cell = dequeue<KVPlaneFlightOperationViewCell>(tableView, QStringLiteral("OperationViewCell"));
        if (model.oagData())
            cell->setData(operationValues());
        return cell;
    }
    case Aircraft: {
        auto *cell = dequeue<KVPlaneFlightAircraftViewCell>(tableView, QStringLiteral("AircraftViewCell"), true);
        // Without an airframe record, the cell is returned as dequeued.
        if (!model.airframeRecord())
            return cell;
        const QStringList names = model.aircraftData();
        // The names count as known only with more than two entries. The second field then shows
        // the first name, and the third joins the first two with a space.
        const bool known = names.size() > 2;
        cell->setData({KVDetailTableViewCell::valueOf(model.airframeText(QStringLiteral("ICAO_Type"))),
                       known ? names[0] : notAvailable(),
                       known ? platform::format(QStringLiteral("%@ %@"), names[0], names[1]) : notAvailable()});
        return cell;
    }
    default:
        // Unknown rows get a plain empty cell.
        return new platform::TableViewCell;
    }
}
