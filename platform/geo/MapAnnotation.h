#pragma once

#include "platform/geo/Geometry.h"

#include <QString>

namespace platform {

// An object shown on the platform map view: a position, a title and a subtitle. Held by the
// view through std::shared_ptr and compared by identity. coordinate() is read on the main
// thread whenever the view draws or answers a query, so a moved object shows at its new place
// at the next frame; whoever moves it tells the view (MapView::annotationMoved), which then
// draws that frame.
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;
    virtual Coordinate coordinate() const = 0;
    virtual QString title() const { return {}; }
    virtual QString subtitle() const { return {}; }
};

} // namespace platform
