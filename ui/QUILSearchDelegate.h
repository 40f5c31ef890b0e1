#pragma once

#include "platform/geo/Geometry.h"

#include <QList>

#include <memory>

class QUILAirport;
class QUILPlane;

// What the search screen, the plane list and the airport board call back on the map screen that
// opened them: an aircraft or an airport was chosen. The map screen also answers the airport
// list. Every operation is optional (empty here).
class QUILSearchDelegate
{
public:
    virtual ~QUILSearchDelegate() = default;
    virtual void selectPlane(const std::shared_ptr<QUILPlane> &) {}
    virtual void selectAirport(const std::shared_ptr<QUILAirport> &) {}
    // A place was chosen: the map centres on it at the zoom level.
    virtual void centerMapOn(platform::Coordinate, float /*zoom*/) {}
    // The shipped airport list, as the map screen read it.
    virtual QList<std::shared_ptr<QUILAirport>> airports() const { return {}; }
};
