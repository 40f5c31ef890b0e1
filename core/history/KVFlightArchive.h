#pragma once

#include "core/history/ArchiveFlight.h"
#include "platform/geo/Geometry.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The maker's flight archive ("archiving/jsonserv.php" on the app API host): the addresses of
// its two queries and the reading of their replies. Every value of a reply is type-checked;
// what does not fit is skipped.
class KVFlightArchive
{
public:
    // Query type 1: the earlier flights of the aircraft of the hex code.
    static QString flightListPath(const QString &adsHex);
    // Query type 2: the track of one archived flight.
    static QString flightTrackPath(const QString &flightID);

    // The flights of a list reply, one per run of entries with equal flight numbers (the run's
    // first entry), in reply order. Entries with an empty flight number before the first one
    // with a number are left out (they continue the empty "previous" number). An entry whose
    // "flight" is not an object, whose flight number or route is not a text, or whose key is
    // neither a text nor a whole number is skipped and does not end a run. A reply without a
    // "flights" array gives no flights.
    static QList<ArchiveFlight> flightsFromReply(const QJsonValue &reply);

    // The archive's key as text: a text as it stands, a whole number in decimal digits; nothing
    // for anything else (an empty text, a fraction, a number too large to be exact, other types).
    static std::optional<QString> primaryKeyText(const QJsonValue &value);

    // The positions of a track reply ("locations" -> "location"), in reply order. A latitude
    // or longitude may be a number or a numeric text; a position whose values are missing, not
    // numbers, not finite, out of range, or zero is skipped.
    static std::vector<platform::Coordinate> trackFromReply(const QJsonValue &reply);
};
