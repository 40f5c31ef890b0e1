/*
 * Names the simulated endpoints, parses fault switches and applies them to replies.
 * parseFaultOption splits the command-line form "ENDPOINT:key=value,..." into Params, checks the
 * keys, and hands them to parseFaultParams. parseFaultParams is also used for the control
 * endpoint's parameters. The resulting FaultSpec goes into a FaultBoard, one slot per endpoint
 * behind a single mutex. Each request takes its spec from the board, which counts down limited
 * faults, and applyBodyFaults then rewrites the built body in a fixed order.
 */
#include "tools/feedsim/src/Faults.h"

#include "tools/feedsim/src/Params.h"

namespace feedsim {

// The names follow the enum's order up to kEndpointCount. endpointNamesText, endpointFromName and
// the board rely on this when they cast 0..27 to Endpoint. A value outside the enum gives "".
std::string_view endpointName(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::Feed:
        return "planeUpdateFAA";
    case Endpoint::Clock:
        return "timesync";
    case Endpoint::Path:
        return "planeFlightPath";
    case Endpoint::NewDevice:
        return "apns_new_device";
    case Endpoint::ChangeDevice:
        return "apns_change_device";
    case Endpoint::NewAlert:
        return "apns_new_alert";
    case Endpoint::EditAlert:
        return "apns_edit_alert";
    case Endpoint::RemoveAlert:
        return "remove_user_alert";
    case Endpoint::AlertList:
        return "get_user_alerts";
    case Endpoint::PushPoll:
        return "push_poll";
    case Endpoint::Volcano:
        return "vaa";
    case Endpoint::ChartCatalogue:
        return "chart_catalogue";
    case Endpoint::ChartTile:
        return "chart_tiles";
    case Endpoint::Schedule:
        return "flightSchedule";
    case Endpoint::AirportBoard:
        return "airportInfo";
    case Endpoint::Metadata:
        return "planeMetaDataV2";
    case Endpoint::PhotoList:
        return "queryphoneJSON";
    case Endpoint::Photo:
        return "photo";
    case Endpoint::Drawing:
        return "getimageV2";
    case Endpoint::MetadataV1:
        return "planeMetaDataV1";
    case Endpoint::DrawingV1:
        return "getimage";
    case Endpoint::Help:
        return "faq";
    case Endpoint::ArchiveFlights:
        return "jsonserv_flights";
    case Endpoint::ArchiveTrack:
        return "jsonserv_track";
    case Endpoint::Account:
        return "auth";
    case Endpoint::Message:
        return "KV3Msg";
    case Endpoint::MessagePage:
        return "message_page";
    case Endpoint::Root:
        return "root";
    }
    return "";
}

// Example: "planeUpdateFAA, timesync, ..., message_page, root or all". The last name gets " or
// all" instead of a comma.
std::string endpointNamesText()
{
    std::string out;
    for (int i = 0; i < kEndpointCount; ++i) {
        out += endpointName(static_cast<Endpoint>(i));
        out += i + 1 < kEndpointCount ? ", " : " or all";
    }
    return out;
}

// Linear, exact and case-sensitive search over every endpoint, so "VAA" or "all" gives nullopt.
std::optional<Endpoint> endpointFromName(std::string_view name)
{
    for (int i = 0; i < kEndpointCount; ++i) {
        const auto e = static_cast<Endpoint>(i);
        if (name == endpointName(e))
            return e;
    }
    return std::nullopt;
}

