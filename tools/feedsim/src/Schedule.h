#pragma once

#include "tools/feedsim/src/World.h"

#include <memory>
#include <string>
#include <vector>

namespace feedsim {

// One leg of an airline's timetable: the leg the world flies, the times it was scheduled for and
// the numbers partner airlines sell it under. Every value follows from the seed, the airframe and
// the leg window, so the schedule agrees with the feed whenever it is asked.
struct ScheduledLeg {
    std::shared_ptr<const Leg> leg;
    int delayMinutes = 0;            // actual minus scheduled; negative when early
    bool statusKnown = true;         // false: the board has no status for this flight
    std::vector<std::string> codeshares;

    double scheduledDeparture() const { return leg->departure - delayMinutes * 60.0; }
    double scheduledArrival() const { return leg->arrival() - delayMinutes * 60.0; }
};

// Schedule facts of one leg of an airline airframe (empty codeshares, no delay for others).
ScheduledLeg scheduleFor(const Fleet &fleet, std::shared_ptr<const Leg> leg);

// Airline legs whose scheduled departure or scheduled arrival falls within [from, to].
std::vector<ScheduledLeg> scheduledLegsBetween(const Fleet &fleet, double from, double to);

} // namespace feedsim
