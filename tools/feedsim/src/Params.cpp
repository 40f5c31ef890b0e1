/*
 * Checks the query parameters of the feed, flight path, push poll and archive requests and turns
 * them into request structs, with one error message for the first failure found. Each parse*Params
 * function first rejects a key given twice. It then walks the pairs, validating only the keys it
 * knows and ignoring the rest, and checks the required keys last. Numbers go through parseInteger
 * and parseNumber, which accept the whole text or nothing. Bounds go through parseBounds, which
 * hands the checked edges to boundsFromEdges for clamping and folding.
 */
#include "tools/feedsim/src/Params.h"

#include "tools/feedsim/src/Geo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>

namespace feedsim {

bool parseInteger(std::string_view text, std::int64_t &out)
{
    // Nineteen characters hold the digits of the largest int64, so longer text is refused before
    // parsing, even with a sign. Values that fit in length but not in range are refused by
    // from_chars.
    if (text.empty() || text.size() > 19)
        return false;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // from_chars does not accept a leading '+', so it is skipped here, while a '-' is left for
    // from_chars to read. A lone "+" leaves nothing to parse and fails below.
    if (*begin == '+')
        ++begin;
    if (begin == end)
        return false;
    std::int64_t v = 0;
    const auto res = std::from_chars(begin, end, v);
    // ptr must reach the end, so "12abc" fails instead of giving 12. Values out of int64 range
    // fail through ec.
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    out = v;
    return true;
}

bool parseNumber(std::string_view text, double &out)
{
    if (text.empty() || text.size() > 40)
        return false;
    const char *begin = text.data();
    const char *end = begin + text.size();
    if (*begin == '+')
        ++begin;
    // Only digits, signs, points and exponent letters pass, which turns away "inf", "nan", hex and
    // spaces before from_chars could read any of them.
    for (const char *p = begin; p != end; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    }
    double v = 0;
    const auto res = std::from_chars(begin, end, v);
    // Values beyond the range of double fail here, and out is written only on success.
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseBounds(std::string_view text, Bounds &out, std::string &error)
{
    double v[4];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = rest.find(',');
        // The first three items must end at a comma and the last must not: "1,2,3" fails at the
        // third item and "1,2,3,4,5" at the fourth. An empty item such as the one in "1,,2,3"
        // fails in parseNumber.
        if ((i < 3) == (comma == std::string_view::npos)) {
            error = "bounds must be four numbers: north,south,east,west";
            return false;
        }
        const std::string_view item = i < 3 ? rest.substr(0, comma) : rest;
        if (!parseNumber(item, v[i])) {
            error = "bounds must be four numbers: north,south,east,west";
            return false;
        }
        if (i < 3)
            rest = rest.substr(comma + 1);
    }
    // A map's box is neither clamped nor wrapped: a wide window at world zoom reaches past the
    // poles and round the antimeridian, so any finite edges are taken as they come.
    const double north = v[0], south = v[1], east = v[2], west = v[3];
    // Only north below south is refused; equal edges give a box one latitude tall.
    if (north < south) {
        error = "bounds north must not be below south";
        return false;
    }
    out = boundsFromEdges(north, south, east, west);
    return true;
}

Bounds boundsFromEdges(double north, double south, double east, double west)
{
    Bounds out;
    out.north = std::clamp(north, -90.0, 90.0);
    out.south = std::clamp(south, -90.0, 90.0);
    // The width is measured before folding: east 200 and west -170 span 370 degrees, so the box
    // covers every longitude.
    out.allLongitudes = east - west >= 360.0;
    // An east edge of exactly 180 is kept rather than folded, so a box that ends at the
    // antimeridian keeps 180 as its east end.
    out.east = east == 180.0 ? 180.0 : geo::normalizeLongitude(east);
    out.west = geo::normalizeLongitude(west);
    return out;
}

namespace {

bool noDuplicates(const Params &params, std::string &error)
{
    // The first repeated key is named in the error; later ones are not looked at.
    std::set<std::string> seen;
    for (const auto &kv : params) {
        if (!seen.insert(kv.first).second) {
            error = kv.first + " is given more than once";
            return false;
        }
    }
    return true;
}

} // namespace

bool parseFeedParams(const Params &params, FeedRequest &out, std::string &error)
{
    if (!noDuplicates(params, error))
        return false;
    bool haveRouteType = false;
    // Keys other than the four below are ignored, and fields of out whose keys are absent keep the
    // values they came in with.
    for (const auto &[key, value] : params) {
        if (key == "routetype") {
            if (value == "IATA") {
                out.query.iata = true;
            } else if (value == "ICAO") {
                out.query.iata = false;
            } else {
                error = "routetype must be IATA or ICAO";
                return false;
            }
            haveRouteType = true;
        } else if (key == "FAA") {
            std::int64_t n = 0;
            if (!parseInteger(value, n)) {
                error = "FAA must be a whole number (0 or 1)";
                return false;
            }
            // Any whole number is accepted and only zero turns FAA rows off, so FAA=2 acts like
            // FAA=1.
            out.query.faa = n != 0;
        } else if (key == "ts") {
            std::int64_t n = 0;
            if (!parseInteger(value, n) || n < 0) {
                error = "ts must be a whole number of seconds, not negative";
                return false;
            }
            out.ts = n;
        } else if (key == "bounds") {
            Bounds b;
            // parseBounds has already written the error message.
            if (!parseBounds(value, b, error))
                return false;
            out.query.bounds = b;
        }
    }
    if (!haveRouteType) {
        error = "routetype is required (IATA or ICAO)";
        return false;
    }
    return true;
}

bool parsePathParams(const Params &params, PathRequest &out, std::string &error)
{
    if (!noDuplicates(params, error))
        return false;
    bool haveHex = false;
    for (const auto &[key, value] : params) {
        if (key == "adshex") {
            // Up to six hex digits fit the 24-bit address, as in "a1b2c3". from_chars in base 16
            // takes either letter case but no "0x" prefix and no sign.
            if (value.empty() || value.size() > 6) {
                error = "adshex must be 1 to 6 hex digits";
                return false;
            }
            std::uint32_t hex = 0;
            const auto res = std::from_chars(value.data(), value.data() + value.size(), hex, 16);
            if (res.ec != std::errc() || res.ptr != value.data() + value.size()) {
                error = "adshex must be 1 to 6 hex digits";
                return false;
            }
            out.hex = hex;
            haveHex = true;
        } else if (key == "tmestamp") {
            std::int64_t n = 0;
            if (!parseInteger(value, n) || n < 0) {
                error = "tmestamp must be a whole number of seconds, not negative";
                return false;
            }
            out.tmestamp = n;
        }
    }
    if (!haveHex) {
        error = "adshex is required";
        return false;
    }
    return true;
}

bool isDeviceToken(std::string_view text)
{
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool parsePollParams(const Params &params, PollRequest &out, std::string &error)
{
    if (!noDuplicates(params, error))
        return false;
    bool haveToken = false;
    for (const auto &[key, value] : params) {
        if (key == "token") {
            if (!isDeviceToken(value)) {
                error = "token must be 64 lower-case hex digits";
                return false;
            }
            out.token = value;
            haveToken = true;
        } else if (key == "wait") {
            std::int64_t n = 0;
            if (!parseInteger(value, n) || n < 0 || n > kMaxPollWaitSeconds) {
                error = "wait must be a whole number of seconds from 0 to " + std::to_string(kMaxPollWaitSeconds);
                return false;
            }
            // The range check above keeps the conversion to int in bounds.
            out.waitSeconds = int(n);
        }
    }
    if (!haveToken) {
        error = "token is required";
        return false;
    }
    return true;
}

bool parseArchiveParams(const Params &params, ArchiveRequest &out, std::string &error)
{
    if (!noDuplicates(params, error))
        return false;
    std::string hexText, idText;
    bool haveType = false, haveHex = false, haveId = false;
    for (const auto &[key, value] : params) {
        if (key == "querytype") {
            std::int64_t n = 0;
            if (!parseInteger(value, n) || (n != 1 && n != 2)) {
                error = "querytype must be 1 or 2";
                return false;
            }
            out.queryType = int(n);
            haveType = true;
        } else if (key == "adshex") {
            PathRequest path;
            // Passing a one-entry Params to parsePathParams gives adshex the same rules and error
            // messages as the flight path request.
            if (!parsePathParams({{key, value}}, path, error))
                return false;
            out.hex = path.hex;
            haveHex = true;
        } else if (key == "flightid") {
            // Eighteen digits stay below 10^18, well inside uint64, so stoull below can neither
            // throw nor overflow.
            const bool digits = !value.empty() && value.size() <= 18
                                && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) {
                error = "flightid must be 1 to 18 decimal digits";
                return false;
            }
            out.flightId = std::stoull(value);
            haveId = true;
        }
    }
    if (!haveType) {
        error = "querytype is required";
        return false;
    }
    // The required key depends on the query type. The other key may still be given; it is parsed
    // and checked but not needed.
    if (out.queryType == 1 && !haveHex) {
        error = "adshex is required";
        return false;
    }
    if (out.queryType == 2 && !haveId) {
        error = "flightid is required";
        return false;
    }
    return true;
}

} // namespace feedsim