// Keys are applied in order, so the last value of a repeated key wins. Keys outside the fault set,
// such as the control endpoint's "endpoint", pass untouched. Fields that no key names keep
// whatever spec held before.
bool parseFaultParams(const Params &params, FaultSpec &spec, std::string &error)
{
    struct Flag {
        const char *key;
        bool FaultSpec::*member;
    };
    static constexpr Flag kFlags[] = {
        {"truncate", &FaultSpec::truncate}, {"nonjson", &FaultSpec::nonJson},
        {"badrows", &FaultSpec::badRows},   {"empty", &FaultSpec::empty},
        {"emptyarray", &FaultSpec::emptyArray}, {"close", &FaultSpec::close},
        {"antimeridian", &FaultSpec::antimeridian}, {"huge", &FaultSpec::huge},
    };
    for (const auto &[key, value] : params) {
        std::int64_t n = 0;
        if (key == "delay_ms") {
            if (!parseInteger(value, n) || n < 0 || n > 600000) {
                error = "delay_ms must be a whole number of milliseconds from 0 to 600000";
                return false;
            }
            spec.delayMs = int(n);
            continue;
        }
        if (key == "status") {
            // 0 keeps the normal status; otherwise 100..599 is required. For example, 503 passes,
            // while 99 and 600 fail.
            if (!parseInteger(value, n) || (n != 0 && (n < 100 || n > 599))) {
                error = "status must be an HTTP status from 100 to 599 (0 for none)";
                return false;
            }
            spec.status = int(n);
            continue;
        }
        if (key == "count") {
            if (!parseInteger(value, n) || n < 0 || n > 1000000) {
                error = "count must be a whole number from 0 to 1000000";
                return false;
            }
            spec.count = int(n);
            continue;
        }
        // A flag accepts only the exact texts "0" and "1"; "true" or "01" fail. The loop visits
        // every flag, but at most one can match the key.
        for (const Flag &flag : kFlags) {
            if (key == flag.key) {
                if (value != "0" && value != "1") {
                    error = std::string(flag.key) + " must be 0 or 1";
                    return false;
                }
                spec.*flag.member = value == "1";
            }
        }
    }
    return true;
}

// endpoints is cleared before it is filled. spec receives only the keys given, so the caller's
// values stand for the rest. Example: "vaa:antimeridian=1,count=3" gives endpoints {Volcano} and
// params [(antimeridian,1),(count,3)].
bool parseFaultOption(std::string_view text, std::vector<Endpoint> &endpoints, FaultSpec &spec,
                      std::string &error)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "expected ENDPOINT:key=value[,key=value...]";
        return false;
    }
    const std::string_view name = text.substr(0, colon);
    endpoints.clear();
    // "all" is handled here as a word, because endpointFromName knows only the real names.
    if (name == "all") {
        for (int i = 0; i < kEndpointCount; ++i)
            endpoints.push_back(static_cast<Endpoint>(i));
    } else if (auto e = endpointFromName(name)) {
        endpoints.push_back(*e);
    } else {
        error = "unknown endpoint \"" + std::string(name) + "\" (" + endpointNamesText() + ")";
        return false;
    }
    Params params;
    std::string_view rest = text.substr(colon + 1);
    // An empty rest ("vaa:") gives no params and leaves spec as it was. A trailing comma ends the
    // loop on an empty rest, but two commas in a row give an empty item with no '=', which fails.
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "expected key=value, got \"" + std::string(item) + "\"";
            return false;
        }
        const std::string key(item.substr(0, eq));
        static constexpr const char *kKnown[] = {"delay_ms", "status", "truncate", "nonjson", "badrows",
                                                 "empty", "emptyarray", "close", "antimeridian", "huge", "count"};
        // Unknown keys are refused here because parseFaultParams would silently skip them.
        bool known = false;
        for (const char *k : kKnown)
            known = known || key == k;
        if (!known) {
            error = "unknown fault \"" + key + "\"";
            return false;
        }
        params.emplace_back(key, std::string(item.substr(eq + 1)));
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    return parseFaultParams(params, spec, error);
}

// Flags are written as bare numbers 1 and 0, not JSON booleans. Every field always appears, so the
// object has the same shape for every endpoint.
std::string faultToJson(const FaultSpec &s)
{
    auto flag = [](bool b) { return b ? "1" : "0"; };
    return "{\"delay_ms\":" + std::to_string(s.delayMs) + ",\"status\":" + std::to_string(s.status)
           + ",\"truncate\":" + flag(s.truncate) + ",\"nonjson\":" + flag(s.nonJson) + ",\"badrows\":"
           + flag(s.badRows) + ",\"empty\":" + flag(s.empty) + ",\"emptyarray\":" + flag(s.emptyArray)
           + ",\"close\":" + flag(s.close) + ",\"antimeridian\":" + flag(s.antimeridian)
           + ",\"huge\":" + flag(s.huge)
           + ",\"count\":" + std::to_string(s.count) + "}";
}

