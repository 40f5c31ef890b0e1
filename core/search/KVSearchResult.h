#pragma once

#include <QString>

#include <memory>

class QUILAirport;
class QUILPlane;

// A flight of the maker's schedule service that no tracked aircraft flies.
struct KVScheduledFlight {
    QString marketed;  // the number it is sold under
    QString departure; // airport code
    QString arrival;   // airport code
};

// A place of the shipped places list.
struct KVPlace {
    QString name;
    QString country;
    double latitude = 0;
    double longitude = 0;
    qint64 population = 0;
};

// One row of the search screen's result list. `value` is the matched text the row shows (taken
// when the result was made, never read again from the live aircraft).
struct KVSearchResult {
    enum Flag {
        FlightNumber = 1,
        Registration = 2,
        HexCode = 3,
        AirportName = 4,
        AirportCode = 5,
        Place = 6,
        UntrackedFlight = 7,
        Callsign = 8,
    };

    int flag = 0;
    QString key;    // the field that matched: "planeActualFlightNo", "searchCodeshare", "name", ...
    QString value;  // that field's value
    QString detail; // the second line
    std::shared_ptr<QUILPlane> plane;
    std::shared_ptr<QUILAirport> airport;
    KVScheduledFlight schedule;
    KVPlace place;

    // Aircraft and schedule rows come before airports and places.
    bool isFlight() const { return plane != nullptr || flag == UntrackedFlight; }
};
