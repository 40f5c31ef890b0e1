#pragma once

#include "platform/geo/Geometry.h"
#include "platform/geo/MapOverlay.h"

#include <cstddef>
#include <memory>
#include <vector>

// The flown track of the selected aircraft as an overlay of the platform map: the positions as
// map points, oldest first, with the altitude in feet of each point at the same index. Drawn by
// QUILOverlayLineView, segment by segment, coloured by altitude.
//
// Immutable once made, so the map may draw it from any thread.
class QUILOverlayLine : public platform::MapOverlay
{
public:
    // The positions are converted to map points in order; the altitudes are kept as given (their
    // number may differ from the number of positions: such a line draws nothing).
    QUILOverlayLine(const std::vector<platform::Coordinate> &mapPoints, const std::vector<double> &heights);

    // A shared line for the map view, or null when the track has no position (nothing to add).
    static std::shared_ptr<QUILOverlayLine> create(const std::vector<platform::Coordinate> &mapPoints,
                                                   const std::vector<double> &heights);

    const std::vector<platform::MapPoint> &points() const { return m_points; }
    std::size_t pointCount() const { return m_points.size(); }
    const std::vector<double> &heightArray() const { return m_heights; }
    std::size_t heightCount() const { return m_heights.size(); }

    // The coordinate of the first point; an invalid coordinate (NaN) for an empty line.
    platform::Coordinate coordinate() const override;
    // The whole world: the line's segments are culled per drawn rect by its view, so the map
    // asks the view for every part of the world it shows.
    platform::MapRect boundingMapRect() const override;

private:
    std::vector<platform::MapPoint> m_points;
    std::vector<double> m_heights;
};
