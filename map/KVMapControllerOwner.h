#pragma once

#include <memory>

class QUILAnnotation;

// What the engine adapter (KVMapController) and the platform map view subclass (kvMapView) ask
// of the map screen that owns them. The map screen base implements it; the adapter holds it
// without owning it (KVMapController::setController), and kvMapView finds it as its delegate
// (the screen is the map view's delegate and this interface at once).
class KVMapControllerOwner
{
public:
    virtual ~KVMapControllerOwner() = default;

    // The selected map object (an aircraft or an airport), null when nothing is selected.
    virtual std::shared_ptr<QUILAnnotation> selectedMarker() const = 0;
    // Ends the selection of `annotation` (the screen's own deselection: callout, path, title
    // observer).
    virtual void deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation) = 0;
    // True while the user pans or zooms the map.
    virtual bool mapIsMoving() const = 0;
};
