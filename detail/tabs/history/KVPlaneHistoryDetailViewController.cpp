#include "detail/tabs/history/KVPlaneHistoryDetailViewController.h"

#include "core/history/KVFlightArchive.h"
#include "core/lookup/KVFlightDataManager.h"
#include "detail/tabs/history/KVPlaneHistoryDetailViewCell.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/geo/MapPolyline.h"
#include "platform/map/MapPinAnnotationView.h"
#include "platform/map/MapPolylineView.h"
#include "platform/map/MapView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

namespace {

const QString kPinIdentifier = QStringLiteral("Pin");

platform::Label *routeMapLabel(qreal size, const QColor &color)
{
    auto *label = new platform::Label;
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), size));
    label->setTextColor(color);
    return label;
}

QString caption(const QString &key)
{
    return platform::format(QStringLiteral("%@:"), platform::localized(key));
}

} // namespace

KVPlaneHistoryDetailViewController::KVPlaneHistoryDetailViewController(QObject *parent)
    : KVPlaneDetailBaseViewController(parent)
{
}

KVPlaneHistoryDetailViewController::~KVPlaneHistoryDetailViewController()
{
    cancelTrackRequest();
    if (m_mapView)
        m_mapView->setDelegate(nullptr);
}

void KVPlaneHistoryDetailViewController::buildView()
{
    QWidget *root = view();
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *panel = new KVPlaneHistoryDetailViewCell;
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 6, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    const QColor captionColour(96, 104, 120);
    const QColor valueColour(33, 38, 48);
    m_flightNoDescriptionLabel = routeMapLabel(13, captionColour);
    m_routeDescriptionLabel = routeMapLabel(13, captionColour);
    m_fromDescriptionLabel = routeMapLabel(13, captionColour);
    m_toDescriptionLabel = routeMapLabel(13, captionColour);
    m_flightNoLabel = routeMapLabel(13, valueColour);
    m_routeLabel = routeMapLabel(13, valueColour);
    m_fromLabel = routeMapLabel(13, valueColour);
    m_toLabel = routeMapLabel(13, valueColour);
    m_distanceLabel = routeMapLabel(13, QColor(40, 80, 160));
    const std::pair<platform::Label *, platform::Label *> rows[] = {
        {m_flightNoDescriptionLabel, m_flightNoLabel},
        {m_routeDescriptionLabel, m_routeLabel},
        {m_fromDescriptionLabel, m_fromLabel},
        {m_toDescriptionLabel, m_toLabel},
    };
    int row = 0;
    for (const auto &[captionLabel, value] : rows) {
        captionLabel->setMinimumHeight(18);
        value->setMinimumHeight(18);
        grid->addWidget(captionLabel, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    m_distanceLabel->setMinimumHeight(18);
    grid->addWidget(m_distanceLabel, row, 0, 1, 2);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 1);
    column->addWidget(panel);

    m_mapView = new platform::MapView;
    m_mapView->setDelegate(this);
    column->addWidget(m_mapView, 1);

    m_infoBottom = routeMapLabel(12, Qt::white);
    m_infoBottom->setTextAlignment(Qt::AlignHCenter);
    m_infoBottom->setBackgroundColor(QColor(40, 46, 58));
    m_infoBottom->setMinimumHeight(24);
    column->addWidget(m_infoBottom);
}

void KVPlaneHistoryDetailViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    buildView();
    m_flightNoDescriptionLabel->setText(caption(QStringLiteral("Flight Number")));
    m_routeDescriptionLabel->setText(caption(QStringLiteral("Route")));
    m_fromDescriptionLabel->setText(caption(QStringLiteral("From")));
    m_toDescriptionLabel->setText(caption(QStringLiteral("To")));
    grabURLInBackground(m_flight.flightID());
    setTitle(m_flight.flightno());
}

void KVPlaneHistoryDetailViewController::viewWillAppear(bool animated)
{
    KVPlaneDetailBaseViewController::viewWillAppear(animated);
    placeRoute();
}

void KVPlaneHistoryDetailViewController::viewDidDisappear(bool animated)
{
    KVPlaneDetailBaseViewController::viewDidDisappear(animated);
    // Popped: the track is of no use any more.
    if (!navigationController())
        cancelTrackRequest();
}

void KVPlaneHistoryDetailViewController::cancelTrackRequest()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

bool KVPlaneHistoryDetailViewController::isLoadingTrack() const
{
    const std::shared_ptr<platform::HttpOperation> request = m_trackRequest.lock();
    return request && !request->isFinished() && !request->isCancelled();
}

