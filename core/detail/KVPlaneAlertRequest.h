#pragma once

#include "core/alerts/KVAlertRules.h"
#include "core/feed/FeedRow.h"
#include "core/push/APNSAlertArea.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the Create Alert tab sends for an aircraft: the identifier kind and value, and the area.
class KVPlaneAlertRequest
{
public:
    enum class Identifier { Registration, Flight, Hex };

    // "0" registration, "1" flight, "2" hex code.
    static QString typeFor(Identifier identifier);
    // The value the identifier sends: the registration, the hex code, or for the flight the
    // callsign when labels show callsigns (displayType 2) or the flight number is two characters
    // or fewer, else the flight number. Nothing when that value is missing or empty.
    static std::optional<QString> valueFor(Identifier identifier, const FeedRow &row, int displayType);
    // The four bounds of an area (APNSAlertArea::anywhere() or KVAlertRules::areaOfRegion()) as
    // the service reads them, in its order: max lat, min lat, max lon, min lon.
    static QStringList boundTexts(const APNSAlertArea &area);
};
