#pragma once

#include "tools/feedsim/src/Faults.h"
#include "tools/feedsim/src/World.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace feedsim {

struct ScheduleRequest {
    std::string prefix; // the start of a marketed flight number, any case
};

// icao (required, not empty): any text as typed into a search; one that is no flight number's
// start simply lists nothing.
bool parseScheduleParams(const Params &params, ScheduleRequest &out, std::string &error);

struct BoardRequest {
    std::string iata; // upper case
};

// iata (3 letters or digits, required) and tz (the device's offset: whole hours from -12 to 14,
// optional).
bool parseBoardParams(const Params &params, BoardRequest &out, std::string &error);

// Flights sold under a number beginning with the prefix, scheduled from three hours before the
// snapshot to twelve after it: [[marketed number, scheduled departure (Unix seconds), departure
// airport, arrival airport, operating number or null], ...] in order of scheduled departure,
// at most kScheduleRowLimit rows.
std::string renderFlightSchedule(const Snapshot &snapshot, std::string_view prefix, bool badRows = false);
inline constexpr int kScheduleRowLimit = 60;

// {"arr": [row, ...], "dep": [row, ...]} of the airport with the IATA code: flights scheduled
// from two hours before the snapshot to eight after it, in order of their scheduled time, at most
// kBoardRowLimit a side. Row keys: flightno_new, depapt, arrapt, arr_time or dep_time ("HH:MM"
// on the airport's own clock, as its boards show them), status (0 landed, 1 delayed, 2 early, 3 on time, or null), ETA_diff
// (text or null), adshex (the aircraft's hex code while the feed shows it flying this leg, else
// null). An unknown airport has two empty lists.
std::string renderAirportBoard(const Snapshot &snapshot, std::string_view iata, bool badRows = false);
inline constexpr int kBoardRowLimit = 300;

} // namespace feedsim
