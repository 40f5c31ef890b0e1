#pragma once

#include "tools/feedsim/src/Airports.h"

#include <QTimeZone>

namespace feedsim {

// The time zone an airport keeps its clocks in. The airport list names the country but no zone:
// of the country's zones in the system's time-zone table, the one named after the place nearest
// the airport is taken. Where the country is unknown or has no zone there, the zone is the
// whole-hour offset of the longitude.
QTimeZone airportTimeZone(const Airport &airport);

} // namespace feedsim
