/*
 * Draws an airport as the image "airport.png", centred in a view of fixed size and loaded again on
 * each draw. It asks for a redraw when its annotation is set or the view is reused.
 */
#include "map/QUILAirportAnnotationView.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/BundleImages.h"

#include <QPainter>

#include <cmath>

QUILAirportAnnotationView::QUILAirportAnnotationView(std::shared_ptr<platform::MapAnnotation> annotation,
                                                     const QString &reuseIdentifier)
    : platform::MapAnnotationView(std::move(annotation), reuseIdentifier)
{
    setSize(QSizeF(kWidth, kHeight));
    setNeedsDisplay();
}

QUILAirportAnnotationView::~QUILAirportAnnotationView() = default;

void QUILAirportAnnotationView::setAnnotation(std::shared_ptr<platform::MapAnnotation> annotation)
{
    platform::MapAnnotationView::setAnnotation(std::move(annotation));
    setNeedsDisplay();
}

void QUILAirportAnnotationView::prepareForReuse()
{
    platform::MapAnnotationView::prepareForReuse();
    setNeedsDisplay();
}

void QUILAirportAnnotationView::draw(QPainter &painter)
{
    // Cleared first, so the rect stays empty whenever nothing gets drawn.
    m_lastImageRect = QRectF();
    if (!annotation())
        return;
    const QImage image = platform::BundleImages::imageNamed(QStringLiteral("airport.png"));
    if (image.isNull())
        return;
    const QSizeF imageSize = image.deviceIndependentSize();
    // The origin is floored to whole points: a 20-point image in a 25-point view starts at 2, not
    // 2.5.
    const QPointF topLeft(std::floor(size().width() / 2.0 - imageSize.width() / 2.0),
                          std::floor(size().height() / 2.0 - imageSize.height() / 2.0));
    m_lastImageRect = QRectF(topLeft, imageSize);
    painter.drawImage(m_lastImageRect, image);
}
