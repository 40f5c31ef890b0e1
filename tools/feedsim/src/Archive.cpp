/*
 * Rebuilds an airframe's past legs as archive records and turns them into the archive's JSON
 * replies. Each record is computed afresh from the fleet seed, the airframe and the leg window, so
 * archiveRecords and archiveRecord reach the same parts, routes and keys without stored state.
 * recordsOfLeg splits a leg into evenly timed parts, archiveTrack samples the leg's state across
 * one record, and the two render functions wrap those results in Qt JSON, optionally mixing in
 * malformed entries.
 */
#include "tools/feedsim/src/Archive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace feedsim {

namespace {

constexpr std::uint64_t kArchiveSalt = 0xF6A7;
constexpr int kWindowBits = 26;
// A key keeps only these low 26 bits of the leg window, so archiveRecord can tell windows apart
// only within this span.
constexpr std::uint64_t kWindowMask = (std::uint64_t(1) << kWindowBits) - 1;

// The primary key of one record: hex code, the low bits of the leg window and the part; 52 bits
// at most, so a JSON number keeps it exactly.
std::uint64_t recordId(std::uint32_t hex, std::int64_t window, int part)
{
    // The hex takes bits 28 to 51, the window bits 2 to 27 and the part bits 0 and 1; hex
    // 0x000001, window 5 and part 1 give (1<<28)|(5<<2)|1 = 268435477.
    return (std::uint64_t(hex & 0xFFFFFF) << (kWindowBits + 2)) | ((std::uint64_t(window) & kWindowMask) << 2)
           | std::uint64_t(part);
}

int partsOf(const Fleet &fleet, const Airframe &af, std::int64_t window)
{
    Rng rng(fleet.seed(), af.id, std::uint64_t(window), kArchiveSalt);
    // Seeded only by the fleet, airframe and window, so every call for the same leg draws the same
    // count; with probability 0.4 a leg gets two or three parts, otherwise one.
    return rng.chance(0.4) ? rng.range(2, 3) : 1;
}

// Most routes join their codes with "-"; some records were typed with another separator.
std::string archiveRoute(const Fleet &fleet, const Leg &leg)
{
    if (leg.routeIata.empty())
        return {};
    // The last seed is kArchiveSalt + 1, so this draw is seeded differently from partsOf's for the
    // same leg.
    Rng rng(fleet.seed(), leg.airframe->id, std::uint64_t(leg.window), kArchiveSalt + 1);
    const double roll = rng.uniform();
    // Rolls below 0.7 keep "-", then each tenth picks ">", "," or "."; a roll of 0.75 turns
    // "LHR-JFK" into "LHR>JFK".
    const char joiner = roll < 0.7 ? '-' : roll < 0.8 ? '>' : roll < 0.9 ? ',' : '.';
    std::string route = leg.routeIata;
    std::replace(route.begin(), route.end(), '-', joiner);
    return route;
}

std::string utcText(std::int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    // gmtime_r yields UTC; the 24-byte buffer holds the 19 characters of the format plus its
    // terminator.
    gmtime_r(&t, &tm);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// The parts of one leg, oldest first; none when the leg has not taken off by `now`.
std::vector<ArchiveRecord> recordsOfLeg(const Fleet &fleet, std::shared_ptr<const Leg> leg, std::int64_t now)
{
    std::vector<ArchiveRecord> out;
    const std::int64_t departure = std::int64_t(leg->departure);
    // A leg not yet departed gives no records, so the current window can add nothing to
    // archiveRecords.
    if (departure >= now)
        return out;
    const bool flying = leg->arrival() > double(now);
    // A leg still flying ends at now, so its last record grows with time and all its records carry
    // an empty flight number until it lands.
    const std::int64_t end = flying ? now : std::int64_t(leg->arrival());
    const int parts = partsOf(fleet, *leg->airframe, leg->window);
    const std::string route = archiveRoute(fleet, *leg);
    for (int part = 0; part < parts; ++part) {
        ArchiveRecord r;
        r.id = recordId(leg->airframe->hex, leg->window, part);
        r.flightNo = flying ? std::string() : leg->flightNo;
        r.route = route;
        // Integer division splits the span evenly, and neighbouring parts share a boundary second:
        // departure 1000, end 1900 and three parts give 1000–1300, 1300–1600 and 1600–1900.
        r.start = departure + (end - departure) * part / parts;
        r.end = departure + (end - departure) * (part + 1) / parts;
        r.leg = leg;
        out.push_back(std::move(r));
    }
    return out;
}

// Bit 2 of the key is the lowest window bit, so all parts of one leg share a form and consecutive
// legs alternate between number and text.
QJsonValue idValue(const ArchiveRecord &r)
{
    // Some of the archive's rows keep the key as a number, others as a text.
    if ((r.id >> 2) % 2 == 0)
        return QJsonValue(double(r.id));
    return QJsonValue(QString::number(r.id));
}

QString toJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

std::vector<ArchiveRecord> archiveRecords(const Snapshot &snapshot, std::uint32_t hex)
{
    std::vector<ArchiveRecord> out;
    // A snapshot without a fleet or an unknown hex gives an empty list.
    if (!snapshot.fleet)
        return out;
    const Fleet &fleet = *snapshot.fleet;
    const Airframe *af = fleet.findByHex(hex);
    if (!af)
        return out;
    const std::int64_t current = fleet.windowAt(*af, double(snapshot.time));
    for (int k = 0; k < kArchiveLegs; ++k) {
        std::vector<ArchiveRecord> parts = recordsOfLeg(fleet, fleet.makeLeg(*af, current - k), snapshot.time);
        // Each leg's parts come oldest first, so inserting them reversed keeps the whole list
        // newest first as k walks back from the current window.
        out.insert(out.end(), std::make_move_iterator(parts.rbegin()), std::make_move_iterator(parts.rend()));
    }
    return out;
}

std::optional<ArchiveRecord> archiveRecord(const Snapshot &snapshot, std::uint64_t id)
{
    // A key with bits above the 52 that recordId fills cannot be one of its keys.
    if (!snapshot.fleet || id >> 52 != 0)
        return std::nullopt;
    const Fleet &fleet = *snapshot.fleet;
    const Airframe *af = fleet.findByHex(std::uint32_t(id >> (kWindowBits + 2)));
    if (!af)
        return std::nullopt;
    const std::int64_t current = fleet.windowAt(*af, double(snapshot.time));
    const std::uint64_t low = (id >> 2) & kWindowMask;
    // Legs back from the current window, taken modulo 2^26 so a wrap of the kept bits still works:
    // current low bits 1 and key bits 0x3FFFFFF give 2.
    const std::int64_t back = std::int64_t((std::uint64_t(current) - low) & kWindowMask);
    if (back >= kArchiveLegs)
        return std::nullopt;
    for (ArchiveRecord &r : recordsOfLeg(fleet, fleet.makeLeg(*af, current - back), snapshot.time))
        if (r.id == id)
            return std::move(r);
    return std::nullopt;
}

std::vector<PathPoint> archiveTrack(const ArchiveRecord &record)
{
    std::vector<PathPoint> out;
    if (!record.leg)
        return out;
    // Samples run from start while short of end, and end itself is added after, so a record of
    // zero length still yields one point.
    for (std::int64_t t = record.start; t < record.end; t += kTrackIntervalS) {
        const AircraftState s = record.leg->stateAt(double(t));
        out.push_back({s.lat, s.lon, s.altitude});
    }
    const AircraftState s = record.leg->stateAt(double(record.end));
    out.push_back({s.lat, s.lon, s.altitude});
    std::reverse(out.begin(), out.end());
    return out;
}

std::string renderArchiveFlights(const Snapshot &snapshot, std::uint32_t hex, bool badRows)
{
    QJsonArray flights;
    int index = 0;
    for (const ArchiveRecord &r : archiveRecords(snapshot, hex)) {
        QJsonObject flight{{"flightno", QString::fromStdString(r.flightNo)},
                           {"route", QString::fromStdString(r.route)},
                           {"primary_key", idValue(r)},
                           {"timestamp", QString::fromStdString(utcText(r.start))}};
        if (badRows) {
            // index counts real records only; on remainders 1 and 4 a malformed entry is appended
            // before the real one, on 2 and 3 the real one's fields get wrong types, and on 0 it
            // stays intact.
            switch (index % 5) {
            case 1:
                flights.append(QJsonObject{{"flight", QJsonArray{1, 2}}});
                break;
            case 2:
                flight["primary_key"] = QJsonValue(true);
                break;
            case 3:
                flight["timestamp"] = QStringLiteral("yesterday");
                flight["flightno"] = 42;
                break;
            case 4:
                flights.append(QStringLiteral("flight"));
                break;
            default:
                break;
            }
        }
        flights.append(QJsonObject{{"flight", flight}});
        ++index;
    }
    return toJson(QJsonObject{{"flights", flights}}).toStdString();
}

std::string renderArchiveTrack(const Snapshot &snapshot, std::uint64_t id, bool badRows)
{
    QJsonArray locations;
    if (const std::optional<ArchiveRecord> record = archiveRecord(snapshot, id)) {
        int index = 0;
        for (const PathPoint &p : archiveTrack(*record)) {
            QJsonObject position;
            // The archive stores some positions as texts.
            if (index % 3 == 1) {
                char lat[32], lon[32];
                std::snprintf(lat, sizeof lat, "%.5f", p.lat);
                std::snprintf(lon, sizeof lon, "%.5f", p.lon);
                position = {{"lat", QString::fromLatin1(lat)}, {"lon", QString::fromLatin1(lon)}};
            } else {
                position = {{"lat", p.lat}, {"lon", p.lon}};
            }
            if (badRows) {
                // Index%6 of 1 also has index%3 of 1, so that text latitude becomes "n/a"; case 4
                // puts a latitude outside -90 to 90, and case 5 a text that overflows a double.
                switch (index % 6) {
                case 1:
                    position["lat"] = QStringLiteral("n/a");
                    break;
                case 2:
                    position["lon"] = QJsonValue::Null;
                    break;
                case 3:
                    position["lat"] = 0;
                    break;
                case 4:
                    position["lat"] = 123.5;
                    break;
                case 5:
                    position["lon"] = QStringLiteral("1e999");
                    break;
                default:
                    break;
                }
            }
            locations.append(position);
            ++index;
        }
    }
    // With no record for the key the location array stays empty.
    return toJson(QJsonObject{{"locations", QJsonObject{{"location", locations}}}}).toStdString();
}

} // namespace feedsim
