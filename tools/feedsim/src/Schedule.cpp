/*
 * Derives the schedule details of airline legs from the fleet's seed: a delay or an early arrival,
 * whether the status is known, and codeshare flight numbers. scheduleFor adds these details to one
 * leg. scheduledLegsBetween walks the windows of every airline airframe around a time span and
 * keeps the legs whose scheduled departure or arrival falls inside the span.
 */
#include "tools/feedsim/src/Schedule.h"

#include "tools/feedsim/src/Catalog.h"

#include <algorithm>
#include <cmath>

namespace feedsim {

namespace {

// These salts keep the delay draws apart from the codeshare draws for the same airframe.
constexpr std::uint64_t kSaltDelay = 0xF6;
constexpr std::uint64_t kSaltCodeshare = 0x1F7;

} // namespace

ScheduledLeg scheduleFor(const Fleet &fleet, std::shared_ptr<const Leg> leg)
{
    ScheduledLeg out;
    out.leg = std::move(leg);
    const Airframe &af = *out.leg->airframe;
    // Non-airline legs and legs without a flight number come back with only the leg set.
    if (af.kind != OperatorKind::Airline || out.leg->flightNo.empty())
        return out;
    Rng delay(fleet.seed(), af.id, std::uint64_t(out.leg->window), kSaltDelay);
    const double r = delay.uniform();
    // The draw decides: below 0.3 the leg is late by 5 to 95 minutes, from 0.3 up to 0.45 it is
    // early by 1 to 15 minutes, and otherwise delayMinutes keeps its default.
    if (r < 0.3)
        out.delayMinutes = delay.range(5, 95);
    else if (r < 0.45)
        out.delayMinutes = -delay.range(1, 15);
    out.statusKnown = !delay.chance(0.04);

    // Partners sell the rotation under their own numbers, the same for both legs of a pair.
    const std::int64_t pair = out.leg->window >= 0 ? out.leg->window / 2 : (out.leg->window - 1) / 2;
    Rng share(fleet.seed(), af.id, std::uint64_t(pair), kSaltCodeshare);
    const auto partners = airlines();
    const int count = share.chance(0.35) ? share.range(1, 2) : 0;
    for (int i = 0; i < count && !partners.empty(); ++i) {
        const Airline &partner = partners[size_t(share.range(0, int(partners.size()) - 1))];
        // A partner without an IATA code, or with the airframe's own prefix, is skipped, so fewer
        // codeshares than count may come out.
        if (partner.iata.empty() || partner.iata == af.flightPrefix)
            continue;
        // Both legs of a pair draw the same partners and base numbers. The even window gets an
        // even number and the odd window an odd one: a draw of 1234 gives 2468 and 2469.
        const int number = 2 * share.range(1000, 4999) + (out.leg->window % 2 == 0 ? 0 : 1);
        out.codeshares.push_back(std::string(partner.iata) + std::to_string(number));
    }
    return out;
}

std::vector<ScheduledLeg> scheduledLegsBetween(const Fleet &fleet, double from, double to)
{
    std::vector<ScheduledLeg> out;
    // A leg's scheduled times lie at most this far from its own window.
    constexpr double kMargin = 2 * 3600.0;
    for (const Airframe &af : fleet.airframes()) {
        if (af.kind != OperatorKind::Airline)
            continue;
        // The scan starts one window before the window holding from minus the margin and ends at
        // the window holding to plus the margin.
        const std::int64_t first = fleet.windowAt(af, from - kMargin) - 1;
        const std::int64_t last = fleet.windowAt(af, to + kMargin);
        for (std::int64_t w = first; w <= last; ++w) {
            ScheduledLeg s = scheduleFor(fleet, fleet.makeLeg(af, w));
            const double dep = s.scheduledDeparture();
            const double arr = s.scheduledArrival();
            // A leg is kept when its departure or its arrival falls in [from, to]. A leg that
            // departs before from and arrives after to is not kept.
            if ((dep >= from && dep <= to) || (arr >= from && arr <= to))
                out.push_back(std::move(s));
        }
    }
    return out;
}

} // namespace feedsim
