#pragma once

#include <string>
#include <vector>

namespace feedsim {

struct Airport {
    std::string name;
    std::string city;
    std::string country;
    std::string iata; // may be empty
    std::string icao; // never empty after loading (falls back to the IATA code)
    double lat = 0;
    double lon = 0;
    bool majorHub = false;

    // Route code in the requested form; IATA falls back to ICAO when the airport has none.
    const std::string &code(bool iataForm) const { return iataForm && !iata.empty() ? iata : icao; }

    bool operator==(const Airport &) const = default;
};

struct AirportLoadResult {
    std::vector<Airport> airports;
    int skipped = 0;     // entries that did not fit the format
    std::string error;   // set when nothing usable was read
};

// Reads {"airports": [[name, city, country, IATA, ICAO, lat, lon], ...]}. Entries with the wrong
// shape, non-numeric or out-of-range coordinates or no code at all are skipped and counted.
AirportLoadResult parseAirports(const std::string &json);
AirportLoadResult loadAirports(const std::string &path);

} // namespace feedsim
