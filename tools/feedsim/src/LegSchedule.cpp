/*
 * Derives the published schedule of an airline leg and formats it for the metadata reply.
 * scheduleFor rejects legs without an airline airframe, a flight prefix, valid airport indexes or
 * three-letter IATA codes. It then draws terminals from a random stream keyed by seed, airframe
 * hex and leg window, and takes delay, timetable times and codeshares from the Schedule.h
 * timetable. scheduleRecord and clockDigits turn the result into an 84-text record and HHMM
 * strings. scheduleRecord reads origin and dest through their pointers, so it needs a ScheduleLeg
 * that scheduleFor filled and returned true for.
 */
#include "tools/feedsim/src/LegSchedule.h"

#include "tools/feedsim/src/Schedule.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace feedsim {

namespace {

constexpr std::uint64_t kScheduleStream = 0x5c4ed01e;

std::string terminalFor(Rng &rng)
{
    // When this draw succeeds no second draw is taken, so whether the departure terminal is empty
    // shifts which draw the arrival terminal gets.
    if (rng.chance(0.25))
        return {};
    static const char *const names[] = {"1", "2", "3", "4", "5", "A", "B", "C", "D", "E", "N", "S"};
    return names[rng.range(0, 11)];
}

} // namespace

int ScheduleLeg::statusAt(std::int64_t now) const
{
    // Arrival is tested before delay, so a late flight that has arrived reports 0. Before arrival,
    // a delay of 20 gives 1, -10 gives 2, and 15 or -5 still give 3.
    if (now >= estimatedArrival)
        return 0;
    if (delayMinutes > 15)
        return 1;
    if (delayMinutes < -5)
        return 2;
    return 3;
}

bool scheduleFor(const Fleet &fleet, const Leg &leg, ScheduleLeg &out)
{
    const Airframe *af = leg.airframe;
    if (af == nullptr || af->kind != OperatorKind::Airline || af->flightPrefix.empty())
        return false;
    const auto &airports = fleet.airports();
    if (leg.origin < 0 || leg.dest < 0 || leg.origin >= int(airports.size()) || leg.dest >= int(airports.size()))
        return false;
    const Airport &from = airports[std::size_t(leg.origin)];
    const Airport &to = airports[std::size_t(leg.dest)];
    if (from.iata.size() != 3 || to.iata.size() != 3)
        return false;

    // Keyed by airframe and leg window, so repeated calls for the same leg draw the same
    // terminals.
    Rng rng(fleet.seed(), kScheduleStream, af->hex, static_cast<std::uint64_t>(leg.window));
    // Reset first, so nothing from an earlier use of out survives.
    out = ScheduleLeg{};
    out.carrier = af->flightPrefix;
    // The flight number minus the carrier prefix: "BA123" with prefix "BA" leaves "123".
    out.number = leg.flightNo.substr(af->flightPrefix.size());
    out.origin = &from;
    out.dest = &to;
    out.departureTerminal = terminalFor(rng);
    out.arrivalTerminal = terminalFor(rng);

    // Delay and partners come from the timetable the boards and the search tell, so every
    // endpoint agrees on a flight.
    const std::shared_ptr<const Leg> unowned(std::shared_ptr<const Leg>{}, &leg);
    const ScheduledLeg timetable = feedsim::scheduleFor(fleet, unowned);
    out.delayMinutes = timetable.delayMinutes;
    out.scheduledDeparture = static_cast<std::int64_t>(std::llround(timetable.scheduledDeparture()));
    out.scheduledArrival = static_cast<std::int64_t>(std::llround(timetable.scheduledArrival()));
    // Taken from the simulated leg rather than the timetable, so statusAt reports landing when the
    // flight actually arrives.
    out.estimatedArrival = static_cast<std::int64_t>(std::llround(leg.arrival()));
    // Nautical miles to statute miles.
    out.distanceMiles = leg.profile.distanceNm * 1.15077945;
    for (const std::string &number : timetable.codeshares) {
        // Each entry splits after two characters into carrier and number, e.g. "AA4501" gives "AA"
        // and "4501". Entries of two characters or fewer are dropped.
        if (number.size() > 2)
            out.codeshares.emplace_back(number.substr(0, 2), number.substr(2));
    }
    return true;
}

std::string clockDigits(std::int64_t unixSeconds)
{
    // The double modulo keeps times before 1970 in [0, 86400): -60 becomes 86340, which gives
    // "2359".
    const std::int64_t day = ((unixSeconds % 86400) + 86400) % 86400;
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", int(day / 3600), int(day % 3600 / 60));
    return text;
}

std::vector<std::string> scheduleRecord(const ScheduleLeg &s, const std::string &aircraftType)
{
    std::vector<std::string> r(84);
    r[0] = s.carrier;
    r[1] = s.number;
    r[6] = s.origin->iata;
    r[7] = s.origin->city;
    r[8] = s.origin->country;
    r[9] = s.dest->iata;
    r[10] = s.dest->city;
    r[11] = s.dest->country;
    r[12] = clockDigits(s.scheduledDeparture);
    r[13] = clockDigits(s.scheduledArrival);
    // Difference in UTC calendar days: departing 23:00 and arriving 01:00 the next day gives 1.
    // Same-day flights leave the field empty.
    const std::int64_t days = s.scheduledArrival / 86400 - s.scheduledDeparture / 86400;
    r[14] = days <= 0 ? std::string() : std::to_string(days);
    const std::int64_t elapsed = s.scheduledArrival - s.scheduledDeparture;
    char hhmm[16];
    // Elapsed block time as HHMM, with hours taken modulo 100 to stay two digits: 25500 s gives
    // "0705".
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", int(elapsed / 3600 % 100), int(elapsed % 3600 / 60));
    r[15] = hhmm;
    r[16] = "1234567";
    r[17] = "0";
    r[22] = aircraftType.substr(0, 1);
    r[23] = aircraftType;
    r[24] = "J";
    // Kept between 100 and 349 from the distance: 3459 miles gives 3459 % 250 = 209, which yields
    // "309".
    r[25] = std::to_string(100 + static_cast<int>(s.distanceMiles) % 250);
    r[26] = "0";
    r[27] = "J";
    r[28] = "Y";
    r[37] = "LL";
    r[39] = s.origin->country == s.dest->country ? "D" : "I";
    r[42] = s.origin->iata + s.dest->iata;
    r[44] = std::to_string(static_cast<long long>(std::llround(s.distanceMiles)));
    // At most 15 pairs fill texts 52 to 81, which leaves 82 and 83 for the terminals.
    for (std::size_t i = 0; i < s.codeshares.size() && i < 15; ++i) {
        r[52 + 2 * i] = s.codeshares[i].first;
        r[53 + 2 * i] = s.codeshares[i].second;
    }
    r[82] = s.departureTerminal;
    r[83] = s.arrivalTerminal;
    return r;
}

} // namespace feedsim
