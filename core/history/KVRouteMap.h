#pragma once

#include "core/history/Airport.h"
#include "platform/geo/Geometry.h"
#include "platform/geo/Location.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ArchiveFlight;
class KVFlightLookups;

// What the route map of one archived flight shows, worked out without a screen: the airports of
// its route (names, places, pins), the note under the map, the distance between the first and
// the last airport, the flown line and the pins of the track.
//
// The route is split at "-", ">", "," and "."; its codes are looked up in order until one is
// not known (an empty piece, a code of 2 or more than 4 characters, or an unknown one), which
// ends the walk and marks the route as maybe inaccurate. "*", "????" and one-letter codes are
// named "Unknown" and have no place: they take part in the labels but get no pin, so that no
// pin ever stands at latitude 0, longitude 0. With CodeNames::KnownOnly (the older route map)
// such codes have no name either and end the walk like an unknown one.
class KVRouteMap
{
public:
    // How codes without an airport of their own ("*", "????", one letter) are named.
    enum class CodeNames { UnknownNamed, KnownOnly };

    // Miles per metre.
    static constexpr double kMilesPerMetre = 0.000621371192237334;
    // Most pins a track gets when the route has fewer than two known airports: longer tracks
    // get a pin at evenly spaced positions (the first and the last among them).
    static constexpr std::size_t kMaxTrackPins = 100;

    KVRouteMap(const ArchiveFlight &flight, const KVFlightLookups &lookups,
               CodeNames codeNames = CodeNames::UnknownNamed);

    // The pins of the route's airports that have a place, in route order.
    const std::vector<std::shared_ptr<Airport>> &airportPins() const { return m_pins; }
    // The places of the route's airports that the database knows, in route order.
    const std::vector<platform::Location> &airportLocations() const { return m_airportLocations; }
    // The first code of the route (absent when the route gave none).
    const std::optional<QString> &firstAirport() const { return m_firstAirport; }
    // Full names of the airports the walk reached, in route order.
    const QStringList &airportNames() const { return m_names; }
    // Full names of the first and (when the walk reached it) the last airport.
    const std::optional<QString> &fromName() const { return m_fromName; }
    const std::optional<QString> &toName() const { return m_toName; }
    // False when the walk ended on a code it could not use.
    bool routeAccurate() const { return m_accurate; }
    // The note under the map: the localized "Actual route taken" or "Route above may not be
    // accurate".
    QString infoText() const;

    // Metres between the first and the last airport the walk reached, when it reached at least
    // two and both have a place; absent otherwise.
    std::optional<double> distance() const { return m_distance; }
    // "Approximately %.1f miles/%.1f km" (localized) of the distance, each figure rounded to
    // single precision first; absent without a distance.
    std::optional<QString> distanceText() const;

    // The text above the older route map: the full names of the route's airports joined by
    // " to " and a line break, or the localized "Cannot determine route information" when the
    // walk ended early; then, with a distance, "approx %.1f miles/ %.1f km" on a line of its own.
    QString detailText() const;

    // True for the pin of the route's first airport (shown green and selected).
    bool isOrigin(const platform::MapAnnotation &annotation) const;

    struct Track {
        // The drawn line: from the route's last known airport through the positions (in reply
        // order, newest first) to its first known airport, when two or more are known.
        std::vector<platform::Coordinate> points;
        // Pins of track positions (no title, no subtitle), only when fewer than two airports
        // are known; at most kMaxTrackPins of them.
        std::vector<std::shared_ptr<Airport>> pins;
    };
    Track trackFor(const std::vector<platform::Coordinate> &positions) const;

    // The region that shows every coordinate with a margin of a tenth of the span on each side;
    // absent for no coordinates. East-west it spans the shorter way round: coordinates on both
    // sides of the 180th meridian give a region across it (its centre longitude wrapped into
    // -180..180, its span up to 360 degrees).
    static std::optional<platform::CoordinateRegion> regionToFit(const std::vector<platform::Coordinate> &coordinates);

private:
    // Miles and kilometres of the distance.
    std::pair<double, double> distanceFigures() const;

    std::vector<std::shared_ptr<Airport>> m_pins;
    std::vector<platform::Location> m_airportLocations;
    QStringList m_names;
    std::optional<QString> m_firstAirport;
    std::optional<QString> m_fromName;
    std::optional<QString> m_toName;
    std::optional<double> m_distance;
    bool m_accurate = true;
};
