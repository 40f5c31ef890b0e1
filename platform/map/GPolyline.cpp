/*
 * Turns a polyline's coordinate path into the map points that are drawn. Each point's longitude is
 * shifted by whole turns to stay near the previous one, and when geodesic, points along the great
 * circle are added between neighbours using unit vectors on the sphere.
 */
#include "platform/map/GPolyline.h"

#include <cmath>

namespace platform {

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 toVec(Coordinate c)
{
    const double lat = c.latitude * M_PI / 180.0, lon = c.longitude * M_PI / 180.0;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

Coordinate toCoordinate(Vec3 v)
{
    return {std::atan2(v.z, std::hypot(v.x, v.y)) * 180.0 / M_PI, std::atan2(v.y, v.x) * 180.0 / M_PI};
}

} // namespace

std::vector<MapPoint> GPolyline::drawnMapPoints() const
{
    std::vector<MapPoint> out;
    if (m_path.empty())
        return out;
    out.reserve(m_path.size());
    double lastLon = m_path.front().longitude;
    auto push = [&](Coordinate c) {
        // Continue the longitude from the previous point so the line never jumps a world.
        double lon = c.longitude;
        // Example: previous longitude 170, next -170: round(-340/360) is -1, so the point is drawn
        // at 190.
        lon -= std::round((lon - lastLon) / 360.0) * 360.0;
        lastLon = lon;
        out.push_back(mapPointForCoordinate({c.latitude, lon}));
    };
    push(m_path.front());
    for (std::size_t i = 1; i < m_path.size(); ++i) {
        const Coordinate a = m_path[i - 1], b = m_path[i];
        if (m_geodesic) {
            const Vec3 va = toVec(a), vb = toVec(b);
            // Clamping the dot product keeps acos defined when rounding pushes it just past ±1.
            const double dot = std::clamp(va.x * vb.x + va.y * vb.y + va.z * vb.z, -1.0, 1.0);
            const double omega = std::acos(dot);
            // One step per started degree of arc: a 10.5° arc gives 11 steps, so 10 points in
            // between.
            const int steps = int(std::ceil(omega * 180.0 / M_PI));
            // Skipped for very short or nearly antipodal arcs, where dividing by sin(omega) is
            // unstable.
            if (steps > 1 && std::sin(omega) > 1e-12) {
                for (int k = 1; k < steps; ++k) {
                    const double t = double(k) / steps;
                    const double sa = std::sin((1.0 - t) * omega) / std::sin(omega);
                    const double sb = std::sin(t * omega) / std::sin(omega);
                    push(toCoordinate({sa * va.x + sb * vb.x, sa * va.y + sb * vb.y, sa * va.z + sb * vb.z}));
                }
            }
        }
        push(b);
    }
    return out;
}

} // namespace platform
