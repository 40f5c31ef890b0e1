#pragma once

#include "tools/feedsim/src/Faults.h"
#include "tools/feedsim/src/Render.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feedsim {

// Whole numbers with an optional sign and nothing else.
bool parseInteger(std::string_view text, std::int64_t &out);
// Finite decimal numbers (no hex, no inf/nan, no trailing text).
bool parseNumber(std::string_view text, double &out);

// "north,south,east,west", four finite numbers, north not below south. The edges of a map's
// view are neither clamped nor wrapped, so latitudes past a pole reach that pole and longitudes of
// any size are folded into -180..180; a box at least 360 degrees wide covers every longitude, and
// east < west after folding wraps across the antimeridian.
bool parseBounds(std::string_view text, Bounds &out, std::string &error);
// The box of four edges already checked as above: latitudes clamped to the poles, longitudes
// folded, a box at least 360 degrees wide covering every longitude.
Bounds boundsFromEdges(double north, double south, double east, double west);

struct FeedRequest {
    FeedQuery query;
    std::optional<std::int64_t> ts;
};

// routetype (IATA or ICAO, required), FAA (whole number, non-zero includes data type 1), ts
// (whole number >= 0) and bounds. Neither ts nor bounds asks for the whole world. A key given
// twice is an error.
bool parseFeedParams(const Params &params, FeedRequest &out, std::string &error);

struct PathRequest {
    std::uint32_t hex = 0;
    std::optional<std::int64_t> tmestamp;
};

// adshex (1 to 6 hex digits, required) and tmestamp (whole number >= 0).
bool parsePathParams(const Params &params, PathRequest &out, std::string &error);

struct ArchiveRequest {
    int queryType = 0;             // 1: the flights of adshex, 2: the track of flightid
    std::uint32_t hex = 0;
    std::uint64_t flightId = 0;
};

// querytype (1 or 2, required); adshex (1 to 6 hex digits, required) for 1, flightid (1 to 18
// decimal digits, required) for 2. A key given twice is an error.
bool parseArchiveParams(const Params &params, ArchiveRequest &out, std::string &error);

// A device token as the application sends it: 64 lower-case hex digits.
bool isDeviceToken(std::string_view text);

// Longest wait of a push poll, seconds.
inline constexpr int kMaxPollWaitSeconds = 25;

struct PollRequest {
    std::string token;
    int waitSeconds = kMaxPollWaitSeconds;
};

// token (a device token, required) and wait (whole seconds from 0 to kMaxPollWaitSeconds).
bool parsePollParams(const Params &params, PollRequest &out, std::string &error);

} // namespace feedsim
