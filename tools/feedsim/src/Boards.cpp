/*
 * Checks the query fields of the flight-number search and of the airport board, then renders both
 * replies as JSON from the fleet's scheduled legs. The parse functions reject repeated keys
 * through single and upper-case the codes they keep. renderFlightSchedule and renderAirportBoard
 * take a window of legs from scheduledLegsBetween around the snapshot time, filter, sort stably
 * and cap them, and with badRows hand the rows to renderArray with a fixed list of malformed
 * items. Board times are shown on the airport's own clock.
 */
#include "tools/feedsim/src/Boards.h"

#include "tools/feedsim/src/AirportTimeZone.h"
#include "tools/feedsim/src/Params.h"
#include "tools/feedsim/src/Render.h"
#include "tools/feedsim/src/Schedule.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace feedsim {

namespace {

bool isAlnum(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The value of a key given once; false with a message when it is given twice.
bool single(const Params &params, std::string_view key, const std::string *&out, std::string &error)
{
    // out stays null when the key is absent, which callers read as not given; a second occurrence
    // stops with an error even if both values are equal.
    out = nullptr;
    for (const auto &kv : params) {
        if (kv.first != key)
            continue;
        if (out) {
            error = std::string(key) + " is given twice";
            return false;
        }
        out = &kv.second;
    }
    return true;
}

// "HH:MM" of the moment on the zone's clock (summer time included).
std::string clockText(double seconds, const QTimeZone &zone)
{
    const std::int64_t utc = std::int64_t(std::floor(seconds));
    // The offset is taken at that very instant, so moments on either side of a summer-time change
    // each get their own offset.
    const std::int64_t local = utc + zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC));
    // Adding 1440 before the second modulo keeps local times before 1970 in range: local -60
    // seconds gives minute 1439, "23:59".
    const std::int64_t minuteOfDay = ((local / 60) % 1440 + 1440) % 1440;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int(minuteOfDay / 60), int(minuteOfDay % 60));
    return buf;
}

std::string differenceText(int minutes)
{
    if (minutes == 0)
        return "On time";
    // 12 gives "+12 min" and -5 gives "-5 min".
    return (minutes > 0 ? "+" : "-") + std::to_string(std::abs(minutes)) + " min";
}

int statusCode(const ScheduledLeg &s, bool arrival, double now)
{
    // Only the arrival side reports 0, once the leg has landed; otherwise 1 means late, 2 early
    // and 3 on schedule.
    if (arrival && s.leg->arrival() <= now)
        return 0;
    return s.delayMinutes > 0 ? 1 : s.delayMinutes < 0 ? 2 : 3;
}

std::string boardRow(const Snapshot &snapshot, const ScheduledLeg &s, bool arrival, const QTimeZone &zone)
{
    const auto &airports = snapshot.fleet->airports();
    const Leg &leg = *s.leg;
    std::string out = "{\"flightno_new\":";
    appendJsonString(out, leg.flightNo);
    out += ",\"depapt\":";
    appendJsonString(out, airports[size_t(leg.origin)].code(true));
    out += ",\"arrapt\":";
    appendJsonString(out, airports[size_t(leg.dest)].code(true));
    out += arrival ? ",\"arr_time\":" : ",\"dep_time\":";
    appendJsonString(out, clockText(arrival ? s.scheduledArrival() : s.scheduledDeparture(), zone));
    out += ",\"status\":";
    // Without a known status both status and ETA_diff are null rather than derived from
    // delayMinutes.
    if (s.statusKnown)
        appendInt(out, statusCode(s, arrival, double(snapshot.time)));
    else
        out += "null";
    out += ",\"ETA_diff\":";
    if (s.statusKnown)
        appendJsonString(out, differenceText(s.delayMinutes));
    else
        out += "null";
    out += ",\"adshex\":";
    const Row *row = snapshot.findRow(leg.airframe->hex);
    // The hex is shown only while the feed has this airframe on this very leg; an earlier or later
    // leg of the same aircraft gets null.
    if (row && row->leg->window == leg.window)
        appendJsonString(out, leg.airframe->hexText);
    else
        out += "null";
    out += '}';
    return out;
}

} // namespace

bool parseScheduleParams(const Params &params, ScheduleRequest &out, std::string &error)
{
    const std::string *icao = nullptr;
    if (!single(params, "icao", icao, error))
        return false;
    // The search sends the phrase as typed: a registration with a dash, a blank or any other
    // text is a phrase that simply matches no flight number.
    if (!icao || icao->empty()) {
        error = "icao is required: the start of a flight number";
        return false;
    }
    // Only upper-casing is applied; the text is not checked further, so any phrase becomes a
    // prefix.
    out.prefix = upper(*icao);
    return true;
}

bool parseBoardParams(const Params &params, BoardRequest &out, std::string &error)
{
    const std::string *iata = nullptr;
    const std::string *tz = nullptr;
    if (!single(params, "iata", iata, error) || !single(params, "tz", tz, error))
        return false;
    if (!iata || iata->size() != 3 || !isAlnum(*iata)) {
        error = "iata must be 3 letters or digits";
        return false;
    }
    out.iata = upper(*iata);
    // The device's offset is checked like any value, but the board keeps the airport's own
    // clock, as the boards in its terminals do.
    std::int64_t hours = 0;
    // A missing tz passes; a given one must parse as an integer from -12 to 14.
    if (tz && (!parseInteger(*tz, hours) || hours < -12 || hours > 14)) {
        error = "tz must be whole hours from -12 to 14";
        return false;
    }
    return true;
}