void FaultBoard::set(Endpoint endpoint, const FaultSpec &spec)
{
    std::lock_guard lock(m_mutex);
    m_specs[size_t(endpoint)] = spec;
}

void FaultBoard::clear()
{
    std::lock_guard lock(m_mutex);
    m_specs.fill(FaultSpec{});
}

FaultSpec FaultBoard::get(Endpoint endpoint) const
{
    std::lock_guard lock(m_mutex);
    return m_specs[size_t(endpoint)];
}

// Returns the switches as they were before this request. With count 3, the first three requests
// get the fault and the third resets the slot to the defaults. Count 0 never counts down, so the
// fault stays until it is replaced or cleared. A spec that sets only count (any() false) is left
// unchanged.
FaultSpec FaultBoard::take(Endpoint endpoint)
{
    std::lock_guard lock(m_mutex);
    FaultSpec &spec = m_specs[size_t(endpoint)];
    const FaultSpec now = spec;
    if (spec.any() && spec.count > 0 && --spec.count == 0)
        spec = FaultSpec{};
    return now;
}

// Builds one object keyed by endpoint name in enum order, read under a single lock so all slots
// come from the same moment.
std::string FaultBoard::toJson() const
{
    std::lock_guard lock(m_mutex);
    std::string out = "{";
    for (int i = 0; i < kEndpointCount; ++i) {
        if (i)
            out += ',';
        out += '"';
        out += endpointName(static_cast<Endpoint>(i));
        out += "\":";
        out += faultToJson(m_specs[size_t(i)]);
    }
    out += '}';
    return out;
}

namespace {

// The body that "empty" gives per endpoint. The endpoints listed before break fall through to
// "{}".
std::string emptyBody(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::Feed:
        return "{\"planes\":{}}";
    case Endpoint::Path:
        return "{\"path\":[]}";
    case Endpoint::AlertList:
        return "{\"alerts\":[]}";
    case Endpoint::PushPoll:
    case Endpoint::ChartCatalogue:
        return "[]";
    case Endpoint::ChartTile:
        return "";
    case Endpoint::PhotoList:
        return "[]";
    case Endpoint::Photo:
    case Endpoint::Drawing:
    case Endpoint::DrawingV1:
    case Endpoint::Help:
    case Endpoint::NewDevice:
    case Endpoint::ChangeDevice:
    case Endpoint::NewAlert:
    case Endpoint::EditAlert:
    case Endpoint::RemoveAlert:
    case Endpoint::Message:
    case Endpoint::MessagePage:
    case Endpoint::Root:
        return "";
    case Endpoint::Account:
    case Endpoint::Clock:
    case Endpoint::Volcano:
    case Endpoint::Schedule:
    case Endpoint::AirportBoard:
    case Endpoint::Metadata:
    case Endpoint::MetadataV1:
    case Endpoint::ArchiveFlights:
    case Endpoint::ArchiveTrack:
        break;
    }
    return "{}";
}

} // namespace

// The order matters. emptyArray beats empty, and nonJson then replaces whatever body there is with
// the HTML page. A status of 400 or more replaces the body with an error object only when empty,
// emptyArray and badRows are all off, so those keep their shaped bodies under an error status.
// Truncation runs last and also cuts the HTML or error body.
void applyBodyFaults(Endpoint endpoint, const FaultSpec &spec, std::string &body, std::string &contentType)
{
    if (spec.emptyArray)
        body = endpoint == Endpoint::Feed ? "{\"planes\":[]}" : "[]";
    else if (spec.empty)
        body = emptyBody(endpoint);
    if (spec.nonJson) {
        body = "<!DOCTYPE html>\n<html><head><title>Service unavailable</title></head>"
               "<body><h1>Service temporarily unavailable</h1><p>Please try again later.</p></body></html>\n";
        contentType = "text/html";
    } else if (spec.status >= 400 && !spec.empty && !spec.emptyArray && !spec.badRows) {
        body = "{\"error\":\"simulated failure\",\"status\":" + std::to_string(spec.status) + "}";
        contentType = "application/json";
    }
    // Halves by bytes, rounding down: the 13-byte {"planes":{}} becomes the 6 bytes {"plan. An
    // empty body stays empty.
    if (spec.truncate && !body.empty())
        body.resize(body.size() / 2);
}

} // namespace feedsim
