#pragma once

#include "map/kvPlaneAnnotationView.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <memory>

// The platform map's view of the seasonal aircraft (KVSantaPlane): a 69 x 69 point view that
// shows only the image "Santa.png", centred and turned by the aircraft's heading. No marker
// image and no label. Each drawing turns the image to the aircraft's current heading. Main
// thread only.
class KVSantaPlaneAnnotationView : public kvPlaneAnnotationView
{
public:
    static constexpr double kSide = 69.0;

    // The view's one image view: an image shown at its own size centred in `frame` (content
    // mode centre), turned by `transform` about the frame's centre.
    struct ImageView {
        QImage image;
        QTransform transform;
        QRectF frame;
    };

    KVSantaPlaneAnnotationView(std::shared_ptr<platform::MapAnnotation> annotation, const QString &reuseIdentifier);
    ~KVSantaPlaneAnnotationView() override;

    void setAnnotation(std::shared_ptr<platform::MapAnnotation> annotation) override;
    void prepareForReuse() override;

    // Null once the view is gone; the image view lives as long as the view.
    const ImageView *imageView() const { return m_imageView.get(); }

    // The rotation of a heading in degrees, as the image view's transform.
    static QTransform rotationForHeading(double heading);

protected:
    void draw(QPainter &painter) override;

private:
    double annotationHeading() const;

    std::unique_ptr<ImageView> m_imageView;
};
