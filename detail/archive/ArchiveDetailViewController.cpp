/*
 * Shows one archived flight as a map: a word-wrapped route text on top, the map in the middle and
 * a one-line note at the bottom, laid out by hand whenever the root view is resized. The route
 * drawing member holds the route and track data. The track is requested at load, and the route's
 * airports are placed on each appearance. When the track reply arrives, the airports are placed
 * again before the line is drawn. Map delegate calls are forwarded to the drawing member, and the
 * track request is cancelled once the screen has left its navigation stack.
 */
#include "detail/archive/ArchiveDetailViewController.h"

#include "core/lookup/KVFlightDataManager.h"
#include "platform/map/MapView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace {

// Room around the route text, and the height of the note under the map.
constexpr int kArchiveTextMargin = 8;
// The note has a fixed height; the map takes whatever height remains between the text and the
// note.
constexpr int kArchiveNoteHeight = 26;

// Makes a label on the given parent in the "Collator" font at the given point size and color.
platform::Label *archiveMapLabel(QWidget *parent, qreal size, const QColor &color)
{
    auto *label = new platform::Label(parent);
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), size));
    label->setTextColor(color);
    return label;
}

} // namespace

ArchiveDetailViewController::ArchiveDetailViewController(QObject *parent) : platform::ViewController(parent) {}

// The map's delegate is cleared so the map cannot call back into a controller that is being
// destroyed.
ArchiveDetailViewController::~ArchiveDetailViewController()
{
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

    // Zero lines lets the text wrap to any height, which layoutContent then measures.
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
    // Resize events on the root view drive layoutContent, since no layout object is used here.
    root->installEventFilter(this);
    layoutContent();
}

bool ArchiveDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the root view trigger a relayout, and every event is still passed on to the
    // base class.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutContent();
    return platform::ViewController::eventFilter(watched, event);
}

void ArchiveDetailViewController::layoutContent()
{
    // Returns early until buildView has created all three widgets.
    if (!m_detailTextView || !m_mapView || !m_infoBottom)
        return;
    const QWidget *root = view();
    const int width = root->width();
    const int textWidth = std::max(0, width - 2 * kArchiveTextMargin);
    // The text is measured at the available width with a height cap of 10000. For example, a width
    // of 320 gives textWidth 304; if the text needs 40.2 points, textHeight is 41 + 16 = 57.
    const QSizeF needed = m_detailTextView->sizeThatFits(QSizeF(textWidth, 10000));
    const int textHeight = int(std::ceil(needed.height())) + 2 * kArchiveTextMargin;
    m_detailTextView->setGeometry(kArchiveTextMargin, 0, textWidth, textHeight);
    // The note never rises above the bottom of the text, so on a short view the map gets zero
    // height. For example, a height of 480 gives noteTop 454 and a 397 point map under a 57 point
    // text.
    const int noteTop = std::max(textHeight, root->height() - kArchiveNoteHeight);
    m_mapView->setGeometry(0, textHeight, width, noteTop - textHeight);
    m_infoBottom->setGeometry(0, noteTop, width, kArchiveNoteHeight);
}

void ArchiveDetailViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    buildView();
    // The track request starts at load, before the first appearance, and its reply goes to
    // parseJSON.
    grabURLInBackground(m_flight.flightID());
    setTitle(m_flight.flightno());
}

void ArchiveDetailViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Runs on every appearance; the drawing member's result decides whether the texts are updated.
    placeRoute();
}

void ArchiveDetailViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    // Popped: the track is of no use any more.
    if (!navigationController())
        m_drawing.cancelTrackRequest();
}

void ArchiveDetailViewController::placeRoute()
{
    if (!m_mapView)
        return;
    // Lookups given through setLookups take priority over the shared ones; the pointer is not
    // owned.
    const KVFlightLookups &lookups = m_lookups ? *m_lookups : KVFlightDataManager::sharedInstance().lookups();
    // KnownOnly names only the airports found in the lookups. A false return leaves the texts and
    // layout as they were.
    if (!m_drawing.placeRoute(*m_mapView, m_flight, lookups, KVRouteMap::CodeNames::KnownOnly))
        return;
    m_infoBottom->setText(m_drawing.route()->infoText());
    m_detailTextView->setText(m_drawing.route()->detailText());
    // Relayout is needed because the new detail text may wrap to a different height.
    layoutContent();
}

void ArchiveDetailViewController::grabURLInBackground(const QString &flightID)
{
    QPointer<ArchiveDetailViewController> self(this);
    // The guarded pointer drops a reply that arrives after the controller is gone.
    m_drawing.requestTrack(flightID, [self](const QJsonValue &reply) {
        if (self)
            self->parseJSON(reply);
    });
}

void ArchiveDetailViewController::parseJSON(const QJsonValue &reply)
{
    // Without a map, buildView has not run, and the reply is dropped.
    if (!m_mapView)
        return;
    // The airports must be in place before the line can run between them.
    placeRoute();
    m_drawing.drawTrack(*m_mapView, reply);
}

void ArchiveDetailViewController::zoomToFitMapAnnotations(platform::MapView *mapView)
{
    if (mapView)
        KVRouteMapDrawing::zoomToFit(*mapView);
}

std::shared_ptr<platform::MapAnnotationView>
ArchiveDetailViewController::viewForAnnotation(platform::MapView &mapView,
                                               const std::shared_ptr<platform::MapAnnotation> &annotation)
{
    return m_drawing.viewForAnnotation(mapView, annotation);
}

void ArchiveDetailViewController::didAddAnnotationViews(platform::MapView &mapView,
                                                        const std::vector<std::shared_ptr<platform::MapAnnotationView>> &)
{
    // Once pins are added, the drawing member selects the origin pin.
    m_drawing.selectOrigin(mapView);
}

std::shared_ptr<platform::MapOverlayView>
ArchiveDetailViewController::viewForOverlay(platform::MapView &, const std::shared_ptr<platform::MapOverlay> &overlay)
{
    // Overlay views come from a static helper and do not depend on this controller's state.
    return KVRouteMapDrawing::viewForOverlay(overlay);
}
