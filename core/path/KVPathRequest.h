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

    // The request that showing this aircraft's track makes under the given settings, if any:
    // HistLine 1 asks for the track, without the position time while MoveShips is on. The
    // selection of an aircraft and every later refresh of its track use this one rule.
    static std::optional<KVPathRequest> forPlane(const QUILPlane &plane, int histLine, int moveShips);
};
