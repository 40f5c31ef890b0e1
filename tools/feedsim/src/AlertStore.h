#pragma once

#include "tools/feedsim/src/Faults.h"
#include "tools/feedsim/src/World.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace feedsim {

// What an alert watches; the codes travel as "alerttype".
enum class AlertType { Registration = 0, FlightNumber = 1, Hex = 2, Squawk = 3, AircraftType = 4, Airline = 5 };
inline constexpr int kAlertTypeCount = 6;

// Bound value of an alert without area: maxlat and maxlon 180, minlat and minlon -180.
inline constexpr double kAnywhereBound = 180.0;

struct Alert {
    std::int64_t id = 0;
    AlertType type = AlertType::Registration;
    std::string value;
    double maxLat = kAnywhereBound;
    double maxLon = kAnywhereBound;
    double minLat = -kAnywhereBound;
    double minLon = -kAnywhereBound;
    std::string token; // owning device

    // A latitude bound at its anywhere value means no area, as the alert screens read it.
    bool anywhere() const;
    bool covers(double lat, double lon) const;
};

// The text with every run of 32 or more hex digits cut to its first and last four, so that no
// device token reaches a log in full.
std::string maskTokens(std::string_view text);

// Whether the aircraft of row sets off the alert: registration, flight number (or callsign)
// and hex code compared whole, squawk, type and airline (callsign or flight number) by their
// start, all ignoring case; and the aircraft inside the alert's area unless it has none.
bool alertMatches(const Alert &alert, const Row &row);

// The push payload for a match:
// {"aps":{"alert":{"loc-key":kPushLocKey,"loc-args":[value, registration, flight]},
//  "sound":"cabinbong.aiff"},"custom":{"adshex":HEX}}
// where flight is the flight number, or the callsign when the aircraft has none.
inline constexpr const char *kPushLocKey = "Alert for %@: aircraft %@, flight %@";
std::string renderPushPayload(const Alert &alert, const Row &row);

// The alert service's devices and alerts, in memory; thread-safe. The request handlers take the
// request's form fields and answer whether the service accepts it (the reply "1" or "0").
class AlertStore {
public:
    static constexpr std::size_t kMaxDevices = 10000;
    static constexpr std::size_t kMaxAlertsPerDevice = 100;
    static constexpr std::size_t kMaxValueLength = 32;
    static constexpr std::size_t kMaxDeviceTextLength = 200;
    static constexpr double kMaxBound = 360.0; // a map region's edges, unclamped, stay within this

    // cmd=reg, token, name, appversion, deviceversion. A known token has its texts replaced.
    bool registerDevice(const Params &form);
    // cmd=change, oldtoken (known), newtoken, name: the device and its alerts move to newtoken.
    bool changeDevice(const Params &form);
    // alerttype (0-5), maxlat, maxlon, minlat, minlon, alertdata (not blank), token (known).
    bool createAlert(const Params &form);
    // alertid, maxlat, maxlon, minlat, minlon, alertdata, token: the alert must belong to token.
    // The edited alert may be sent again for aircraft it was sent for before.
    bool editAlert(const Params &form);
    // alertid, devicetoken: the alert must belong to the device.
    bool removeAlert(const Params &form);

    // The alerts of the form's "devicetoken" in the order they were made:
    // {"alerts":[{"alert":{"alertid":"1","alerttype":"3","alertvalue":"7700",
    //  "maxlat":"180.000000","maxlon":"180.000000","minlat":"-180.000000","minlon":"-180.000000"}}]}
    // An unknown or missing token has no alerts. With badRows, malformed entries without a
    // usable alert id stand between the real ones, and every real alert after the first keeps
    // only its id readable.
    std::string listJson(const Params &form, bool badRows = false) const;

    struct Match {
        std::string token;
        std::string payload;
    };
    // The payloads of every alert that matches an aircraft of the snapshot and has not been sent
    // for that aircraft yet; each (alert, aircraft) pair is sent once.
    std::vector<Match> takeNewMatches(const Snapshot &snapshot);

    std::vector<Alert> alerts() const;
    void clear();

private:
    struct Device {
        std::string name;
        std::string appVersion;
        std::string deviceVersion;
    };

    std::size_t alertCount(const std::string &token) const;

    mutable std::mutex m_mutex;
    std::map<std::string, Device> m_devices;
    std::map<std::int64_t, Alert> m_alerts; // by id, so in the order they were made
    std::set<std::pair<std::int64_t, std::uint32_t>> m_sent; // (alert id, aircraft hex)
    std::int64_t m_nextId = 1;
};

} // namespace feedsim
