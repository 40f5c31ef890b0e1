/*
 * Keeps the simulator's push-alert service in memory: registered devices by token, alerts owned by
 * a device token, and the alert and aircraft pairs already notified. Each handler reads its form
 * into a map that refuses repeated keys and validates every field before taking the mutex. It then
 * checks ownership and the per-device and device-count limits. A false return means the request
 * was refused and nothing changed. takeNewMatches tests every alert against every snapshot row and
 * yields one push payload per new pair, and editing or removing an alert forgets its pairs.
 */
#include "tools/feedsim/src/AlertStore.h"

#include "tools/feedsim/src/Params.h"
#include "tools/feedsim/src/Render.h"

#include <cmath>

namespace feedsim {

namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

// The form as a map; false when a key comes twice (the request is then refused whole).
bool readFields(const Params &params, Fields &out)
{
    // A key already present makes emplace fail, which refuses the whole form. The transparent
    // comparator lets lookups use a string_view without building a string.
    for (const auto &[key, value] : params) {
        if (!out.emplace(key, value).second)
            return false;
    }
    return true;
}

const std::string *field(const Fields &fields, std::string_view key)
{
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Case folding here is ASCII-only and does not depend on the locale; the equality and prefix tests
// below build on it.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Printable ASCII only: every text the service keeps is one the renderers may copy into JSON.
bool isPlainText(std::string_view text, size_t maxLength)
{
    // Bytes of 0x80 and above fail either way: they fall below 0x20 when char is signed and above
    // 0x7e when it is not.
    if (text.size() > maxLength)
        return false;
    for (char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

bool readToken(const Fields &fields, std::string_view key, std::string &out)
{
    const std::string *value = field(fields, key);
    if (!value || !isDeviceToken(*value))
        return false;
    out = *value;
    return true;
}

bool readDeviceText(const Fields &fields, std::string_view key, std::string &out)
{
    const std::string *value = field(fields, key);
    if (!value || !isPlainText(*value, AlertStore::kMaxDeviceTextLength))
        return false;
    out = *value;
    return true;
}

bool readId(const Fields &fields, std::int64_t &out)
{
    const std::string *value = field(fields, "alertid");
    // Ids must be positive whole numbers; parseInteger decides what counts as one.
    return value && parseInteger(*value, out) && out > 0;
}

// The watched value without surrounding blanks: not empty, printable, short.
bool readValue(const Fields &fields, std::string &out)
{
    const std::string *value = field(fields, "alertdata");
    if (!value)
        return false;
    std::string_view v = *value;
    // Only spaces are trimmed; a tab left in place fails the printable check instead.
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    if (v.empty() || !isPlainText(v, AlertStore::kMaxValueLength))
        return false;
    out = std::string(v);
    return true;
}

// The bounds' fields, in the order the list reply gives them.
constexpr std::pair<const char *, double Alert::*> kBoundFields[] = {
    {"maxlat", &Alert::maxLat}, {"maxlon", &Alert::maxLon}, {"minlat", &Alert::minLat}, {"minlon", &Alert::minLon}};

// The four bounds: numbers within reach of a map region's edges; an area (not anywhere) must
// not be upside down.
bool readArea(const Fields &fields, Alert &alert)
{
    // All four bounds are read into a copy, so a failed read or an inverted area leaves the
    // caller's alert as it was.
    Alert read = alert;
    for (const auto &[key, member] : kBoundFields) {
        const std::string *text = field(fields, key);
        double v = 0;
        if (!text || !parseNumber(*text, v) || std::fabs(v) > AlertStore::kMaxBound)
            return false;
        read.*member = v;
    }
    // Under the anywhere choice the other bounds are not compared, since covers never uses them
    // then.
    if (!read.anywhere() && (read.minLat > read.maxLat || read.minLon > read.maxLon))
        return false;
    for (const auto &[key, member] : kBoundFields)
        alert.*member = read.*member;
    return true;
}

void appendAlertEntry(std::string &out, const Alert &a)
{
    // The id, the type and each bound are written as JSON strings, with the bounds given six
    // decimals, in kBoundFields order.
    out += "{\"alert\":{\"alertid\":\"";
    appendInt(out, a.id);
    out += "\",\"alerttype\":\"";
    appendInt(out, int(a.type));
    out += "\",\"alertvalue\":";
    appendJsonString(out, a.value);
    for (const auto &[key, member] : kBoundFields) {
        out += ",\"";
        out += key;
        out += "\":\"";
        appendFixed(out, a.*member, 6);
        out += '"';
    }
    out += "}}";
}

// The alert's id as the list gives it, its other values of types no reader takes.
void appendUnreadableAlertEntry(std::string &out, const Alert &a)
{
    out += "{\"alert\":{\"alertid\":\"";
    appendInt(out, a.id);
    // The type is null, the value is wrapped in an array, and maxlat holds a word; no other bound
    // appears.
    out += "\",\"alerttype\":null,\"alertvalue\":[";
    appendJsonString(out, a.value);
    out += "],\"maxlat\":\"north\"}}";
}

} // namespace

bool Alert::anywhere() const
{
    // A latitude bound at 180 or -180 is the anywhere choice (no area reaches past a pole); an
    // east or west edge at 180 or -180 belongs to an area across the antimeridian or round the
    // whole world.
    return maxLat == kAnywhereBound || minLat == -kAnywhereBound;
}

bool Alert::covers(double lat, double lon) const
{
    // Otherwise the area built from the four edges decides.
    return anywhere() || boundsFromEdges(maxLat, minLat, maxLon, minLon).contains(lat, lon);
}

std::string maskTokens(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    // Each pass takes one run of hex digits, possibly empty, and then the single character that
    // ends it. A run of 32 or more digits keeps its first and last four around "...", so a
    // 64-digit token shrinks to 11 characters. Shorter runs and all other text are copied
    // unchanged.
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && isHexDigit(text[end]))
            ++end;
        if (end - i >= 32) {
            out.append(text.substr(i, 4));
            out += "...";
            out.append(text.substr(end - 4, 4));
        } else {
            out.append(text.substr(i, end - i));
        }
        if (end < text.size())
            out += text[end];
        i = end + 1;
    }
    return out;
}

bool alertMatches(const Alert &alert, const Row &row)
{
    const Leg &leg = *row.leg;
    const Airframe &af = *leg.airframe;
    const std::string_view v = alert.value;
    bool hit = false;
    // Registration, hex and flight number must match whole, with the flight number tried against
    // both the flight number and the callsign. Squawk, aircraft type and airline match as
    // prefixes, so "AB" hits any callsign or flight number starting with it. Every comparison
    // ignores ASCII case.
    switch (alert.type) {
    case AlertType::Registration:
        hit = equalsIgnoringCase(af.reg, v);
        break;
    case AlertType::FlightNumber:
        hit = equalsIgnoringCase(leg.flightNo, v) || equalsIgnoringCase(leg.callsign, v);
        break;
    case AlertType::Hex:
        hit = equalsIgnoringCase(af.hexText, v);
        break;
    case AlertType::Squawk:
        hit = startsWithIgnoringCase(leg.squawk, v);
        break;
    case AlertType::AircraftType:
        hit = startsWithIgnoringCase(af.type, v);
        break;
    case AlertType::Airline:
        hit = startsWithIgnoringCase(leg.callsign, v) || startsWithIgnoringCase(leg.flightNo, v);
        break;
    }
    // A field match counts only if the aircraft's current position lies inside the alert's area.
    return hit && alert.covers(row.state.lat, row.state.lon);
}

std::string renderPushPayload(const Alert &alert, const Row &row)
{
    const Leg &leg = *row.leg;
    std::string out = "{\"aps\":{\"alert\":{\"loc-key\":";
    appendJsonString(out, kPushLocKey);
    out += ",\"loc-args\":[";
    appendJsonString(out, alert.value);
    out += ',';
    appendJsonString(out, leg.airframe->reg);
    out += ',';
    // The arguments are the watched value, the registration, and the flight number, or the
    // callsign when the leg has no flight number.
    appendJsonString(out, leg.flightNo.empty() ? leg.callsign : leg.flightNo);
    out += "]},\"sound\":\"cabinbong.aiff\"},\"custom\":{\"adshex\":";
    appendJsonString(out, leg.airframe->hexText);
    out += "}}";
    return out;
}

std::size_t AlertStore::alertCount(const std::string &token) const
{
    // Counts by scanning every alert; the callers in this file hold the mutex while calling it.
    std::size_t n = 0;
    for (const auto &[id, alert] : m_alerts)
        n += alert.token == token;
    return n;
}

bool AlertStore::registerDevice(const Params &form)
{
    Fields f;
    std::string token;
    Device device;
    const std::string *cmd = nullptr;
    if (!readFields(form, f) || !(cmd = field(f, "cmd")) || *cmd != "reg" || !readToken(f, "token", token)
        || !readDeviceText(f, "name", device.name) || !readDeviceText(f, "appversion", device.appVersion)
        || !readDeviceText(f, "deviceversion", device.deviceVersion))
        return false;
    std::lock_guard lock(m_mutex);
    // A token already registered may always re-register, replacing its device details; only a new
    // token is refused once kMaxDevices devices exist.
    if (!m_devices.count(token) && m_devices.size() >= kMaxDevices)
        return false;
    m_devices[token] = std::move(device);
    return true;
}

bool AlertStore::changeDevice(const Params &form)
{
    Fields f;
    std::string oldToken, newToken, name;
    const std::string *cmd = nullptr;
    if (!readFields(form, f) || !(cmd = field(f, "cmd")) || *cmd != "change" || !readToken(f, "oldtoken", oldToken)
        || !readToken(f, "newtoken", newToken) || !readDeviceText(f, "name", name))
        return false;
    std::lock_guard lock(m_mutex);
    const auto old = m_devices.find(oldToken);
    if (old == m_devices.end())
        return false;
    // Changing a token to itself succeeds without touching the stored device, its name included.
    if (oldToken == newToken)
        return true;
    // If the new token already belongs to a device, its alerts and the moved ones will share that
    // token, so together they must fit within kMaxAlertsPerDevice.
    if (m_devices.count(newToken) && alertCount(oldToken) + alertCount(newToken) > kMaxAlertsPerDevice)
        return false;
    Device moved = std::move(old->second);
    m_devices.erase(old);
    // If a device already holds the new token, try_emplace keeps it and drops the moved one.
    // Either way the form's name is set, and every alert of the old token moves to the new one.
    m_devices.try_emplace(newToken, std::move(moved)).first->second.name = name;
    for (auto &[id, alert] : m_alerts) {
        if (alert.token == oldToken)
            alert.token = newToken;
    }
    return true;
}

bool AlertStore::createAlert(const Params &form)
{
    Fields f;
    Alert alert;
    std::int64_t type = -1;
    const std::string *typeText = nullptr;
    // The type must lie in 0 to kAlertTypeCount − 1 before it is cast to AlertType.
    if (!readFields(form, f) || !(typeText = field(f, "alerttype")) || !parseInteger(*typeText, type) || type < 0
        || type >= kAlertTypeCount || !readArea(f, alert) || !readValue(f, alert.value)
        || !readToken(f, "token", alert.token))
        return false;
    alert.type = AlertType(type);
    std::lock_guard lock(m_mutex);
    if (!m_devices.count(alert.token) || alertCount(alert.token) >= kMaxAlertsPerDevice)
        return false;
    // Ids come from a counter that only grows until clear resets it to 1, so a removed alert's id
    // is not reused before then.
    alert.id = m_nextId++;
    m_alerts.emplace(alert.id, std::move(alert));
    return true;
}

bool AlertStore::editAlert(const Params &form)
{
    Fields f;
    std::int64_t id = 0;
    std::string token, value;
    Alert area;
    if (!readFields(form, f) || !readId(f, id) || !readArea(f, area) || !readValue(f, value)
        || !readToken(f, "token", token))
        return false;
    std::lock_guard lock(m_mutex);
    const auto it = m_alerts.find(id);
    if (it == m_alerts.end() || it->second.token != token)
        return false;
    Alert &alert = it->second;
    // An edit changes only the value and the area; the type and the owner stay, and the token must
    // match the owner's.
    alert.value = std::move(value);
    for (const auto &[key, member] : kBoundFields)
        alert.*member = area.*member;
    // Forgetting the entries from (id, 0) up to (id + 1, 0) lets the edited alert notify again for
    // aircraft it has already reported.
    m_sent.erase(m_sent.lower_bound({id, 0}), m_sent.lower_bound({id + 1, 0}));
    return true;
}

bool AlertStore::removeAlert(const Params &form)
{
    Fields f;
    std::int64_t id = 0;
    std::string token;
    // Removal names the owner "devicetoken", where create and edit use "token".
    if (!readFields(form, f) || !readId(f, id) || !readToken(f, "devicetoken", token))
        return false;
    std::lock_guard lock(m_mutex);
    const auto it = m_alerts.find(id);
    if (it == m_alerts.end() || it->second.token != token)
        return false;
    m_alerts.erase(it);
    m_sent.erase(m_sent.lower_bound({id, 0}), m_sent.lower_bound({id + 1, 0}));
    return true;
}

std::string AlertStore::listJson(const Params &form, bool badRows) const
{
    // Entries that a reader must skip, having no alert id to act on: no "alert", an "alert"
    // that is text, and one whose values (the id too) have the wrong types.
    static constexpr const char *kMalformed[] = {
        "{\"note\":\"no alert here\"}",
        "{\"alert\":\"7700\"}",
        "{\"alert\":{\"alertid\":[7],\"alerttype\":null,\"alertvalue\":[\"G-ABCD\"],\"maxlat\":\"north\"}}",
    };
    Fields f;
    std::string token;
    std::vector<std::string> entries;
    // A form without a valid devicetoken, or with a repeated key, still gets an alerts array, just
    // with no entries of its own.
    if (readFields(form, f) && readToken(f, "devicetoken", token)) {
        std::lock_guard lock(m_mutex);
        for (const auto &[id, alert] : m_alerts) {
            if (alert.token != token)
                continue;
            // With badRows the device's first alert stays whole; every later one keeps only its
            // id readable, as a service that changed its fields would send it, and can still be
            // edited and removed by that id.
            if (badRows && !entries.empty())
                appendUnreadableAlertEntry(entries.emplace_back(), alert);
            else
                appendAlertEntry(entries.emplace_back(), alert);
        }
    }
    // With badRows the fixed malformed entries are passed to renderArray alongside the device's
    // own entries.
    return "{\"alerts\":"
           + renderArray(entries, badRows ? std::span<const char *const>(kMalformed) : std::span<const char *const>())
           + "}";
}

std::vector<AlertStore::Match> AlertStore::takeNewMatches(const Snapshot &snapshot)
{
    std::vector<Match> out;
    std::lock_guard lock(m_mutex);
    for (const auto &[id, alert] : m_alerts) {
        for (const Row &row : snapshot.rows) {
            // m_sent holds (alert id, airframe hex) pairs, and emplace succeeds only for a pair
            // not yet reported. An aircraft that stays matched therefore notifies once, not once
            // per snapshot.
            if (!alertMatches(alert, row) || !m_sent.emplace(id, row.leg->airframe->hex).second)
                continue;
            out.push_back({alert.token, renderPushPayload(alert, row)});
        }
    }
    return out;
}

std::vector<Alert> AlertStore::alerts() const
{
    // Returns copies, so a test can read them after the lock is released.
    std::lock_guard lock(m_mutex);
    std::vector<Alert> out;
    out.reserve(m_alerts.size());
    for (const auto &[id, alert] : m_alerts)
        out.push_back(alert);
    return out;
}

void AlertStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_devices.clear();
    m_alerts.clear();
    m_sent.clear();
    m_nextId = 1;
}

} // namespace feedsim
