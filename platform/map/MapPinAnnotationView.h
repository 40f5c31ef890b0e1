#pragma once

#include "platform/map/MapAnnotationView.h"

#include <QColor>

#include <memory>

class QVariantAnimation;

namespace platform {

// The map's pin: a coloured head on a needle whose tip stands on the annotation's coordinate.
// With animatesDrop the pin falls onto its place from above (an animation of its centre offset)
// whenever the map view puts it on the map, new or reused.
class MapPinAnnotationView : public MapAnnotationView {
public:
    enum class PinColor { Red, Green, Purple };

    // Seconds a drop takes.
    static constexpr double kDropSeconds = 0.35;

    MapPinAnnotationView(std::shared_ptr<MapAnnotation> annotation, const QString &reuseIdentifier);
    ~MapPinAnnotationView() override;

    PinColor pinColor() const { return m_pinColor; }
    void setPinColor(PinColor color);
    static QColor colorOf(PinColor color);

    bool animatesDrop() const { return m_animatesDrop; }
    void setAnimatesDrop(bool animates) { m_animatesDrop = animates; }
    // True while the pin is falling.
    bool isDropping() const;
    // Where the pin rests: its centre offset once a drop has ended.
    QPointF restingOffset() const { return m_restingOffset; }

    void prepareForReuse() override;
    void didMoveToMapView() override;

protected:
    void draw(QPainter &painter) override;

private:
    void stopDrop();

    PinColor m_pinColor = PinColor::Red;
    bool m_animatesDrop = false;
    QPointF m_restingOffset;
    std::unique_ptr<QVariantAnimation> m_drop;
};

} // namespace platform
