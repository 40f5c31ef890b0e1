/*
 * Turns an archived flight's route text into map content. The constructor walks the route codes
 * once, asking KVFlightLookups for each name and place, and fills every member; the other methods
 * only read that state. trackFor joins the reached airports' places with a track reply's
 * positions, or spreads pins along the track instead. regionToFit is a static helper that frames
 * any set of coordinates.
 */
#include "core/history/KVRouteMap.h"

#include "core/history/ArchiveFlight.h"
#include "core/lookup/KVFlightLookups.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

KVRouteMap::KVRouteMap(const ArchiveFlight &flight, const KVFlightLookups &lookups, CodeNames codeNames)
{
    // Each single character is a separator, so "LHR->JFK" gives "LHR", "" and "JFK", and the empty
    // middle piece ends the walk.
    static const QRegularExpression separators(QStringLiteral("[->,.]"));
    const QString route = flight.route();
    // A null route gives no pieces; an empty but non-null one gives a single empty piece.
    const QStringList pieces = route.isNull() ? QStringList() : route.split(separators);
    if (pieces.isEmpty())
        m_accurate = false;
    std::optional<platform::Location> firstPlace;
    std::optional<platform::Location> lastPlace;
    int reached = 0;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QString &piece = pieces[k];
        const std::optional<QString> name = codeNames == CodeNames::KnownOnly ? lookups.getKnownAirportFullName(piece)
                                                                              : lookups.getAirportFullName(piece);
        if (!name) {
            m_accurate = false;
            break;
        }
        m_names.append(*name);
        // A one-code route takes only this branch, so it gets a from name but no to name.
        if (k == 0) {
            m_firstAirport = piece;
            m_fromName = name;
        } else if (k == pieces.size() - 1) {
            m_toName = name;
        }
        std::optional<platform::Location> place;
        if (const std::optional<platform::Coordinate> c = lookups.getAirportLocation(piece);
            c && std::isfinite(c->latitude) && std::isfinite(c->longitude) && platform::isValidCoordinate(*c)) {
            place = platform::Location(*c);
            m_airportLocations.push_back(*place);
            auto pin = std::make_shared<Airport>(*name, piece);
            pin->setCoordinate(*c);
            pin->setAirportloc(place);
            m_pins.push_back(std::move(pin));
        }
        // firstPlace comes only from the first code; when that airport has no place, the distance
        // stays absent even if later airports have places.
        if (reached == 0)
            firstPlace = place;
        lastPlace = place;
        ++reached;
    }
    // The walk may have ended early, so a distance can exist beside a route marked inaccurate.
    if (reached >= 2 && firstPlace && lastPlace) {
        const double d = firstPlace->distanceFromLocation(*lastPlace);
        if (std::isfinite(d))
            m_distance = d;
    }
}

// For example, 1,000,000 metres gives about 621.37 miles and 1000 km.
std::pair<double, double> KVRouteMap::distanceFigures() const
{
    // Each figure is rounded to single precision before it is shown.
    return {double(float(m_distance.value_or(0.0) * kMilesPerMetre)), double(float(m_distance.value_or(0.0) * 0.001))};
}

QString KVRouteMap::infoText() const
{
    return platform::localized(m_accurate ? QStringLiteral("Actual route taken")
                                          : QStringLiteral("Route above may not be accurate"));
}

std::optional<QString> KVRouteMap::distanceText() const
{
    if (!m_distance)
        return std::nullopt;
    const auto [miles, km] = distanceFigures();
    return platform::format(platform::localized(QStringLiteral("Approximately %.1f miles/%.1f km")), miles, km);
}

QString KVRouteMap::detailText() const
{
    QString text;
    if (!m_accurate) {
        text = platform::localized(QStringLiteral("Cannot determine route information"));
    } else {
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            text += m_names[i];
            // For names A, B, C the text grows to "A to \n", then "A to \nB to \n", and C is
            // appended last; the last name goes through no pattern.
            if (i + 1 < m_names.size())
                text = platform::format(platform::localized(QStringLiteral("%@ to \n")), text);
        }
    }
    // An inaccurate route can still have a distance, so the failure note may be followed by a
    // distance line.
    if (!m_distance)
        return text;
    const auto [miles, km] = distanceFigures();
    return platform::format(platform::localized(QStringLiteral("%@\napprox %.1f miles/ %.1f km")), text, miles, km);
}

bool KVRouteMap::isOrigin(const platform::MapAnnotation &annotation) const
{
    // Compares the annotation's subtitle with the first route code; with no first code, no
    // annotation is the origin.
    return m_firstAirport && annotation.subtitle() == *m_firstAirport;
}

KVRouteMap::Track KVRouteMap::trackFor(const std::vector<platform::Coordinate> &positions) const
{
    Track track;
    const bool airportsKnown = m_airportLocations.size() >= 2;
    track.points.reserve(positions.size() + 2);
    // The line runs from the back of the places to their front, the reverse of route order.
    if (airportsKnown)
        track.points.push_back(m_airportLocations.back().coordinate());
    track.points.insert(track.points.end(), positions.begin(), positions.end());
    if (airportsKnown) {
        track.points.push_back(m_airportLocations.front().coordinate());
        return track;
    }
    if (positions.empty())
        return track;
    const std::size_t count = std::min(positions.size(), kMaxTrackPins);
    track.pins.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Evenly spaced indexes from the first to the last position.
        const std::size_t index = count == 1 ? 0 : i * (positions.size() - 1) / (count - 1);
        auto pin = std::make_shared<Airport>(QString(), QString());
        pin->setCoordinate(positions[index]);
        track.pins.push_back(std::move(pin));
    }
    return track;
}

std::optional<platform::CoordinateRegion>
KVRouteMap::regionToFit(const std::vector<platform::Coordinate> &coordinates)
{
    if (coordinates.empty())
        return std::nullopt;
    // Start at the opposite extremes so the first coordinate sets both bounds.
    double top = -90.0, bottom = 90.0;
    std::vector<double> longitudes;
    longitudes.reserve(coordinates.size());
    for (const platform::Coordinate &c : coordinates) {
        top = std::max(top, c.latitude);
        bottom = std::min(bottom, c.latitude);
        longitudes.push_back(platform::wrapLongitude(c.longitude));
    }
    std::sort(longitudes.begin(), longitudes.end());
    // The arc that holds every longitude is the circle less its widest empty gap; the gap from
    // the easternmost back round to the westernmost is the one that does not cross the 180th
    // meridian.
    double left = longitudes.front();
    double right = longitudes.back();
    // Take longitudes 170 and -170, sorted as -170, 170. The gap round the back is 20 and the
    // inner gap of 340 is wider, so left becomes 170 and right 190. The centre is 180 after
    // wrapping and the span is 24.
    double widestGap = 360.0 - (right - left);
    for (std::size_t i = 1; i < longitudes.size(); ++i) {
        const double gap = longitudes[i] - longitudes[i - 1];
        if (gap > widestGap) {
            widestGap = gap;
            left = longitudes[i];
            right = longitudes[i - 1] + 360.0;
        }
    }
    platform::CoordinateRegion region;
    region.center = {top - (top - bottom) * 0.5, platform::wrapLongitude(left + (right - left) * 0.5)};
    // A single coordinate gives zero spans; only the east-west span is capped.
    region.span = {std::abs(top - bottom) * 1.2, std::min(std::abs(right - left) * 1.2, 360.0)};
    return region;
}
