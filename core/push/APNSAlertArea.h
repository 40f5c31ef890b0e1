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

    // True when any one bound has its anywhere value: such an alert has no area.
    bool isAnywhere() const;

    // A bound as the service takes it: six decimals, '.' whatever the locale ("180.000000");
    // empty (no value) for a bound that is not a finite number.
    static QString boundText(double degrees);
    // The text of an alert type code ("0" .. "5").
    static QString typeText(int alertType);

    friend bool operator==(const APNSAlertArea &, const APNSAlertArea &) = default;
};
