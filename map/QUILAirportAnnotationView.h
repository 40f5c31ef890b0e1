#pragma once

#include "platform/map/MapAnnotationView.h"

#include <QRectF>

#include <memory>

// The platform map's view of an airport: a 50 x 32 point view with the image "airport.png"
// centred in it (its top-left corner on whole points). Main thread only.
class QUILAirportAnnotationView : public platform::MapAnnotationView
{
public:
    static constexpr double kWidth = 50.0;
    static constexpr double kHeight = 32.0;

    QUILAirportAnnotationView(std::shared_ptr<platform::MapAnnotation> annotation, const QString &reuseIdentifier);
    ~QUILAirportAnnotationView() override;

    void setAnnotation(std::shared_ptr<platform::MapAnnotation> annotation) override;
    void prepareForReuse() override;

    // Where the last draw() put the image, in the view's points (null when nothing was drawn).
    QRectF lastImageRect() const { return m_lastImageRect; }

protected:
    void draw(QPainter &painter) override;

private:
    QRectF m_lastImageRect;
};
