/*
 * Draws the seasonal aircraft as one image turned to the aircraft's heading. The constructor sizes
 * the view and gives the image view the image, a starting rotation and a frame covering the whole
 * view. Each draw recomputes the rotation from the current heading and paints the image about the
 * frame's centre. Setting an annotation or reusing the view only asks for a redraw.
 */
#include "map/KVSantaPlaneAnnotationView.h"

#include "core/model/QUILPlane.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/BundleImages.h"

#include <QPainter>

#include <cmath>

KVSantaPlaneAnnotationView::KVSantaPlaneAnnotationView(std::shared_ptr<platform::MapAnnotation> annotation,
                                                       const QString &reuseIdentifier)
    : kvPlaneAnnotationView(std::move(annotation), reuseIdentifier)
{
    setSize(QSizeF(kSide, kSide));
    m_imageView = std::make_unique<ImageView>();
    m_imageView->image = platform::BundleImages::imageNamed(QStringLiteral("Santa.png"));
    m_imageView->transform = rotationForHeading(annotationHeading());
    m_imageView->frame = QRectF(0.0, 0.0, kSide, kSide);
    setNeedsDisplay();
}

KVSantaPlaneAnnotationView::~KVSantaPlaneAnnotationView() = default;

void KVSantaPlaneAnnotationView::setAnnotation(std::shared_ptr<platform::MapAnnotation> annotation)
{
    kvPlaneAnnotationView::setAnnotation(std::move(annotation));
    setNeedsDisplay();
}

void KVSantaPlaneAnnotationView::prepareForReuse()
{
    kvPlaneAnnotationView::prepareForReuse();
    setNeedsDisplay();
}

QTransform KVSantaPlaneAnnotationView::rotationForHeading(double heading)
{
    QTransform transform;
    // A non-finite heading leaves the identity, so the image stays upright; 90 degrees turns it by
    // pi / 2.
    if (std::isfinite(heading))
        transform.rotateRadians(heading * M_PI / 180.0);
    return transform;
}

double KVSantaPlaneAnnotationView::annotationHeading() const
{
    const auto aircraft = plane();
    // Without an aircraft, the heading counts as 0.
    return aircraft ? aircraft->heading() : 0.0;
}

void KVSantaPlaneAnnotationView::draw(QPainter &painter)
{
    // Only the turned image: no marker image and no label.
    m_imageView->transform = rotationForHeading(annotationHeading());
    const QImage &image = m_imageView->image;
    if (image.isNull())
        return;
    const QRectF frame = m_imageView->frame;
    const QSizeF imageSize = image.deviceIndependentSize();
    painter.save();
    // Moving the origin to the frame's centre (34.5, 34.5) before rotating turns the image about
    // its centre. Save and restore keep both off the painter's later drawing.
    painter.translate(frame.center());
    painter.setTransform(m_imageView->transform, true);
    painter.drawImage(QRectF(QPointF(-imageSize.width() / 2.0, -imageSize.height() / 2.0), imageSize), image);
    painter.restore();
}
