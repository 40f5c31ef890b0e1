#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace feedsim {

enum class Endpoint {
    Feed,
    Clock,
    Path,
    NewDevice,
    ChangeDevice,
    NewAlert,
    EditAlert,
    RemoveAlert,
    AlertList,
    PushPoll,
    Volcano,
    ChartCatalogue,
    ChartTile,
    Schedule,
    AirportBoard,
    Metadata,
    PhotoList,
    Photo,
    Drawing,
    MetadataV1,
    DrawingV1,
    Help,
    ArchiveFlights,
    ArchiveTrack,
    Account,
    Message,
    MessagePage,
    Root,
};
inline constexpr int kEndpointCount = 28;

// "planeUpdateFAA", "timesync", "planeFlightPath", "apns_new_device", "apns_change_device",
// "apns_new_alert", "apns_edit_alert", "remove_user_alert", "get_user_alerts", "push_poll", "vaa",
// "chart_catalogue", "chart_tiles", "flightSchedule", "airportInfo", "planeMetaDataV2",
// "queryphoneJSON", "photo", "getimageV2", "planeMetaDataV1", "getimage", "faq", "jsonserv_flights"
// (archive query type 1), "jsonserv_track" (archive query type 2), "auth", "KV3Msg", "message_page",
// "root".
std::string_view endpointName(Endpoint endpoint);
std::optional<Endpoint> endpointFromName(std::string_view name);
// Every endpoint name, comma separated, followed by "or all".
std::string endpointNamesText();

// What goes wrong with the replies of one endpoint.
struct FaultSpec {
    int delayMs = 0;          // added before the reply
    int status = 0;           // HTTP status to answer with (0: the normal status)
    bool truncate = false;    // the body is cut off half way
    bool nonJson = false;     // the body is an HTML error page
    bool badRows = false;     // some rows have the wrong length or values of the wrong type (the
                              // alert service's "1" and "0" gain a line break; bad points and
                              // areas among the ash advisories, bad entries in the chart
                              // catalogue, bad points in the metadata's graph)
    bool empty = false;       // {"planes": {}}, {"path": []}, {"alerts": []}, [] from the push
                              // relay, the chart catalogue and the photo list, an empty text
                              // from the alert service, an empty body for a chart tile and
                              // the image endpoints and the help page, {} for the others
    bool antimeridian = false; // one more ash advisory area, crossing 180 degrees
    bool emptyArray = false;  // {"planes": []}, [] for the others
    bool close = false;       // the connection is closed without a reply
    bool huge = false;        // a photo is drawn at 4000 x 4000 pixels and sent as PNG
    int count = 0;            // number of requests affected; 0 until cleared

    bool any() const
    {
        return delayMs > 0 || status != 0 || truncate || nonJson || badRows || empty || emptyArray || close
               || antimeridian || huge;
    }
    bool operator==(const FaultSpec &) const = default;
};

using Params = std::vector<std::pair<std::string, std::string>>;

// Reads the fault keys of params (delay_ms, status, truncate, nonjson, badrows, empty,
// emptyarray, close, antimeridian, huge, count) into spec; other keys are ignored. False with a message when a value
// does not fit (delay_ms 0..600000, status 100..599, flags 0 or 1, count 0..1000000).
bool parseFaultParams(const Params &params, FaultSpec &spec, std::string &error);
// Command-line form "ENDPOINT:key=value,key=value" (ENDPOINT may be "all").
bool parseFaultOption(std::string_view text, std::vector<Endpoint> &endpoints, FaultSpec &spec,
                      std::string &error);
std::string faultToJson(const FaultSpec &spec);

// The fault switches of every endpoint; thread-safe.
class FaultBoard {
public:
    void set(Endpoint endpoint, const FaultSpec &spec);
    void clear();
    FaultSpec get(Endpoint endpoint) const;
    // The switches for one request; counts the request against a limited fault.
    FaultSpec take(Endpoint endpoint);
    std::string toJson() const;

private:
    mutable std::mutex m_mutex;
    std::array<FaultSpec, kEndpointCount> m_specs{};
};

// Applies the body faults of spec to a reply body of the endpoint.
void applyBodyFaults(Endpoint endpoint, const FaultSpec &spec, std::string &body, std::string &contentType);

} // namespace feedsim
