#pragma once

#include "tools/feedsim/src/World.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace feedsim {

// The flight archive: the airframe's earlier legs as the maker's archive records them, and the
// track of each record. Everything follows from the fleet and the time, so the archive tells
// the same story as the feed and the flight paths.
//
// The archive splits a leg into one to three records (reception gaps cut a flight into
// pieces), so a run of records with equal flight numbers stands for one leg. The leg still in
// the air has not been matched to its flight number yet: its records carry an empty one, as do
// the records of operators without flight numbers.

// Legs of the airframe the archive goes back over.
inline constexpr int kArchiveLegs = 12;

struct ArchiveRecord {
    std::uint64_t id = 0;      // the primary key
    std::string flightNo;      // empty while unmatched
    std::string route;         // codes joined by "-", ">", "," or "."; empty without a route
    std::int64_t start = 0;    // first second the record covers (Unix)
    std::int64_t end = 0;      // last second the record covers
    std::shared_ptr<const Leg> leg;
};

// The records of the airframe at the snapshot's time, newest first; empty for an unknown hex.
std::vector<ArchiveRecord> archiveRecords(const Snapshot &snapshot, std::uint32_t hex);
// The record of a primary key, or nothing when the archive has none of that key now.
std::optional<ArchiveRecord> archiveRecord(const Snapshot &snapshot, std::uint64_t id);
// The record's track, one position a minute from its start to its end, newest first.
std::vector<PathPoint> archiveTrack(const ArchiveRecord &record);

// {"flights": [{"flight": {"flightno", "route", "primary_key", "timestamp"}}, ...]}: primary keys
// are numbers for some records and numeric texts for others, timestamps "yyyy-MM-dd HH:mm:ss"
// in UTC. badRows mixes in entries of the wrong shape.
std::string renderArchiveFlights(const Snapshot &snapshot, std::uint32_t hex, bool badRows);
// {"locations": {"location": [{"lat", "lon"}, ...]}}, numbers mixed with numeric texts; an
// empty list for an unknown key. badRows mixes in positions that are not usable (texts that are
// not numbers, nulls, zeros, out of range).
std::string renderArchiveTrack(const Snapshot &snapshot, std::uint64_t id, bool badRows);

} // namespace feedsim
