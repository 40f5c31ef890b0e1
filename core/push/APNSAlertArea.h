#pragma once

#include <QString>

// The area of an alert: four bounds in degrees. The "anywhere" bounds (north and east 180, south
// and west -180) mean no area.
struct APNSAlertArea
{
    static constexpr double kAnywhereBound = 180.0;

    double maxLat = kAnywhereBound;
    double minLat = -kAnywhereBound;
    double maxLon = kAnywhereBound;
    double minLon = -kAnywhereBound;

    // No area: the anywhere bounds.
    static APNSAlertArea anywhere() { return {}; }
    // The visible region of a map: centre plus and minus half of each span, not clamped.
    static APNSAlertArea fromRegion(double centerLat, double centerLon, double latSpan, double lonSpan);

    // True for the anywhere choice: a latitude bound at its anywhere value (north 180 or south
    // -180), which no map region can have. East 180 or west -180 alone is an area's edge.
    bool isAnywhere() const;

    // A bound as the service takes it: six decimals, '.' whatever the locale ("180.000000");
    // empty (no value) for a bound that is not a finite number.
    static QString boundText(double degrees);
    // The text of an alert type code ("0" .. "5").
    static QString typeText(int alertType);

    friend bool operator==(const APNSAlertArea &, const APNSAlertArea &) = default;
};
