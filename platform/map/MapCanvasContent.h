#pragma once

#include "platform/map/MapViewport.h"

class QPainter;

namespace platform {

// What a map view draws over the base map on the shared canvas (annotations, overlays,
// markers, lines, callouts), in view points.
class MapCanvasContent {
public:
    virtual ~MapCanvasContent() = default;
    virtual void paintMapContent(QPainter &painter, const MapViewport &viewport) = 0;
};

} // namespace platform
