#pragma once

#include "core/alerts/AlertObject.h"
#include "core/push/APNSAlertArea.h"
#include "platform/geo/Geometry.h"

#include <QString>

#include <optional>

// The rules of the alert creator and editor that need no screen: the alert kind of a segment,
// the value check, the alert area of a map region and the region of an alert's area.
class KVAlertRules
{
public:
    // The longest value the service keeps.
    static constexpr int kMaxValueLength = 32;

    // The free-text creator's kind segments: "Squawk", "Type", "Airline", "Reg" send the type
    // codes 3, 4, 5 and 0. No segment chosen (-1, or out of range) counts as the first.
    static int freeTextTypeCode(int segment);
    static int freeTextSegmentCount() { return 4; }

    // A value checked for sending: trimmed and upper-cased; `error` holds the message to show
    // instead when it cannot be sent (empty, too long, or a squawk that is not one to four
    // digits 0-7).
    struct Value {
        QString value;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };
    static Value checkValue(const QString &typed, int typeCode);

    // The area a map region shows: its centre plus and minus half its spans. Latitudes stop at
    // +-90; longitudes are not cut at the antimeridian (an edge may lie beyond +-180, the centre
    // is taken within -180..180 and the span is at most 360). nullopt for an area of no size.
    static std::optional<APNSAlertArea> areaOfRegion(const platform::CoordinateRegion &region);

    // The region the area maps open on for an alert without area.
    static platform::CoordinateRegion defaultRegion() { return {{50.0, 0.0}, {80.0, 80.0}}; }
    // The region showing an alert's area (a hair smaller than the area, so the map does not
    // round it up to the next zoom level); the default region for an alert without area.
    static platform::CoordinateRegion regionForAlert(const AlertObject &alert);
};
