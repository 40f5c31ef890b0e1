#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace platform {

class MapAnnotation;
class MapView;

// The look of one annotation on the platform map view. The map view places the view so that
// its centre (plus centerOffset) sits on the annotation's coordinate, and draws it from a
// backing image that is redrawn only after setNeedsDisplay(): subclasses draw themselves in
// draw(), in the view's own points (0, 0 at its top-left, clipped to its size). Without a
// subclass the view draws its image centred. Views are reused by identifier
// (MapView::dequeueReusableAnnotationView). Main thread only.
class MapAnnotationView {
public:
    enum class CalloutAccessory { None, DetailDisclosure };

    MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, const QString &reuseIdentifier);
    virtual ~MapAnnotationView();

    std::shared_ptr<MapAnnotation> annotation() const { return m_annotation; }
    virtual void setAnnotation(std::shared_ptr<MapAnnotation> annotation);
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the view is taken from the reuse queue, before it gets its new annotation.
    virtual void prepareForReuse();
    // Called each time the map view puts the view on the map for an annotation (new or reused),
    // before the delegate hears of it; mapView() is set by then.
    virtual void didMoveToMapView() {}

    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size);
    // The frame in the map view's points, as last laid out (null before the first layout).
    QRectF frame() const { return m_frame; }
    QPointF centerOffset() const { return m_centerOffset; }
    void setCenterOffset(QPointF offset) { m_centerOffset = offset; }
    QPointF calloutOffset() const { return m_calloutOffset; }
    void setCalloutOffset(QPointF offset) { m_calloutOffset = offset; }
    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool can) { m_canShowCallout = can; }
    CalloutAccessory rightCalloutAccessory() const { return m_accessory; }
    void setRightCalloutAccessory(CalloutAccessory accessory) { m_accessory = accessory; }
    QImage image() const { return m_image; }
    // The image shown when the view draws nothing of its own; the size follows the image.
    void setImage(const QImage &image);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // The map view the view is on (null while it waits for reuse).
    MapView *mapView() const { return m_mapView; }

    // Marks the view for drawing at the next frame.
    void setNeedsDisplay() { m_needsDisplay = true; }
    bool needsDisplay() const { return m_needsDisplay; }
    // How many times draw() has run (tests).
    int drawCount() const { return m_drawCount; }

    // The view drawn into an image at a device pixel ratio (redrawn when marked or when the
    // ratio or size changed).
    const QImage &backingImage(qreal devicePixelRatio);
    // True when backingImage() at the ratio would draw the view again.
    bool needsBackingRedraw(qreal devicePixelRatio) const;
    // The last drawing as it is (null before the first), for a frame that draws the view later.
    const QImage &lastBackingImage() const { return m_backing; }

    // Set by the map view.
    void setMapViewInternal(MapView *view) { m_mapView = view; }
    void setFrameInternal(const QRectF &frame) { m_frame = frame; }

protected:
    virtual void draw(QPainter &painter);

private:
    std::shared_ptr<MapAnnotation> m_annotation;
    QString m_reuseIdentifier;
    QSizeF m_size{0.0, 0.0};
    QRectF m_frame;
    QPointF m_centerOffset;
    QPointF m_calloutOffset;
    bool m_canShowCallout = false;
    CalloutAccessory m_accessory = CalloutAccessory::None;
    QImage m_image;
    bool m_hidden = false;
    bool m_selected = false;
    bool m_enabled = true;
    bool m_needsDisplay = true;
    int m_drawCount = 0;
    QImage m_backing;
    MapView *m_mapView = nullptr;
};

} // namespace platform
