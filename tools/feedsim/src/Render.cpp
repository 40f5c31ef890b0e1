/*
 * Writes the JSON replies of the feed, flight path and server time endpoints by appending text
 * directly. Small formatters for strings, fixed-point numbers and integers are shared with the
 * other renderers. With badRows, a fixed pattern of rows or points is written wrongly while the
 * rest stay valid. Snapshot::cachedWorld renders the unbounded, valid feed once for each
 * combination of route form and FAA flag and hands out the shared text.
 */
#include "tools/feedsim/src/Render.h"

#include <charconv>
#include <cmath>

namespace feedsim {

void appendJsonString(std::string &out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // The switch works on unsigned bytes, so UTF-8 bytes above 0x7f are copied unchanged
        // instead of being read as negative values below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void appendFixed(std::string &out, double value, int decimals)
{
    // NaN and infinities are written as 0, so the output stays valid JSON.
    if (!std::isfinite(value))
        value = 0;
    // Avoid "-0.00000" for values that round to zero.
    const double scale = std::pow(10.0, decimals);
    // With 5 decimals, -0.000004 gives 0.4, which is below 0.5, so it is written as 0.00000.
    if (std::fabs(value) * scale < 0.5)
        value = 0;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, res.ptr);
}

void appendInt(std::string &out, std::int64_t value)
{
    // 24 bytes hold any int64 in decimal, which takes at most 20 characters with the sign.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

namespace {

// Rounds to the nearest 25 ft: 10012 gives 400.48, which rounds to 400, so 10000; 10013 gives
// 10025.
int roundedAltitude(double ft) { return int(std::lround(ft / 25.0) * 25); }

int roundedHeading(double deg)
{
    int h = int(std::lround(deg));
    // A heading that rounds up to 360 is written as 0, so 359.6 gives 0. Only one turn is taken
    // off.
    return h >= 360 ? h - 360 : h;
}

void appendRow(std::string &out, const Row &row, bool iata, int corruption)
{
    // row.leg and its airframe must both be set, because they are dereferenced without checks.
    const Leg &leg = *row.leg;
    const Airframe &af = *leg.airframe;
    appendJsonString(out, af.hexText);
    out += ':';
    if (corruption == 3) { // not an array at all
        out += "\"";
        out += af.type;
        out += "\"";
        return;
    }
    out += '[';
    if (corruption == 2)
        out += "null";
    else
        appendJsonString(out, af.type);
    out += ',';
    appendJsonString(out, iata ? leg.routeIata : leg.routeIcao);
    out += ',';
    appendJsonString(out, af.reg);
    out += ',';
    appendJsonString(out, leg.callsign);
    out += ',';
    if (corruption == 1) {
        out += '"';
        appendFixed(out, row.state.lat, 5);
        out += '"';
    } else {
        appendFixed(out, row.state.lat, 5);
    }
    out += ',';
    appendFixed(out, row.state.lon, 5);
    out += ',';
    if (corruption == 2) {
        out += '"';
        appendInt(out, roundedAltitude(row.state.altitude));
        out += '"';
    } else {
        appendInt(out, roundedAltitude(row.state.altitude));
    }
    out += ',';
    appendInt(out, roundedHeading(row.state.heading));
    out += ',';
    appendInt(out, std::lround(row.state.speed));
    out += ',';
    appendInt(out, row.mtime);
    out += ',';
    appendJsonString(out, leg.squawk);
    out += ',';
    appendInt(out, leg.dataType);
    // Valid rows (-1) also take this branch, so they end with the flight number as their
    // thirteenth value.
    if (corruption != 0) { // twelve values: the flight number is missing
        out += ',';
        appendJsonString(out, leg.flightNo);
    }
    if (corruption == 4)
        out += ",0";
    out += ']';
}

} // namespace

std::string renderFeed(const Snapshot &snapshot, const FeedQuery &query, bool badRows)
{
    std::string out;
    out.reserve(64 + snapshot.rows.size() * 150);
    out += "{\"planes\":{";
    bool first = true;
    size_t index = 0;
    for (const Row &row : snapshot.rows) {
        // Rows with data type 1 are left out unless the query asks for FAA rows.
        if (row.leg->dataType == 1 && !query.faa)
            continue;
        if (query.bounds && !query.bounds->contains(row.state.lat, row.state.lon))
            continue;
        if (!first)
            out += ',';
        first = false;
        // index counts only the rows written, so the pattern follows the output. Rows 1, 4, 7, 10
        // and 13 get corruption kinds 0 to 4, and row 16 starts again at 0.
        int corruption = -1;
        if (badRows && index % 3 == 1)
            corruption = int((index / 3) % 5);
        // -1 is a valid row; 0 has twelve values; 1 a text latitude; 2 a null type and a text
        // altitude; 3 is not an array; 4 has fourteen values (sound, with a value a reader does
        // not know).
        appendRow(out, row, query.iata, corruption < 0 ? -1 : corruption);
        ++index;
    }
    out += "}}";
    return out;
}

std::string renderPath(const std::vector<PathPoint> &points, bool badRows)
{
    std::string out;
    out.reserve(16 + points.size() * 32);
    out += "{\"path\":[";
    for (size_t i = 0; i < points.size(); ++i) {
        if (i)
            out += ',';
        const PathPoint &p = points[i];
        // Points 1, 4 and 7 get kinds 0, 1 and 2, and point 10 starts again at 0. Kind 0 drops the
        // altitude, kind 1 writes lat and lon as text, and kind 2 writes null for lat.
        const int kind = badRows && i % 3 == 1 ? int((i / 3) % 3) : -1;
        out += '[';
        if (kind == 1) {
            out += '"';
            appendFixed(out, p.lat, 5);
            out += "\",\"";
            appendFixed(out, p.lon, 5);
            out += '"';
        } else if (kind == 2) {
            out += "null,";
            appendFixed(out, p.lon, 5);
        } else {
            appendFixed(out, p.lat, 5);
            out += ',';
            appendFixed(out, p.lon, 5);
        }
        if (kind != 0) { // kind 0: only two values
            out += ',';
            appendInt(out, roundedAltitude(p.altitude));
        }
        out += ']';
    }
    out += "]}";
    return out;
}

std::string renderServerTime(std::int64_t seconds, bool badRows)
{
    std::string out = "{\"servertime\":";
    if (badRows) {
        out += "\"soon\"";
    } else {
        appendInt(out, seconds);
    }
    out += '}';
    return out;
}

std::string renderArray(const std::vector<std::string> &items, std::span<const char *const> strays)
{
    std::string out = "[";
    size_t stray = 0;
    auto add = [&out](std::string_view value) {
        // A size above 1 means something already follows the opening bracket, so a comma is needed
        // first.
        if (out.size() > 1)
            out += ',';
        out += value;
    };
    // With three strays and two items, the order is s0, i0, s1, i1, s2. With no items, a single
    // stray is written alone.
    if (!strays.empty())
        add(strays[stray++ % strays.size()]);
    for (const std::string &item : items) {
        add(item);
        if (!strays.empty())
            add(strays[stray++ % strays.size()]);
    }
    out += ']';
    return out;
}

std::shared_ptr<const std::string> Snapshot::cachedWorld(bool iata, bool faa) const
{
    // There are four slots: ICAO without FAA rows is 0, ICAO with FAA is 1, IATA without FAA is 2
    // and IATA with FAA is 3.
    const int slot = (iata ? 2 : 0) + (faa ? 1 : 0);
    std::lock_guard lock(m_cacheMutex);
    // Each slot is rendered on first use while the lock is held, so concurrent callers render it
    // only once. The shared_ptr keeps the text alive for every caller holding it.
    if (!m_cache[slot]) {
        FeedQuery query;
        query.iata = iata;
        query.faa = faa;
        m_cache[slot] = std::make_shared<const std::string>(renderFeed(*this, query));
    }
    return m_cache[slot];
}

} // namespace feedsim
