#pragma once

#include "platform/map/MapViewport.h"

class QPainter;

namespace platform {

// What a map view draws over the base map on the shared canvas (annotations, overlays,
// markers, lines, callouts), in view points.
class MapCanvasContent {
public:
    // A live frame is one of the widget's frames on screen: work that can wait (drawing many
    // changed markers) may be spread over the next frames. A whole frame (an image of the map)
    // draws everything as it is now.
    enum class Frame { Live, Whole };

    virtual ~MapCanvasContent() = default;
    virtual void paintMapContent(QPainter &painter, const MapViewport &viewport, Frame frame) = 0;
};

} // namespace platform