std::string renderFlightSchedule(const Snapshot &snapshot, std::string_view prefix, bool badRows)
{
    struct Entry {
        double departure;
        std::string json;
    };
    std::vector<Entry> entries;
    const std::string wanted = upper(prefix);
    // An empty prefix would match every number, so it yields an empty list instead.
    if (snapshot.fleet && !wanted.empty()) {
        const double now = double(snapshot.time);
        const auto &airports = snapshot.fleet->airports();
        // Legs scheduled from three hours before to twelve hours after the snapshot time.
        for (const ScheduledLeg &s : scheduledLegsBetween(*snapshot.fleet, now - 3 * 3600.0, now + 12 * 3600.0)) {
            const Leg &leg = *s.leg;
            auto add = [&](const std::string &marketed, const std::string *operating) {
                std::string row = "[";
                appendJsonString(row, marketed);
                row += ',';
                appendInt(row, std::int64_t(s.scheduledDeparture()));
                row += ',';
                appendJsonString(row, airports[size_t(leg.origin)].code(true));
                row += ',';
                appendJsonString(row, airports[size_t(leg.dest)].code(true));
                row += ',';
                if (operating)
                    appendJsonString(row, *operating);
                else
                    row += "null";
                row += ']';
                entries.push_back({s.scheduledDeparture(), std::move(row)});
            };
            // A leg gives a row under its own number with null as operator, plus a row for each
            // matching codeshare that names the operating number, so a prefix such as "BA" can
            // list both for one leg.
            if (startsWith(leg.flightNo, wanted))
                add(leg.flightNo, nullptr);
            for (const std::string &number : s.codeshares) {
                if (startsWith(number, wanted))
                    add(number, &leg.flightNo);
            }
        }
    }
    // The stable sort keeps rows of equal departure in the order added, so an operating row
    // precedes its codeshares; the cap applies after sorting and keeps the earliest departures.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.departure < b.departure; });
    if (entries.size() > size_t(kScheduleRowLimit))
        entries.resize(size_t(kScheduleRowLimit));
    std::vector<std::string> items;
    items.reserve(entries.size());
    for (Entry &e : entries)
        items.push_back(std::move(e.json));
    static constexpr const char *kStrays[] = {"[\"XX1\",0,\"LHR\"]", "[1,2,3,4,5]", "\"BA1\"", "{\"icao\":\"BA1\"}",
                                              "[\"XX2\",0,\"LHR\",\"JFK\",7]"};
    return badRows ? renderArray(items, kStrays) : renderArray(items);
}

std::string renderAirportBoard(const Snapshot &snapshot, std::string_view iata, bool badRows)
{
    std::vector<ScheduledLeg> arrivals, departures;
    QTimeZone zone = QTimeZone::utc();
    int index = -1;
    if (snapshot.fleet) {
        const auto &airports = snapshot.fleet->airports();
        const std::string code = upper(iata);
        // The first airport with that IATA code wins; airports without a code are skipped so an
        // empty code never matches.
        for (size_t i = 0; i < airports.size() && index < 0; ++i) {
            if (!airports[i].iata.empty() && airports[i].iata == code)
                index = int(i);
        }
    }
    // An unknown code leaves both sides empty and the zone UTC.
    if (index >= 0) {
        zone = airportTimeZone(snapshot.fleet->airports()[size_t(index)]);
        const double now = double(snapshot.time);
        const double from = now - 2 * 3600.0, to = now + 8 * 3600.0;
        for (ScheduledLeg &s : scheduledLegsBetween(*snapshot.fleet, from, to)) {
            // The legs returned may have their other end outside the window, so each side checks
            // its own scheduled time against it.
            if (s.leg->dest == index && s.scheduledArrival() >= from && s.scheduledArrival() <= to)
                arrivals.push_back(s);
            if (s.leg->origin == index && s.scheduledDeparture() >= from && s.scheduledDeparture() <= to)
                departures.push_back(std::move(s));
        }
        std::stable_sort(arrivals.begin(), arrivals.end(), [](const ScheduledLeg &a, const ScheduledLeg &b) {
            return a.scheduledArrival() < b.scheduledArrival();
        });
        std::stable_sort(departures.begin(), departures.end(), [](const ScheduledLeg &a, const ScheduledLeg &b) {
            return a.scheduledDeparture() < b.scheduledDeparture();
        });
    }
    static constexpr const char *kStrays[] = {"{\"flightno_new\":5,\"status\":\"late\"}", "\"row\"", "[1]",
                                              "{\"flightno_new\":\"XX9\",\"depapt\":7,\"arrapt\":null}"};
    auto side = [&](const std::vector<ScheduledLeg> &legs, bool arrival) {
        std::vector<std::string> items;
        // Each side is cut to kBoardRowLimit after sorting, keeping the earliest scheduled rows.
        for (size_t i = 0; i < legs.size() && i < size_t(kBoardRowLimit); ++i)
            items.push_back(boardRow(snapshot, legs[i], arrival, zone));
        return badRows ? renderArray(items, kStrays) : renderArray(items);
    };
    return "{\"arr\":" + side(arrivals, true) + ",\"dep\":" + side(departures, false) + "}";
}

} // namespace feedsim
