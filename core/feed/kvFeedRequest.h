#pragma once

#include "platform/geo/Geometry.h"

#include <QString>

#include <optional>

// The paths of the live feed's requests to the app API host, built from the settings ICAOType
// and FAAData at each call. The map's bounds reach the feed as a platform::GeoBounds and become
// text only here.
class kvFeedRequest
{
public:
    // "IATA" when the setting ICAOType is exactly 1, else "ICAO".
    static QString routeType();

    // "/APPAPI/planeUpdateFAA.php?routetype=%@&FAA=%i&ts=%i"; ts is the whole seconds of the
    // time stamp, 0 without one.
    static QString wholeWorldPath(std::optional<double> timeStamp);
    // "/APPAPI/planeUpdateFAA.php?routetype=%@&bounds=%@&FAA=%i" with boundsText().
    static QString boundsPath(const platform::GeoBounds &bounds);
    // "%@,%@,%@,%@" of north, south, east and west, each number in its plain text form
    // (platform::numberText, whatever the locale) and percent-encoded.
    static QString boundsText(const platform::GeoBounds &bounds);
};
