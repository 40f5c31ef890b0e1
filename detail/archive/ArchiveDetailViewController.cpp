#include "detail/archive/ArchiveDetailViewController.h"

#include "core/history/Airport.h"
#include "core/history/KVFlightArchive.h"
#include "core/lookup/KVFlightDataManager.h"
#include "detail/tabs/history/KVPlaneHistoryDetailViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/geo/MapPolyline.h"
#include "platform/map/MapView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Room around the route text, and the height of the note under the map.
constexpr int kArchiveTextMargin = 8;
constexpr int kArchiveNoteHeight = 26;

platform::Label *archiveMapLabel(QWidget *parent, qreal size, const QColor &color)
{
    auto *label = new platform::Label(parent);
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), size));
    label->setTextColor(color);
    return label;
}

} // namespace

ArchiveDetailViewController::ArchiveDetailViewController(QObject *parent) : platform::ViewController(parent) {}

ArchiveDetailViewController::~ArchiveDetailViewController()
{
    cancelTrackRequest();
    if (m_mapView)
        m_mapView->setDelegate(nullptr);
}

void ArchiveDetailViewController::buildView()
{
    QWidget *root = view();
    QPalette palette = root->palette();
    palette.setBrush(QPalette::Window, QBrush(platform::Image::named(QStringLiteral("Cloth")).image()));
    root->setPalette(palette);
    root->setAutoFillBackground(true);

    m_detailTextView = archiveMapLabel(root, 14, QColor(30, 34, 42));
    m_detailTextView->setNumberOfLines(0);
    m_detailTextView->setLineBreakMode(platform::LineBreakMode::WordWrap);
    m_detailTextView->setShadowColor(QColor(255, 255, 255, 200));
    m_detailTextView->setShadowOffset(QPointF(0, 1));

    m_mapView = new platform::MapView(root);
    m_mapView->setDelegate(this);

    m_infoBottom = archiveMapLabel(root, 12, QColor(52, 56, 66));
    m_infoBottom->setTextAlignment(Qt::AlignHCenter);
    m_infoBottom->setShadowColor(QColor(255, 255, 255, 200));
    m_infoBottom->setShadowOffset(QPointF(0, 1));
    root->installEventFilter(this);
    layoutContent();
}

bool ArchiveDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutContent();
    return platform::ViewController::eventFilter(watched, event);
}

void ArchiveDetailViewController::layoutContent()
{
    if (!m_detailTextView || !m_mapView || !m_infoBottom)
        return;
    const QWidget *root = view();
    const int width = root->width();
    const int textWidth = std::max(0, width - 2 * kArchiveTextMargin);
    const QSizeF needed = m_detailTextView->sizeThatFits(QSizeF(textWidth, 10000));
    const int textHeight = int(std::ceil(needed.height())) + 2 * kArchiveTextMargin;
    m_detailTextView->setGeometry(kArchiveTextMargin, 0, textWidth, textHeight);
    const int noteTop = std::max(textHeight, root->height() - kArchiveNoteHeight);
    m_mapView->setGeometry(0, textHeight, width, noteTop - textHeight);
    m_infoBottom->setGeometry(0, noteTop, width, kArchiveNoteHeight);
}

void ArchiveDetailViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    buildView();
    grabURLInBackground(m_flight.flightID());
    setTitle(m_flight.flightno());
}

void ArchiveDetailViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    placeRoute();
}

void ArchiveDetailViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    // Popped: the track is of no use any more.
    if (!navigationController())
        cancelTrackRequest();
}

void ArchiveDetailViewController::cancelTrackRequest()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

bool ArchiveDetailViewController::isLoadingTrack() const
{
    const std::shared_ptr<platform::HttpOperation> request = m_trackRequest.lock();
    return request && !request->isFinished() && !request->isCancelled();
}

void ArchiveDetailViewController::placeRoute()
{
    if (m_route || !m_mapView)
        return;
    const KVFlightLookups &lookups = m_lookups ? *m_lookups : KVFlightDataManager::sharedInstance().lookups();
    m_route.emplace(m_flight, lookups, KVRouteMap::CodeNames::KnownOnly);
    m_infoBottom->setText(m_route->infoText());
    m_firstAirport = m_route->firstAirport();
    m_detailTextView->setText(m_route->detailText());
    layoutContent();
    std::vector<std::shared_ptr<platform::MapAnnotation>> pins(m_route->airportPins().begin(),
                                                               m_route->airportPins().end());
    m_mapView->addAnnotations(pins);
    m_airportLocations = m_route->airportLocations();
}

void ArchiveDetailViewController::grabURLInBackground(const QString &flightID)
{
    if (!m_queue)
        m_queue = platform::OperationQueue::create(QStringLiteral("older flight track"));
    platform::HttpClient client(platform::Service::AppApi);
    QPointer<ArchiveDetailViewController> self(this);
    auto request = client.operation(client.get(KVFlightArchive::flightTrackPath(flightID)), platform::HttpReplyKind::Json,
                                    [self](const platform::HttpResult &result) {
                                        if (!self || !result.success || !result.json.isObject())
                                            return;
                                        self->parseJSON(QJsonValue(result.json.object()));
                                    });
    m_trackRequest = request;
    m_queue->addOperation(request);
}

void ArchiveDetailViewController::parseJSON(const QJsonValue &reply)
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

void ArchiveDetailViewController::zoomToFitMapAnnotations(platform::MapView *mapView)
{
    if (!mapView)
        return;
    std::vector<platform::Coordinate> coordinates;
    for (const auto &annotation : mapView->annotations()) {
        // An airport of the route without a place of its own stands nowhere.
        const auto airport = std::dynamic_pointer_cast<Airport>(annotation);
        if (airport && !airport->subtitle().isEmpty() && !airport->airportloc())
            continue;
        coordinates.push_back(annotation->coordinate());
    }
    const std::optional<platform::CoordinateRegion> region = KVRouteMap::regionToFit(coordinates);
    if (!region)
        return;
    mapView->setRegion(mapView->regionThatFits(*region), true);
}

std::shared_ptr<platform::MapAnnotationView>
ArchiveDetailViewController::viewForAnnotation(platform::MapView &mapView,
                                               const std::shared_ptr<platform::MapAnnotation> &annotation)
{
    return KVPlaneHistoryDetailViewController::routePinView(mapView, annotation,
                                                            m_route && m_route->isOrigin(*annotation));
}

void ArchiveDetailViewController::didAddAnnotationViews(platform::MapView &mapView,
                                                        const std::vector<std::shared_ptr<platform::MapAnnotationView>> &)
{
    if (m_route)
        KVPlaneHistoryDetailViewController::selectOrigin(mapView, *m_route);
}

std::shared_ptr<platform::MapOverlayView>
ArchiveDetailViewController::viewForOverlay(platform::MapView &, const std::shared_ptr<platform::MapOverlay> &overlay)
{
    return KVPlaneHistoryDetailViewController::trackLineView(overlay);
}
