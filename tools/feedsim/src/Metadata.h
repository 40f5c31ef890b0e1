#pragma once

#include "tools/feedsim/src/World.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace feedsim {

// Airline names by ICAO code, as the reference database holds them.
using AirlineNames = std::unordered_map<std::string, std::string>;
// Reads them from the reference database file; empty when it cannot be read.
AirlineNames loadAirlineNames(const std::string &databasePath);

// Replies of the aircraft detail endpoints, all consistent with the served world: the
// metadata of an aircraft (its airframe record, the schedule of the leg it flies and the leg's
// status), the list of its photos, the photos themselves and the technical drawing of its type.

// {"aircraft": {...}, "route": [84 texts], "status": [code, "HHMM"], "graph": {...}} for the
// aircraft of the hex code; members are null when the aircraft is unknown or its leg has no
// schedule. The graph is the altitude and speed profile of the track the flight path endpoint
// serves: {"0000": {"prikey": Unix seconds, "altitude": ft, "speed": kt}, ...}, keys of equal
// width. badRows puts values of the wrong type into the reply and spoils some graph points.
std::string renderMetadata(const Snapshot &snapshot, std::uint32_t hex, bool badRows);

// The older metadata reply: {"Country": registration prefix, "Operator": the airline's name (or
// its ICAO code when the name is not known), "Private" or "Corporate"}, the same operator as the
// newer reply's airframe record; {} for an unknown aircraft. badRows gives values of the wrong
// type.
std::string renderMetadataV1(const Snapshot &snapshot, std::uint32_t hex, const AirlineNames &airlineNames,
                             bool badRows);

// The airframe's registration prefix as the reference database's Prefix table writes it ("G",
// "N", "VH"); empty when the airframe has no registration.
std::string registrationPrefix(const Airframe &airframe);

// Number of photos the registration has, 0 to 4 (unregistered aircraft have none).
int photoCount(std::uint64_t seed, const std::string &registration);

// [{"THUMBNAILPATH": ..., "URL": ...}, ...] with addresses under baseUrl ("http://host:port").
std::string renderPhotoList(std::uint64_t seed, const std::string &registration, const std::string &baseUrl,
                            bool badRows);

// A generated photo (JPEG, or PNG for every third registration), or nothing when the
// registration has no photo of that index. Thumbnails are 160 x 120, photos 1024 x 768.
// huge: the same photo (a thumbnail too) drawn at 4000 x 4000 pixels and sent as PNG, as some
// photo sites hand out originals.
std::optional<std::string> renderPhoto(std::uint64_t seed, const std::string &registration, int index,
                                       bool thumbnail, std::string &contentType, bool huge = false);

// The technical drawing (PNG) for "AIRLINE_TYPE.png" drawn at the scale; nothing for a type the
// world does not fly. Types with "z" in place of unknown characters match the first type that
// fits.
std::optional<std::string> renderDrawing(const std::string &imageName, double scale);

} // namespace feedsim
