#pragma once

#include "platform/map/MapAnnotationView.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class QUILPlane;
class kvMapView;

namespace platform {
class MapView;
}

// The platform map's view of an ordinary aircraft: a 50 x 32 point view with the aircraft's
// marker image (icon by type, colour letter, turned to the heading step) at its top and, when
// the settings ask for it, a label box with the registration, flight number or callsign below
// it from y = 22.
//
// The view draws itself (draw()) whenever it is marked with setNeedsDisplay(): on a new
// annotation, on reuse, and when the map screen redraws it. requiresRedraw() tells the screen
// whether the aircraft's heading step (or what the marker shows) changed since the last
// drawing. Main thread only, like every annotation view.
class kvPlaneAnnotationView : public platform::MapAnnotationView
{
public:
    // The width and height of the view, in points.
    static constexpr double kWidth = 50.0;
    static constexpr double kHeight = 32.0;

    // The label the view draws for an aircraft under the current settings.
    struct Label {
        QString text;
        bool highVisibility = false; // black on yellow; otherwise white on red
        double boxWidth = 0.0;       // the measured text width + 10, at most 50
    };

    // What the last draw() put in the view (tests and the redraw check).
    struct Drawing {
        QString iconName;  // element 0 of the plane image array
        QString colour;    // element 1
        int step = 0;      // the heading step the icon was turned to
        bool iconDrawn = false;
        QRectF iconRect;   // in the view's points (null when no icon was drawn)
        std::optional<Label> label;
        QRectF labelBox;   // in the view's points (null without a label)
    };

    kvPlaneAnnotationView(std::shared_ptr<platform::MapAnnotation> annotation, const QString &reuseIdentifier);
    ~kvPlaneAnnotationView() override;

    void setAnnotation(std::shared_ptr<platform::MapAnnotation> annotation) override;
    void prepareForReuse() override;

    // The annotation as an aircraft (null when the view has none or it is not an aircraft).
    std::shared_ptr<QUILPlane> plane() const;

    // [icon name, colour letter, int value of the heading] of the annotation; empty when the
    // view has no aircraft.
    QVariantList getPlaneImageArray() const;

    // Whether the view must be drawn again: false without an aircraft; true when the heading
    // step of the aircraft's current heading differs from `heading`, or, once the view has
    // drawn, when the icon, the colour letter or the label it would draw now differ from the
    // ones it drew.
    bool requiresRedraw() const;

    // The label that the view would draw now for `plane`, by the settings `ShowFlightNo` and
    // `DisplayType`; none when no label is drawn.
    static std::optional<Label> labelFor(const QUILPlane &plane);
    // The label's text alone by `DisplayType` (null when that value draws no label): 0 the
    // registration, 1 the flight number (the callsign when the flight number has 2 characters
    // or fewer), 2 the callsign. No text of fewer than 3 characters, nor the placeholder of a
    // missing registration.
    static QString labelText(const QUILPlane &plane, int displayType);

    // The heading step of the marker image last drawn; 0 at creation.
    int heading() const { return m_heading; }
    void setHeading(int heading) { m_heading = heading; }

    // The map view the view belongs to; set by the screen when it hands the view out. Not
    // owned: null once that map view is gone.
    kvMapView *rootMapView() const;
    void setRootMapView(kvMapView *mapView);

    QPointF startPoint() const { return m_startPoint; }
    void setStartPoint(QPointF point) { m_startPoint = point; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString colour() const { return m_colour; }
    void setColour(const QString &colour) { m_colour = colour; }

    // What the last draw() drew; none before the first drawing.
    const std::optional<Drawing> &lastDrawing() const { return m_lastDrawing; }

protected:
    void draw(QPainter &painter) override;

private:
    QPointF m_startPoint;
    QString m_fileName;
    QString m_colour;
    int m_heading = 0;
    QPointer<platform::MapView> m_rootMapView;
    std::optional<Drawing> m_lastDrawing;
};
