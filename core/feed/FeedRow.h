#pragma once

#include <QString>

// One aircraft of a live-feed reply: the 13 values of a feed row, validated and typed, with the
// hex code that keys it.
struct FeedRow {
    QString adsHex;
    QString planeType;
    QString planeRoute;
    QString planeReg;
    QString planeFlightNo;      // callsign
    double lat = 0.0;
    double lon = 0.0;
    double altitude = 0.0;      // feet
    double heading = 0.0;       // degrees
    double speed = 0.0;         // knots
    double mtime = 0.0;         // position time, Unix seconds
    QString squawk;
    int dataType = 0;           // 1 scheduled US data, 99 the seasonal aircraft
    QString planeActualFlightNo; // flight number
    QString timestamp;          // display text of the position time; the feed leaves it empty
};
