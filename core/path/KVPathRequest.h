#pragma once

#include <QString>

#include <optional>

class QUILPlane;

// One request for an aircraft's flown track: the hex code and, when the map does not move the
// aircraft, the aircraft's position time (the fetcher then asks for the track up to that time).
struct KVPathRequest
{
    QString adsHex;
    std::optional<double> timestamp;
    friend bool operator==(const KVPathRequest &, const KVPathRequest &) = default;

    // The request that selecting this aircraft makes under the given settings, if any: HistLine 1
    // asks for the track, without the position time while MoveShips is on.
    static std::optional<KVPathRequest> forPlane(const QUILPlane &plane, int histLine, int moveShips);
    // The request that refreshes the selected aircraft's track after a feed update, if any:
    // HistLine 1 asks for the whole track, never with a position time, whatever MoveShips is.
    static std::optional<KVPathRequest> refreshForPlane(const QUILPlane &plane, int histLine);
};
