/*
 * Shows the route map of one archived flight as a single column: a grid of caption and value
 * labels on the light strip, the map view taking the remaining height, and a dark info line at the
 * bottom. The route drawing member holds the airport pins, the track line and the track request.
 * This controller fills the labels from that drawing and passes the map's delegate calls on to it.
 * viewDidLoad builds the widgets and starts the track request, and viewWillAppear places the
 * airports. A reply places the route again before drawing the track, so the line always has its
 * airports even if it arrives before the first appearance.
 */
#include "detail/tabs/history/KVPlaneHistoryDetailViewController.h"

#include "core/lookup/KVFlightDataManager.h"
#include "detail/tabs/history/KVPlaneHistoryDetailViewCell.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/map/MapView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// Makes a parentless label in the Collator font; it gets its parent when the layout adds it to a
// widget.
platform::Label *routeMapLabel(qreal size, const QColor &color)
{
    auto *label = new platform::Label;
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), size));
    label->setTextColor(color);
    return label;
}

// Appends a colon to the localized caption, for example "Route" becomes "Route:" when the
// localization returns the key unchanged.
QString caption(const QString &key)
{
    return platform::format(QStringLiteral("%@:"), platform::localized(key));
}

} // namespace

KVPlaneHistoryDetailViewController::KVPlaneHistoryDetailViewController(QObject *parent)
    : KVPlaneDetailBaseViewController(parent)
{
}

// Detaches this controller from the map, so a map that is still alive makes no delegate calls into
// a destroyed object.
KVPlaneHistoryDetailViewController::~KVPlaneHistoryDetailViewController()
{
    if (m_mapView)
        m_mapView->setDelegate(nullptr);
}

// Must run before anything touches the labels or the map, since all of them are null until it
// runs.
void KVPlaneHistoryDetailViewController::buildView()
{
    QWidget *root = view();
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The panel paints the grey strip, and the grid on it has captions in column 0 and values in
    // column 1.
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
    // Rows 0 to 3 of the grid, in this order: flight number, route, origin, destination.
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
    // After the loop, row is 4, so the distance takes the fifth row and spans both columns.
    grid->addWidget(m_distanceLabel, row, 0, 1, 2);
    // Captions get at least 100 px of width, and any extra width goes to the values.
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 1);
    column->addWidget(panel);

    m_mapView = new platform::MapView;
    m_mapView->setDelegate(this);
    // A stretch of 1 gives the map all the spare height, while the panel and the info line keep
    // their natural heights.
    column->addWidget(m_mapView, 1);

    m_infoBottom = routeMapLabel(12, Qt::white);
    m_infoBottom->setTextAlignment(Qt::AlignHCenter);
    m_infoBottom->setBackgroundColor(QColor(40, 46, 58));
    m_infoBottom->setMinimumHeight(24);
    column->addWidget(m_infoBottom);
}

// The base class runs first, then buildView; the captions can only be set after that because the
// labels do not exist before it.
void KVPlaneHistoryDetailViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    buildView();
    m_flightNoDescriptionLabel->setText(caption(QStringLiteral("Flight Number")));
    m_routeDescriptionLabel->setText(caption(QStringLiteral("Route")));
    m_fromDescriptionLabel->setText(caption(QStringLiteral("From")));
    m_toDescriptionLabel->setText(caption(QStringLiteral("To")));
    // The track is asked for at load time rather than at appearance, so the reply can come back
    // while the screen is still being shown.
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
        m_drawing.cancelTrackRequest();
}

// When the drawing's placeRoute returns false, the method returns at once and every label keeps
// the text it had.
void KVPlaneHistoryDetailViewController::placeRoute()
{
    if (!m_mapView)
        return;
    // Injected lookups take precedence over the shared ones from the data manager.
    const KVFlightLookups &lookups = m_lookups ? *m_lookups : KVFlightDataManager::sharedInstance().lookups();
    if (!m_drawing.placeRoute(*m_mapView, m_flight, lookups, KVRouteMap::CodeNames::UnknownNamed))
        return;
    const KVRouteMap &route = *m_drawing.route();
    m_infoBottom->setText(route.infoText());
    // Origin and destination names are optional, and an absent name leaves its label unchanged.
    if (route.fromName())
        m_fromLabel->setText(*route.fromName());
    if (route.toName())
        m_toLabel->setText(*route.toName());
    // The distance label is set only when the route can give a distance text.
    if (const std::optional<QString> distance = route.distanceText())
        m_distanceLabel->setText(*distance);
    // Flight number and route come from the archived flight itself, not from the route lookup.
    m_flightNoLabel->setText(m_flight.flightno());
    m_routeLabel->setText(m_flight.route());
}

void KVPlaneHistoryDetailViewController::grabURLInBackground(const QString &flightID)
{
    // The reply is dropped when this controller has been destroyed before the request finished.
    QPointer<KVPlaneHistoryDetailViewController> self(this);
    m_drawing.requestTrack(flightID, [self](const QJsonValue &reply) {
        if (self)
            self->parseJSON(reply);
    });
}

void KVPlaneHistoryDetailViewController::parseJSON(const QJsonValue &reply)
{
    // Without a map there is nothing to draw into, so the reply is ignored.
    if (!m_mapView)
        return;
    // The airports must be in place before the line can run between them.
    placeRoute();
    m_drawing.drawTrack(*m_mapView, reply);
}

// A null map is ignored; otherwise the shared drawing code fits the map to its pins.
void KVPlaneHistoryDetailViewController::zoomToFitMapAnnotations(platform::MapView *mapView)
{
    if (mapView)
        KVRouteMapDrawing::zoomToFit(*mapView);
}

std::shared_ptr<platform::MapAnnotationView>
KVPlaneHistoryDetailViewController::viewForAnnotation(platform::MapView &mapView,
                                                      const std::shared_ptr<platform::MapAnnotation> &annotation)
{
    // Pin views come from the drawing, which knows which airport each annotation stands for.
    return m_drawing.viewForAnnotation(mapView, annotation);
}

void KVPlaneHistoryDetailViewController::didAddAnnotationViews(
    platform::MapView &mapView, const std::vector<std::shared_ptr<platform::MapAnnotationView>> &)
{
    // Once the pins are on the map, the drawing selects the origin pin.
    m_drawing.selectOrigin(mapView);
}

std::shared_ptr<platform::MapOverlayView>
KVPlaneHistoryDetailViewController::viewForOverlay(platform::MapView &,
                                                   const std::shared_ptr<platform::MapOverlay> &overlay)
{
    // Overlay views depend only on the overlay, so the static drawing helper is used and no map
    // state is needed.
    return KVRouteMapDrawing::viewForOverlay(overlay);
}
