#pragma once

#include "core/feed/FeedRow.h"
#include "platform/geo/Geometry.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the Create Alert tab sends for an aircraft: the identifier kind and value, and the area.
class KVPlaneAlertRequest
{
public:
    enum class Identifier { Registration, Flight, Hex };

    struct Bounds {
        double maxLat = 0;
        double minLat = 0;
        double maxLon = 0;
        double minLon = 0;
        friend bool operator==(const Bounds &, const Bounds &) = default;
    };

    // "0" registration, "1" flight, "2" hex code.
    static QString typeFor(Identifier identifier);
    // The value the identifier sends: the registration, the hex code, or for the flight the
    // callsign when labels show callsigns (displayType 2) or the flight number is two characters
    // or fewer, else the flight number. Nothing when that value is missing or empty.
    static std::optional<QString> valueFor(Identifier identifier, const FeedRow &row, int displayType);
    // The alert service's "anywhere" box: +-180 on both axes.
    static Bounds anywhere();
    // The box of a map region, clamped to the world (latitudes +-90, longitudes +-180).
    static Bounds forRegion(const platform::CoordinateRegion &region);
    // The four bounds as the service reads them ("%f"): max lat, min lat, max lon, min lon.
    static QStringList boundTexts(const Bounds &bounds);
};