void KVPlaneHistoryDetailViewController::placeRoute()
{
    if (m_route || !m_mapView)
        return;
    const KVFlightLookups &lookups = m_lookups ? *m_lookups : KVFlightDataManager::sharedInstance().lookups();
    m_route.emplace(m_flight, lookups);
    m_infoBottom->setText(m_route->infoText());
    m_firstAirport = m_route->firstAirport();
    if (m_route->fromName())
        m_fromLabel->setText(*m_route->fromName());
    if (m_route->toName())
        m_toLabel->setText(*m_route->toName());
    if (const std::optional<QString> distance = m_route->distanceText())
        m_distanceLabel->setText(*distance);
    m_flightNoLabel->setText(m_flight.flightno());
    m_routeLabel->setText(m_flight.route());
    std::vector<std::shared_ptr<platform::MapAnnotation>> pins(m_route->airportPins().begin(),
                                                               m_route->airportPins().end());
    m_mapView->addAnnotations(pins);
    m_airportLocations = m_route->airportLocations();
}

void KVPlaneHistoryDetailViewController::grabURLInBackground(const QString &flightID)
{
    if (!m_queue)
        m_queue = platform::OperationQueue::create(QStringLiteral("flight track"));
    platform::HttpClient client(platform::Service::AppApi);
    QPointer<KVPlaneHistoryDetailViewController> self(this);
    auto request = client.operation(client.get(KVFlightArchive::flightTrackPath(flightID)), platform::HttpReplyKind::Json,
                                    [self](const platform::HttpResult &result) {
                                        if (!self || !result.success || !result.json.isObject())
                                            return;
                                        self->parseJSON(QJsonValue(result.json.object()));
                                    });
    m_trackRequest = request;
    m_queue->addOperation(request);
}

void KVPlaneHistoryDetailViewController::parseJSON(const QJsonValue &reply)
{
    if (!m_mapView)
        return;
    // The airports must be in place before the line can run between them.
    placeRoute();
    const KVRouteMap::Track track = m_route->trackFor(KVFlightArchive::trackFromReply(reply));
    if (!track.pins.empty()) {
        std::vector<std::shared_ptr<platform::MapAnnotation>> pins(track.pins.begin(), track.pins.end());
        m_mapView->addAnnotations(pins);
    }
    if (m_line)
        m_mapView->removeOverlay(m_line);
    m_line = std::make_shared<platform::MapPolyline>(platform::MapPolyline::fromCoordinates(track.points));
    m_mapView->addOverlay(m_line);
    m_points = track.points;
    zoomToFitMapAnnotations(m_mapView);
}

void KVPlaneHistoryDetailViewController::zoomToFitMapAnnotations(platform::MapView *mapView)
{
    if (!mapView)
        return;
    std::vector<platform::Coordinate> coordinates;
    for (const auto &annotation : mapView->annotations())
        coordinates.push_back(annotation->coordinate());
    const std::optional<platform::CoordinateRegion> region = KVRouteMap::regionToFit(coordinates);
    if (!region)
        return;
    mapView->setRegion(mapView->regionThatFits(*region), true);
}

std::shared_ptr<platform::MapAnnotationView>
KVPlaneHistoryDetailViewController::routePinView(platform::MapView &mapView,
                                                 const std::shared_ptr<platform::MapAnnotation> &annotation, bool origin)
{
    auto pin = std::dynamic_pointer_cast<platform::MapPinAnnotationView>(
        mapView.dequeueReusableAnnotationView(kPinIdentifier));
    if (!pin) {
        pin = std::make_shared<platform::MapPinAnnotationView>(annotation, kPinIdentifier);
        pin->setAnimatesDrop(true);
        pin->setCanShowCallout(true);
    }
    // A reused pin is coloured for its new annotation too.
    pin->setPinColor(origin ? platform::MapPinAnnotationView::PinColor::Green
                            : platform::MapPinAnnotationView::PinColor::Red);
    return pin;
}

void KVPlaneHistoryDetailViewController::selectOrigin(platform::MapView &mapView, const KVRouteMap &route)
{
    for (const auto &annotation : mapView.annotations())
        if (route.isOrigin(*annotation))
            mapView.selectAnnotation(annotation, false);
}

std::shared_ptr<platform::MapOverlayView>
KVPlaneHistoryDetailViewController::trackLineView(const std::shared_ptr<platform::MapOverlay> &overlay)
{
    auto line = std::dynamic_pointer_cast<platform::MapPolyline>(overlay);
    if (!line)
        return nullptr;
    auto view = std::make_shared<platform::MapPolylineView>(line);
    view->setStrokeColor(QColor(0, 0, 255));
    view->setLineWidth(kLineWidth);
    return view;
}

std::shared_ptr<platform::MapAnnotationView>
KVPlaneHistoryDetailViewController::viewForAnnotation(platform::MapView &mapView,
                                                      const std::shared_ptr<platform::MapAnnotation> &annotation)
{
    return routePinView(mapView, annotation, m_route && m_route->isOrigin(*annotation));
}

void KVPlaneHistoryDetailViewController::didAddAnnotationViews(
    platform::MapView &mapView, const std::vector<std::shared_ptr<platform::MapAnnotationView>> &)
{
    if (m_route)
        selectOrigin(mapView, *m_route);
}

std::shared_ptr<platform::MapOverlayView>
KVPlaneHistoryDetailViewController::viewForOverlay(platform::MapView &,
                                                   const std::shared_ptr<platform::MapOverlay> &overlay)
{
    return trackLineView(overlay);
}
