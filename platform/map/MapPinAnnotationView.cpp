/*
 * Draws the pin as a shaded head on a grey needle. When drops are on, it also animates the centre
 * offset from high above down to the resting offset each time the view is put on a map. The
 * resting offset set in the constructor is the fixed reference: stopDrop, reuse and destruction
 * all snap back to it. Each animation step moves the offset and asks the map view's canvas to
 * repaint.
 */
#include "platform/map/MapPinAnnotationView.h"

#include "platform/map/MapCanvas.h"
#include "platform/map/MapView.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>

namespace platform {

namespace {

constexpr double kPinWidth = 18.0;
constexpr double kPinHeight = 30.0;
constexpr double kHeadRadius = 7.0;

} // namespace

MapPinAnnotationView::MapPinAnnotationView(std::shared_ptr<MapAnnotation> annotation, const QString &reuseIdentifier)
    : MapAnnotationView(std::move(annotation), reuseIdentifier)
{
    // The drawing in draw() fills this 18 by 30 box, with the head at the top and the needle down
    // to the bottom edge.
    setSize(QSizeF(kPinWidth, kPinHeight));
    // The needle's tip, at the bottom middle, stands on the coordinate.
    m_restingOffset = QPointF(0.0, -kPinHeight / 2.0);
    setCenterOffset(m_restingOffset);
    setCalloutOffset(QPointF(0.0, 2.0));
}

MapPinAnnotationView::~MapPinAnnotationView()
{
    // The animation's lambda captures this, so it is disconnected and stopped before the view goes
    // away.
    stopDrop();
}

QColor MapPinAnnotationView::colorOf(PinColor color)
{
    switch (color) {
    case PinColor::Green:
        return QColor(46, 170, 60);
    case PinColor::Purple:
        return QColor(150, 70, 200);
    case PinColor::Red:
        break;
    }
    // Red, and any value outside the three cases, falls through to this default.
    return QColor(214, 44, 40);
}

void MapPinAnnotationView::setPinColor(PinColor color)
{
    if (m_pinColor == color)
        return;
    m_pinColor = color;
    setNeedsDisplay();
}

bool MapPinAnnotationView::isDropping() const
{
    return m_drop && m_drop->state() == QAbstractAnimation::Running;
}

void MapPinAnnotationView::stopDrop()
{
    if (m_drop) {
        // Disconnected first so that the lambda cannot move the pin while the animation is being
        // torn down.
        m_drop->disconnect();
        m_drop->stop();
        m_drop.reset();
    }
    // Runs even when there is no drop, so every call leaves the pin resting.
    setCenterOffset(m_restingOffset);
}

void MapPinAnnotationView::prepareForReuse()
{
    MapAnnotationView::prepareForReuse();
    stopDrop();
}

void MapPinAnnotationView::didMoveToMapView()
{
    // A new or reused view cancels any drop still running before deciding whether to start
    // another.
    stopDrop();
    MapView *map = mapView();
    if (!m_animatesDrop || !map)
        return;
    // From above the top of the map (or at least a pin's height up) down to the resting place.
    const double fall = std::max<double>(map->height(), kPinHeight * 4.0);
    m_drop = std::make_unique<QVariantAnimation>();
    m_drop->setDuration(int(kDropSeconds * 1000.0));
    m_drop->setStartValue(m_restingOffset.y() - fall);
    m_drop->setEndValue(m_restingOffset.y());
    m_drop->setEasingCurve(QEasingCurve::InQuad);
    // The animation is also the context object, so resetting m_drop ends the connection with it.
    QObject::connect(m_drop.get(), &QVariantAnimation::valueChanged, m_drop.get(), [this](const QVariant &value) {
        setCenterOffset(QPointF(m_restingOffset.x(), value.toDouble()));
        if (MapView *view = mapView())
            view->canvas()->update();
    });
    // Lifted at once so the pin is not seen at its resting place before the first animated value
    // arrives.
    setCenterOffset(QPointF(m_restingOffset.x(), m_restingOffset.y() - fall));
    m_drop->start();
}

void MapPinAnnotationView::draw(QPainter &painter)
{
    const QColor head = colorOf(m_pinColor);
    const double cx = kPinWidth / 2.0;
    // The needle.
    painter.setPen(QPen(QColor(110, 110, 110), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Runs from the head's bottom (y 14) to 0.8 above the box's bottom, so the 1.6-wide round cap
    // stays inside the 30-point height.
    painter.drawLine(QPointF(cx, kHeadRadius * 2.0), QPointF(cx, kPinHeight - 0.8));
    // The head, with a darker rim and a highlight.
    QRadialGradient shade(QPointF(cx - 2.0, kHeadRadius - 2.0), kHeadRadius * 1.4);
    shade.setColorAt(0.0, head.lighter(160));
    shade.setColorAt(0.45, head);
    shade.setColorAt(1.0, head.darker(150));
    painter.setPen(QPen(head.darker(180), 1.0));
    painter.setBrush(shade);
    // A radius of 6.5 centred at y 7.5, plus the 1-point rim, spans x 2 to 16 and so fits the
    // 18-point width.
    painter.drawEllipse(QPointF(cx, kHeadRadius + 0.5), kHeadRadius - 0.5, kHeadRadius - 0.5);
}

} // namespace platform
