#pragma once

#include "platform/geo/MapAnnotation.h"

#include <QString>

namespace platform {

// The map view's annotation of the device's own position ("Current Location"). The map view
// owns it; its position is set by whoever feeds the map the device's location.
class UserLocationAnnotation : public MapAnnotation {
public:
    Coordinate coordinate() const override { return m_coordinate; }
    QString title() const override { return m_title; }
    QString subtitle() const override { return {}; }

    void setCoordinate(Coordinate c) { m_coordinate = c; m_hasLocation = true; }
    void setTitle(const QString &title) { m_title = title; }
    // False until the first position arrives.
    bool hasLocation() const { return m_hasLocation; }

private:
    Coordinate m_coordinate;
    QString m_title = QStringLiteral("Current Location");
    bool m_hasLocation = false;
};

} // namespace platform
