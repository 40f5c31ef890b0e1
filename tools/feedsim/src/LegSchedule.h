#pragma once

#include "tools/feedsim/src/World.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace feedsim {

// The published schedule of one flight leg as the metadata reply tells it, on the timetable of
// Schedule.h. Made from the leg alone (and the seed), so every endpoint tells the same story.
struct ScheduleLeg {
    std::string carrier;          // IATA code of the operating airline
    std::string number;           // flight number without the carrier
    std::vector<std::pair<std::string, std::string>> codeshares; // carrier, number
    const Airport *origin = nullptr;
    const Airport *dest = nullptr;
    std::string departureTerminal; // may be empty
    std::string arrivalTerminal;   // may be empty
    std::int64_t scheduledDeparture = 0; // Unix seconds
    std::int64_t scheduledArrival = 0;
    std::int64_t estimatedArrival = 0;
    int delayMinutes = 0;          // negative when ahead of schedule
    double distanceMiles = 0;      // statute miles

    std::string flightNo() const { return carrier + number; }
    // 0 landed, 1 delayed, 2 ahead of schedule, 3 on time, as the flight stands at `now`.
    int statusAt(std::int64_t now) const;
};

// The schedule of an airline leg; false for legs that fly without a published schedule
// (private, operator and seasonal flights, or airports without IATA codes).
bool scheduleFor(const Fleet &fleet, const Leg &leg, ScheduleLeg &out);

// Four clock digits (UTC) of a time: 1435.
std::string clockDigits(std::int64_t unixSeconds);

// The schedule record of 84 texts that the metadata reply carries under "route".
std::vector<std::string> scheduleRecord(const ScheduleLeg &schedule, const std::string &aircraftType);

} // namespace feedsim
