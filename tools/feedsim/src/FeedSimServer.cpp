/*
 * Serves the simulated feed over HTTP on a loopback address with cpp-httplib. Impl owns the
 * options, clock, fault board, alert, push and account stores, and the World. The constructor
 * registers every route; start and listenBlocking first prepare the world and a simulation thread,
 * then bind and listen. The simulation thread moves the world to the clock's second on each tick
 * and publishes an immutable Snapshot through a shared pointer, which handlers read without
 * touching the world. Most requests go through serve: takeFault applies delay and close, a Builder
 * makes the body, applyBodyFaults spoils it, and reply sends and logs it.
 */
#include "tools/feedsim/src/FeedSimServer.h"

#include "tools/feedsim/src/AccountStore.h"
#include "tools/feedsim/src/Airports.h"
#include "tools/feedsim/src/Archive.h"
#include "tools/feedsim/src/AlertStore.h"
#include "tools/feedsim/src/Boards.h"
#include "tools/feedsim/src/ChartCatalogue.h"
#include "tools/feedsim/src/Metadata.h"
#include "tools/feedsim/src/Params.h"
#include "tools/feedsim/src/PushRelay.h"
#include "tools/feedsim/src/Render.h"
#include "tools/feedsim/src/VolcanoAdvisories.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace feedsim {

namespace {

using Clock = std::chrono::steady_clock;

// Copies req.params in the order they are iterated, keeping every duplicate key.
Params paramsOf(const httplib::Request &req)
{
    Params out;
    out.reserve(req.params.size());
    for (const auto &kv : req.params)
        out.emplace_back(kv.first, kv.second);
    return out;
}

// Begins the message of a builder that found nothing to serve (404).
constexpr std::string_view kNotFound = "not found: ";

// Returns the first value for key; later duplicates are ignored.
std::optional<std::string> paramValue(const Params &params, std::string_view key)
{
    for (const auto &[k, v] : params)
        if (k == key)
            return v;
    return std::nullopt;
}

std::string errorBody(const std::string &message)
{
    std::string out = "{\"error\":";
    appendJsonString(out, message);
    out += '}';
    return out;
}

bool isLoopback(const std::string &host)
{
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

// Address and port of a socket end as text, for matching a request to its connection.
bool socketEnd(int fd, bool peer, std::string &address, int &port)
{
    // sockaddr_storage is large enough for both IPv4 and IPv6 addresses, so one buffer serves
    // either family.
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    auto *sa = reinterpret_cast<sockaddr *>(&storage);
    if ((peer ? getpeername(fd, sa, &len) : getsockname(fd, sa, &len)) != 0)
        return false;
    char buf[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&storage);
        inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
        port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&storage);
        inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
        port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    address = buf;
    return true;
}

// Shuts down the connection that carried req, so that the client sees it closed without any
// reply. The request's four-tuple names exactly one socket of this process.
bool shutdownConnection(const httplib::Request &req)
{
    // Walks the process's descriptors through /proc/self/fd. Names that are not plain decimal
    // numbers, such as "." and "..", are skipped. Descriptors that are not sockets, including the
    // directory's own, fail getsockname in socketEnd and are skipped too.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return false;
    bool done = false;
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        std::string localAddr, peerAddr;
        int localPort = -1, peerPort = -1;
        // The local port is compared first as a cheap filter. The local address is not compared;
        // the peer's address and port finish the match.
        if (!socketEnd(int(fd), false, localAddr, localPort) || localPort != req.local_port)
            continue;
        if (!socketEnd(int(fd), true, peerAddr, peerPort) || peerPort != req.remote_port
            || peerAddr != req.remote_addr)
            continue;
        ::shutdown(int(fd), SHUT_RDWR);
        // shutdown ends both directions without releasing the descriptor, which the server library
        // still holds and closes itself.
        done = true;
        break;
    }
    closedir(dir);
    return done;
}

// A whole number of the path that fits an int; false for anything else.
bool pathNumber(const std::string &text, int &value)
{
    // from_chars takes no sign '+' and no whitespace, and reports overflow as an error. So "007"
    // gives 7, while "+7" and "99999999999" fail.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// The host and port the client reached this server by, when the request names a plain one.
std::string requestHost(const httplib::Request &req)
{
    const std::string host = req.get_header_value("Host");
    if (host.empty() || host.size() > 100)
        return {};
    // Only letters, digits and . : - [ ] are accepted, so the value can be spliced into the
    // catalogue's and message's addresses as it is. Anything else, an empty header, or one over
    // 100 characters, gives "" and the caller falls back to the listening address.
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                        || c == ':' || c == '-' || c == '[' || c == ']';
        if (!ok)
            return {};
    }
    return host;
}

} // namespace

// Shared by the server's handler threads and the simulation thread.
struct FeedSimServer::Impl {
    ServerOptions options;
    httplib::Server server;
    SimClock clock;
    FaultBoard faults;
    AlertStore alerts;
    PushRelay push;
    AccountStore accounts;
    // Atomic because handlers read it while the control POST and setMessageNumber write it.
    std::atomic<int> messageNumber{1};

    // worldMutex guards world and serializes rebuilds. snapshotMutex guards only the current
    // pointer, so handlers copying it never wait for a rebuild.
    std::mutex worldMutex;
    std::unique_ptr<World> world;
    AirlineNames airlineNames; // set once at start

    mutable std::mutex snapshotMutex;
    std::shared_ptr<const Snapshot> current;

    std::mutex stopMutex;
    std::condition_variable stopCv;
    // Guarded by stopMutex and waited on through stopCv by pause and simulate; it is never set
    // back to false.
    bool stopping = false;

    std::thread listenThread;
    std::thread simThread;

    mutable std::mutex logMutex;
    // Capped at options.recentRequestLimit; the oldest entries are dropped first.
    std::deque<RequestRecord> recent;

    std::string error;
    // Holds the listening port, or -1 after a failed fixed-port bind. Addresses fall back to it
    // when the Host header is unusable.
    int boundPort = 0;

    // Returns a shared copy, so the caller keeps that snapshot alive even if a rebuild replaces it
    // meanwhile.
    std::shared_ptr<const Snapshot> snapshot() const
    {
        std::lock_guard lock(snapshotMutex);
        return current;
    }

    // Moves the world to the clock's present second. The clock is read under the world's lock, so
    // a rebuild that waited for another can never publish an older second after a newer one.
    void rebuild()
    {
        std::lock_guard lock(worldMutex);
        if (!world)
            return;
        const std::int64_t t = clock.now();
        {
            const auto snap = snapshot();
            // A frozen clock, or a second tick within the same second, returns here without
            // advancing the world.
            if (snap && snap->time == t)
                return;
        }
        auto next = world->advanceTo(t);
        // The snapshot lock is taken inside the world lock, and snapshot() takes only the snapshot
        // lock, so the order is always world then snapshot.
        std::lock_guard swap(snapshotMutex);
        current = std::move(next);
    }

    // Status 0 marks a connection closed without a reply.
    void record(const httplib::Request &req, int status, std::size_t bytes)
    {
        RequestRecord r;
        r.method = req.method;
        // Device tokens travel in some queries; the log keeps only their ends.
        r.target = maskTokens(req.target.empty() ? req.path : req.target);
        r.status = status;
        r.bytes = bytes;
        // The account service's forms carry passwords: never kept.
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0
            && req.path.rfind("/auth/", 0) != 0)
            r.form = maskTokens(std::string_view(req.body).substr(0, 4096));
        if (options.logToStderr) {
            if (status == 0)
                std::fprintf(stderr, "feedsim: %s %s -> connection closed\n", r.method.c_str(), r.target.c_str());
            else
                std::fprintf(stderr, "feedsim: %s %s -> %d, %zu bytes\n", r.method.c_str(), r.target.c_str(), status,
                             bytes);
        }
        // The stderr line is written before the log lock is taken, so a slow stderr does not hold
        // up readers of the log.
        std::lock_guard lock(logMutex);
        recent.push_back(std::move(r));
        while (recent.size() > options.recentRequestLimit)
            recent.pop_front();
    }

    // Sleeps for ms unless the server stops first.
    void pause(int ms)
    {
        std::unique_lock lock(stopMutex);
        // Returns early once stopping is set, so a delay_ms of up to 600000 does not hold stop()
        // for its full length.
        stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void reply(const httplib::Request &req, httplib::Response &res, int status, std::string body,
               const std::string &type)
    {
        res.status = status;
        // The size is taken before the body is moved into the response.
        const std::size_t size = body.size();
        res.body = std::move(body);
        res.set_header("Content-Type", type);
        record(req, status, size);
    }

    // Builds a reply body from the request's parameters; false with a message for a 400 (a 404
    // when the message begins with kNotFound).
    using Builder = std::function<bool(const FaultSpec &, const Params &, std::string &body, std::string &error)>;

    // One request of a simulated endpoint: its faults around the normal reply. The reply is
    // built (and the request's work done) whenever the connection is not closed, so a status or
    // body fault spoils only the answer.
    // Takes the endpoint's switches for one request and applies the delay; a closed connection
    // is closed here (answers nullopt: nothing more to do).
    std::optional<FaultSpec> takeFault(const httplib::Request &req, httplib::Response &res, Endpoint which)
    {
        // take counts this request against a limited fault before anything else, so a delayed or
        // closed request also uses up one of count.
        const FaultSpec fault = faults.take(which);
        if (fault.delayMs > 0)
            pause(fault.delayMs);
        if (fault.close) {
            // Logged before the client can see the connection go, so that a client that has
            // seen it also finds the request in the log.
            record(req, 0, 0);
            shutdownConnection(req);
            // This status never reaches the client, because the socket is already shut down.
            res.status = 500;
            return std::nullopt;
        }
        return fault;
    }

    // The builder receives the fault so it can shape its data (badRows, antimeridian, huge);
    // status and body faults are applied afterwards.
    void serve(const httplib::Request &req, httplib::Response &res, Endpoint which, const Builder &build,
               const std::string &contentType)
    {
        const std::optional<FaultSpec> taken = takeFault(req, res, which);
        if (!taken)
            return;
        const FaultSpec &fault = *taken;
        std::string body, message;
        if (!build(fault, paramsOf(req), body, message)) {
            // A message beginning with kNotFound gives 404, any other failure 400. These error
            // replies return before applyBodyFaults, so a status or body fault does not touch
            // them.
            const bool missing = message.rfind(kNotFound, 0) == 0;
            reply(req, res, missing ? 404 : 400, errorBody(message), "application/json");
            return;
        }
        // Read after the build: an image builder names the format it produced.
        std::string type = contentType;
        applyBodyFaults(which, fault, body, type);
        // A nonzero fault status replaces 200 whatever it is, for example 204 or 503.
        reply(req, res, fault.status != 0 ? fault.status : 200, std::move(body), type);
    }

    bool buildFeed(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        FeedRequest request;
        if (!parseFeedParams(params, request, message))
            return false;
        const auto snap = snapshot();
        // Before the first snapshot, the feed is an empty plane map.
        if (!snap)
            body = "{\"planes\":{}}";
        else if (fault.badRows || request.query.bounds)
            body = renderFeed(*snap, request.query, fault.badRows);
        else
            body = *snap->cachedWorld(request.query.iata, request.query.faa);
        return true;
    }

    bool buildPath(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        PathRequest request;
        if (!parsePathParams(params, request, message))
            return false;
        const auto snap = snapshot();
        // Without a snapshot, the path is rendered from an empty list of points.
        body = renderPath(snap ? snap->path(request.hex, request.tmestamp) : std::vector<PathPoint>{},
                          fault.badRows);
        return true;
    }

    bool buildTime(const FaultSpec &fault, const Params &, std::string &body, std::string &)
    {
        body = renderServerTime(clock.now(), fault.badRows);
        return true;
    }

    bool buildSchedule(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        ScheduleRequest request;
        if (!parseScheduleParams(params, request, message))
            return false;
        const auto snap = snapshot();
        body = snap ? renderFlightSchedule(*snap, request.prefix, fault.badRows) : "[]";
        return true;
    }

    bool buildBoard(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        BoardRequest request;
        if (!parseBoardParams(params, request, message))
            return false;
        const auto snap = snapshot();
        body = snap ? renderAirportBoard(*snap, request.iata, fault.badRows)
                    : "{\"arr\":[],\"dep\":[]}";
        return true;
    }

    // An alert service request: "1" when the store accepts it, "0" when it refuses.
    Builder alertReply(bool (AlertStore::*op)(const Params &))
    {
        // Calls the store member on the raw parameters. badRows appends "\n" to "1" or "0".
        return [this, op](const FaultSpec &fault, const Params &params, std::string &body, std::string &) {
            body = (alerts.*op)(params) ? "1" : "0";
            if (fault.badRows)
                body += '\n';
            return true;
        };
    }

    bool buildAlertList(const FaultSpec &fault, const Params &params, std::string &body, std::string &)
    {
        body = alerts.listJson(params, fault.badRows);
        return true;
    }

    bool buildPoll(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        PollRequest request;
        if (!parsePollParams(params, request, message))
            return false;
        // A reply that the fault spoils hands nothing out: the payloads wait for the next poll.
        const bool spoiled = fault.truncate || fault.nonJson || fault.empty || fault.emptyArray
                             || (fault.status != 0 && (fault.status < 200 || fault.status > 299));
        if (spoiled) {
            body = "[]";
            return true;
        }
        // take waits up to request.waitSeconds for the token's payloads, holding this handler
        // thread for that time.
        body = renderPushList(push.take(request.token, std::chrono::seconds(request.waitSeconds)), fault.badRows);
        return true;
    }

    bool buildVolcano(const FaultSpec &fault, const Params &, std::string &body, std::string &)
    {
        // The advisories depend on the server clock's time. antimeridian adds the area across 180
        // degrees.
        body = renderAdvisories(volcanoAdvisories(clock.now(), fault.antimeridian), fault.badRows);
        return true;
    }

    // The chart routes: the catalogue names tile addresses on this server, as the client reached
    // it; a tile outside its chart's bounds or zoom range is a 404 (the fault switches apply to
    // the tiles that exist).
    void chartRoutes()
    {
        server.Get("/charts/catalogue.php", [this](const httplib::Request &req, httplib::Response &res) {
            // The Host header comes first, so a client that reached the server as localhost:8787
            // gets tile addresses it can fetch. The fallback brackets ::1, as URLs require for
            // IPv6.
            std::string host = requestHost(req);
            if (host.empty())
                host = (options.host == "::1" ? "[::1]" : options.host) + ":" + std::to_string(boundPort);
            const std::string tileBase = "http://" + host + "/charts/tiles/";
            serve(req, res, Endpoint::ChartCatalogue,
                  [tileBase](const FaultSpec &fault, const Params &, std::string &body, std::string &) {
                      body = renderCatalogue(tileBase, fault.badRows);
                      return true;
                  },
                  "application/json");
        });
        // The chart id allows only lowercase letters, digits and '-'. Other tile paths fall
        // through to the catch-all 404.
        server.Get(R"(/charts/tiles/([a-z0-9-]+)/(\d+)/(\d+)/(\d+)\.png)",
                   [this](const httplib::Request &req, httplib::Response &res) {
                       int z = 0, x = 0, y = 0;
                       const ChartSpec *chart = chartById(req.matches[1].str());
                       std::optional<std::string> png;
                       // A number too large for an int fails pathNumber and gives the same 404 as
                       // an unknown chart.
                       if (chart && pathNumber(req.matches[2].str(), z) && pathNumber(req.matches[3].str(), x)
                           && pathNumber(req.matches[4].str(), y))
                           png = renderChartTile(*chart, z, x, y);
                       // This 404 is sent before serve, so a tile that does not exist neither
                       // takes a fault nor uses up its count.
                       if (!png) {
                           reply(req, res, 404, errorBody("no such tile: " + req.path), "application/json");
                           return;
                       }
                       serve(req, res, Endpoint::ChartTile,
                             [&png](const FaultSpec &, const Params &, std::string &body, std::string &) {
                                 body = std::move(*png);
                                 return true;
                             },
                             "image/png");
                   });
    }

    // The metadata replies read the "adshex" value alone (the newer one is also sent the flight
    // number, which the world does not need).
    bool metadataHex(const Params &params, std::uint32_t &hex, std::string &message)
    {
        // Only adshex is passed on, so the other keys of the newer request never reach
        // parsePathParams.
        Params hexOnly;
        for (const auto &[key, value] : params)
            if (key == "adshex")
                hexOnly.emplace_back(key, value);
        PathRequest request;
        if (!parsePathParams(hexOnly, request, message))
            return false;
        hex = request.hex;
        return true;
    }

    bool buildMetadata(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        std::uint32_t hex = 0;
        if (!metadataHex(params, hex, message))
            return false;
        const auto snap = snapshot();
        body = snap ? renderMetadata(*snap, hex, fault.badRows) : "{}";
        return true;
    }

    bool buildMetadataV1(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        std::uint32_t hex = 0;
        if (!metadataHex(params, hex, message))
            return false;
        const auto snap = snapshot();
        // The older format also needs the airline names loaded once by prepare.
        body = snap ? renderMetadataV1(*snap, hex, airlineNames, fault.badRows) : "{}";
        return true;
    }

    // The photo list's addresses point back at the host the client asked.
    Builder photoListFor(const httplib::Request &req)
    {
        // The Host header is used as given here. Without one, options.host and the bound port are
        // used. base is captured by value, so the builder does not depend on the request's header
        // storage.
        std::string host = req.get_header_value("Host");
        if (host.empty())
            host = options.host + ":" + std::to_string(boundPort);
        return [this, base = "http://" + host](const FaultSpec &fault, const Params &params, std::string &body,
                                               std::string &message) {
            const auto reg = paramValue(params, "querytext");
            if (!reg) {
                message = "querytext is required";
                return false;
            }
            body = renderPhotoList(options.seed, *reg, base, fault.badRows);
            return true;
        };
    }

    Builder photoFor(std::string &contentType)
    {
        // contentType is captured by reference. renderPhoto writes the format it produced into it,
        // and serve reads that string after the build.
        return [this, &contentType](const FaultSpec &fault, const Params &params, std::string &body,
                                    std::string &message) {
            const auto reg = paramValue(params, "reg");
            const auto index = paramValue(params, "index");
            std::int64_t n = -1;
            if (!reg || !index || !parseInteger(*index, n)) {
                message = "reg and index are required";
                return false;
            }
            const auto size = paramValue(params, "size");
            // index is clamped to -1..100 before it becomes an int: 250 gives 100, and -7 gives
            // -1. Only size=thumb exactly selects the thumbnail.
            auto image = renderPhoto(options.seed, *reg, int(std::clamp<std::int64_t>(n, -1, 100)),
                                     size && *size == "thumb", contentType, fault.huge);
            if (!image) {
                message = std::string(kNotFound) + "no such photo";
                return false;
            }
            body = std::move(*image);
            return true;
        };
    }

    bool buildArchive(const FaultSpec &fault, const Params &params, std::string &body, std::string &message)
    {
        ArchiveRequest request;
        if (!parseArchiveParams(params, request, message))
            return false;
        const auto snap = snapshot();
        if (!snap)
            body = request.queryType == 1 ? "{\"flights\":[]}" : "{\"locations\":{\"location\":[]}}";
        else if (request.queryType == 1)
            body = renderArchiveFlights(*snap, request.hex, fault.badRows);
        else
            body = renderArchiveTrack(*snap, request.flightId, fault.badRows);
        return true;
    }

    bool buildDrawing(const FaultSpec &, const Params &params, std::string &body, std::string &message)
    {
        const auto name = paramValue(params, "imagename");
        double scale = 1;
        // A scale that is present but not a number gives 400; a missing scale stays 1.
        if (const auto s = paramValue(params, "scale"); s && !parseNumber(*s, scale)) {
            message = "scale must be a number";
            return false;
        }
        // A missing imagename and an unknown drawing both give 404.
        auto image = name ? renderDrawing(*name, scale) : std::nullopt;
        if (!image) {
            message = std::string(kNotFound) + "no drawing for that type";
            return false;
        }
        body = std::move(*image);
        return true;
    }

    // The help page in the asked language: a short list of questions and answers. The language
    // is only shown, escaped; a missing one reads "en".
    bool buildHelp(const FaultSpec &, const Params &params, std::string &body, std::string &)
    {
        std::string lang = paramValue(params, "lang").value_or("en");
        std::string shown;
        // For example, lang a"b is shown as a&quot;b, so the value stays text inside both the lang
        // attribute and the paragraph.
        for (char c : lang) {
            switch (c) {
            case '<': shown += "&lt;"; break;
            case '>': shown += "&gt;"; break;
            case '&': shown += "&amp;"; break;
            case '"': shown += "&quot;"; break;
            default: shown += c;
            }
        }
        body = "<!DOCTYPE html>\n<html lang=\"" + shown + "\"><head><meta charset=\"utf-8\"><title>Korvane Help</title>"
               "</head><body><h1>Korvane Help</h1><p class=\"lang\">Language: " + shown + "</p>"
               "<h2>Why do some aircraft not move?</h2><p>Turn on Move Planes in the settings. Aircraft are "
               "moved only while the map is still and few enough are shown.</p>"
               "<h2>What are the orange aircraft?</h2><p>Scheduled flights from delayed data.</p>"
               "<h2>How do I set my home location?</h2><p>Open Bookmarks and tap the house of a bookmark.</p>"
               "</body></html>\n";
        return true;
    }

    // Hands the current snapshot to the alert store, queues each returned match for its token in
    // the push relay, and returns how many were queued. Before the first snapshot it returns 0.
    std::size_t matchAlerts()
    {
        const auto snap = snapshot();
        if (!snap)
            return 0;
        const auto matches = alerts.takeNewMatches(*snap);
        for (const AlertStore::Match &m : matches)
            push.push(m.token, m.payload);
        return matches.size();
    }

    // The host and port the client reached this server by.
    std::string hostOf(const httplib::Request &req) const
    {
        std::string host = requestHost(req);
        // This is the same fallback as the catalogue's: the listening address, with ::1 bracketed.
        if (host.empty())
            host = (options.host == "::1" ? "[::1]" : options.host) + ":" + std::to_string(boundPort);
        return host;
    }

    // The account service answers with its own statuses; a status fault replaces them.
    void accountRoute()
    {
        // This route does not go through serve, because the store chooses its own status per
        // request. Delay and close still apply through takeFault, and body faults through
        // applyBodyFaults.
        server.Post("/auth/api/v1.php", [this](const httplib::Request &req, httplib::Response &res) {
            const std::optional<FaultSpec> fault = takeFault(req, res, Endpoint::Account);
            if (!fault)
                return;
            AccountStore::Reply answer = accounts.handle(paramsOf(req));
            std::string type = "application/json";
            applyBodyFaults(Endpoint::Account, *fault, answer.body, type);
            reply(req, res, fault->status != 0 ? fault->status : answer.status, std::move(answer.body), type);
        });
        // GET gets 405 directly, without fault switches and without using up a count.
        server.Get("/auth/api/v1.php", [this](const httplib::Request &req, httplib::Response &res) {
            reply(req, res, 405, errorBody("the account service takes form posts"), "application/json");
        });
    }

    // The maker's message page, the page it points to, and the web host's root page.
    void messageRoutes()
    {
        server.Get("/appmsg/KV3Msg.asp", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string host = hostOf(req);
            serve(req, res, Endpoint::Message,
                  [this, host](const FaultSpec &fault, const Params &, std::string &body, std::string &) {
                      // badrows: the maker's text is no web address.
                      const std::string n = std::to_string(messageNumber.load());
                      const std::string address = fault.badRows ? "javascript:alert(" + n + ")"
                                                                : "http://" + host + "/appmsg/message.html?n=" + n;
                      body = "<html><head><title>Messages</title></head><body>\n<---" + n + "," + address
                             + "--->\n</body></html>\n";
                      return true;
                  },
                  "text/html");
        });
        server.Get("/appmsg/message.html", [this](const httplib::Request &req, httplib::Response &res) {
            serve(req, res, Endpoint::MessagePage,
                  [](const FaultSpec &, const Params &params, std::string &body, std::string &) {
                      std::string n = paramValue(params, "n").value_or("");
                      std::int64_t number = 0;
                      // A missing or unparsable n shows as message 0.
                      if (!parseInteger(n, number))
                          number = 0;
                      body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>News from Quillmere"
                             "</title></head><body><h1>News from Quillmere</h1><p>Message "
                             + std::to_string(number) + ": the simulated maker says hello.</p></body></html>\n";
                      return true;
                  },
                  "text/html");
        });
        server.Get("/", [this](const httplib::Request &req, httplib::Response &res) {
            serve(req, res, Endpoint::Root,
                  [](const FaultSpec &, const Params &, std::string &body, std::string &) {
                      body = "<!DOCTYPE html>\n<html><head><title>Quillmere</title></head>"
                             "<body><h1>Quillmere</h1></body></html>\n";
                      return true;
                  },
                  "text/html");
        });
    }

    void routes()
    {
        using namespace std::placeholders;
        struct Route {
            const char *pattern;
            Endpoint which;
            Builder build;
            const char *contentType;
        };
        // Each of these routes is served for both GET and POST by the same handler, through serve.
        const Route endpoints[] = {
            {"/APPAPI/planeUpdateFAA.php", Endpoint::Feed, std::bind(&Impl::buildFeed, this, _1, _2, _3, _4),
             "application/json"},
            {"/APPAPI/planeFlightPath.php", Endpoint::Path, std::bind(&Impl::buildPath, this, _1, _2, _3, _4),
             "application/json"},
            {"/APPAPI/flightSchedule.php", Endpoint::Schedule,
             std::bind(&Impl::buildSchedule, this, _1, _2, _3, _4), "application/json"},
            {"/APPAPI/airportInfo.php", Endpoint::AirportBoard, std::bind(&Impl::buildBoard, this, _1, _2, _3, _4),
             "application/json"},
            {"/APPAPI/timesync.php", Endpoint::Clock, std::bind(&Impl::buildTime, this, _1, _2, _3, _4),
             "application/json"},
            {"/APNS/apns_new_device.php", Endpoint::NewDevice, alertReply(&AlertStore::registerDevice), "text/plain"},
            {"/APNS/apns_change_device.php", Endpoint::ChangeDevice, alertReply(&AlertStore::changeDevice),
             "text/plain"},
            {"/APNS/apns_new_alert.php", Endpoint::NewAlert, alertReply(&AlertStore::createAlert), "text/plain"},
            {"/APNS/apns_edit_alert.php", Endpoint::EditAlert, alertReply(&AlertStore::editAlert), "text/plain"},
            {"/APNS/remove_user_alert.php", Endpoint::RemoveAlert, alertReply(&AlertStore::removeAlert),
             "text/plain"},
            {"/APNS/get_user_alerts.php", Endpoint::AlertList, std::bind(&Impl::buildAlertList, this, _1, _2, _3, _4),
             "application/json"},
            {"/__feedsim/push/poll", Endpoint::PushPoll, std::bind(&Impl::buildPoll, this, _1, _2, _3, _4),
             "application/json"},
            {"/APPAPI/vaa.php", Endpoint::Volcano, std::bind(&Impl::buildVolcano, this, _1, _2, _3, _4),
             "application/json"},
            {"/APPAPI/planeMetaDataV2.php", Endpoint::Metadata,
             std::bind(&Impl::buildMetadata, this, _1, _2, _3, _4), "application/json"},
            {"/planeimages/getimageV2.asp", Endpoint::Drawing, std::bind(&Impl::buildDrawing, this, _1, _2, _3, _4),
             "image/png"},
            {"/APPAPI/planeMetaDataV1.php", Endpoint::MetadataV1,
             std::bind(&Impl::buildMetadataV1, this, _1, _2, _3, _4), "application/json"},
            {"/planeimages/getimage.asp", Endpoint::DrawingV1, std::bind(&Impl::buildDrawing, this, _1, _2, _3, _4),
             "image/png"},
            {"/apphelp/faq.php", Endpoint::Help, std::bind(&Impl::buildHelp, this, _1, _2, _3, _4),
             "text/html; charset=utf-8"},
        };
        // A short keep-alive: stop() waits for open connections, and a client that keeps one
        // idle would hold it for the library's default five seconds.
        server.set_keep_alive_timeout(1);
        for (const Route &route : endpoints) {
            // The builder and type are copied into the handler, because the table is a local array
            // that is gone once routes() returns.
            auto handler = [this, which = route.which, build = route.build,
                            type = std::string(route.contentType)](const httplib::Request &req,
                                                                   httplib::Response &res) {
                serve(req, res, which, build, type);
            };
            server.Get(route.pattern, handler);
            server.Post(route.pattern, handler);
        }
        chartRoutes();
        // One address, two queries, each with its own fault switches.
        server.Get("/archiving/jsonserv.php", [this](const httplib::Request &req, httplib::Response &res) {
            // querytype "2" selects the track query and its switches; any other value, or none,
            // selects the flights query.
            const Endpoint which =
                req.get_param_value("querytype") == "2" ? Endpoint::ArchiveTrack : Endpoint::ArchiveFlights;
            serve(req, res, which, std::bind(&Impl::buildArchive, this, std::placeholders::_1, std::placeholders::_2,
                                             std::placeholders::_3, std::placeholders::_4),
                  "application/json");
        });
        accountRoute();
        messageRoutes();
        server.Get("/queryphoneJSON.php", [this](const httplib::Request &req, httplib::Response &res) {
            serve(req, res, Endpoint::PhotoList, photoListFor(req), "application/json");
        });
        server.Get("/photos/image.php", [this](const httplib::Request &req, httplib::Response &res) {
            std::string type = "image/jpeg";
            serve(req, res, Endpoint::Photo, photoFor(type), type);
        });

        // Control endpoint for tests and demonstrations.
        server.Get("/__feedsim/faults", [this](const httplib::Request &req, httplib::Response &res) {
            reply(req, res, 200, faults.toJson(), "application/json");
        });
        server.Post("/__feedsim/faults", [this](const httplib::Request &req, httplib::Response &res) {
            const Params params = paramsOf(req);
            std::string name, message;
            static constexpr const char *kKnown[] = {"endpoint", "delay_ms",   "status", "truncate",     "nonjson",
                                                     "badrows",  "empty",      "emptyarray", "close", "antimeridian",
                                                     "huge",     "count"};
            // Unknown names are refused here because parseFaultParams would skip them. "endpoint"
            // is the one listed key that parseFaultParams does not read.
            for (const auto &kv : params) {
                bool known = false;
                for (const char *k : kKnown)
                    known = known || kv.first == k;
                if (!known) {
                    reply(req, res, 400, errorBody("unknown parameter " + kv.first), "application/json");
                    return;
                }
                if (kv.first == "endpoint")
                    name = kv.second;
            }
            std::vector<Endpoint> targets;
            // A missing endpoint leaves name empty, which matches nothing and gives 400.
            if (name == "all") {
                for (int i = 0; i < kEndpointCount; ++i)
                    targets.push_back(static_cast<Endpoint>(i));
            } else if (auto e = endpointFromName(name)) {
                targets.push_back(*e);
            } else {
                reply(req, res, 400, errorBody("endpoint must be " + endpointNamesText()), "application/json");
                return;
            }
            // spec starts at the defaults, so a POST replaces the endpoint's whole switch set.
            // endpoint=vaa&status=503 clears any earlier antimeridian or count of vaa.
            FaultSpec spec;
            if (!parseFaultParams(params, spec, message)) {
                reply(req, res, 400, errorBody(message), "application/json");
                return;
            }
            // The board changes only after every check has passed; a bad value leaves it as it
            // was.
            for (Endpoint e : targets)
                faults.set(e, spec);
            reply(req, res, 200, faults.toJson(), "application/json");
        });
        server.Post("/__feedsim/reset", [this](const httplib::Request &req, httplib::Response &res) {
            // The world, clock, message number and request log are kept.
            faults.clear();
            alerts.clear();
            push.clear();
            accounts.clear();
            reply(req, res, 200, faults.toJson(), "application/json");
        });
        server.Post("/__feedsim/push/inject", [this](const httplib::Request &req, httplib::Response &res) {
            std::string token, payload, message;
            if (!parsePushInjection(req.body, token, payload, message)) {
                reply(req, res, 400, errorBody(message), "application/json");
                return;
            }
            push.push(token, std::move(payload));
            std::string body = "{\"pending\":";
            // Answers with the number of payloads pending for that token, this one included.
            appendInt(body, std::int64_t(push.pending(token)));
            body += '}';
            reply(req, res, 200, std::move(body), "application/json");
        });
        server.Post("/__feedsim/message", [this](const httplib::Request &req, httplib::Response &res) {
            std::int64_t n = -1;
            const auto value = paramValue(paramsOf(req), "number");
            // The same range as --message-number, which fits an int.
            if (!value || !parseInteger(*value, n) || n < 0 || n > 1000000000) {
                reply(req, res, 400, errorBody("number must be a whole number from 0 to 1000000000"),
                      "application/json");
                return;
            }
            messageNumber = int(n);
            reply(req, res, 200, "{\"number\":" + std::to_string(n) + "}", "application/json");
        });
        server.Post("/__feedsim/push/match", [this](const httplib::Request &req, httplib::Response &res) {
            std::string body = "{\"queued\":";
            appendInt(body, std::int64_t(matchAlerts()));
            body += '}';
            reply(req, res, 200, std::move(body), "application/json");
        });
        server.Get("/__feedsim/status", [this](const httplib::Request &req, httplib::Response &res) {
            // The snapshot is read once, so snapshottime, airborne, fleet and airports all come
            // from the same snapshot. servertime comes from the clock and may be ahead of it by up
            // to a tick.
            const auto snap = snapshot();
            std::string body = "{\"servertime\":";
            appendInt(body, clock.now());
            body += ",\"snapshottime\":";
            appendInt(body, snap ? snap->time : 0);
            body += ",\"airborne\":";
            appendInt(body, snap ? std::int64_t(snap->rows.size()) : 0);
            body += ",\"fleet\":";
            appendInt(body, snap ? std::int64_t(snap->fleet->airframes().size()) : 0);
            body += ",\"airports\":";
            appendInt(body, snap ? std::int64_t(snap->fleet->airports().size()) : 0);
            body += ",\"seed\":";
            body += std::to_string(options.seed);
            body += '}';
            reply(req, res, 200, std::move(body), "application/json");
        });
        server.Get("/__feedsim/requests", [this](const httplib::Request &req, httplib::Response &res) {
            std::string body = "{\"requests\":[";
            {
                std::lock_guard lock(logMutex);
                bool first = true;
                for (const RequestRecord &r : recent) {
                    if (!first)
                        body += ',';
                    first = false;
                    body += "{\"method\":";
                    appendJsonString(body, r.method);
                    body += ",\"target\":";
                    appendJsonString(body, r.target);
                    body += ",\"status\":";
                    appendInt(body, r.status);
                    body += ",\"bytes\":";
                    appendInt(body, std::int64_t(r.bytes));
                    body += '}';
                }
            }
            body += "]}";
            reply(req, res, 200, std::move(body), "application/json");
        });

        auto notFound = [this](const httplib::Request &req, httplib::Response &res) {
            reply(req, res, 404, errorBody("no such endpoint: " + req.path), "application/json");
        };
        // Registered last: cpp-httplib tries handlers in registration order, so ".*" catches only
        // paths that no earlier route matched.
        server.Get(".*", notFound);
        server.Post(".*", notFound);
    }

    bool prepare()
    {
        // Returns at once when the world already exists, so a second call does not build another
        // world or start another simulation thread.
        if (world)
            return true;
        if (!isLoopback(options.host)) {
            error = "feedsim listens on loopback only (127.0.0.1, ::1 or localhost), not " + options.host;
            return false;
        }
        // Rewritten so that later addresses, such as baseUrl and the fallback hosts, use the
        // numeric form.
        if (options.host == "localhost")
            options.host = "127.0.0.1";
        // Repeats the command-line check, because options can also be built in code.
        if (options.aircraft < 1 || options.aircraft > 200000) {
            error = "the number of aircraft must lie between 1 and 200000";
            return false;
        }
        AirportLoadResult airports = loadAirports(options.airportsPath);
        if (!airports.error.empty()) {
            error = "airports: " + airports.error;
            return false;
        }
        airlineNames = loadAirlineNames(options.referencePath);
        WorldOptions wo;
        wo.seed = options.seed;
        wo.aircraft = options.aircraft;
        {
            std::lock_guard lock(worldMutex);
            world = std::make_unique<World>(wo, std::move(airports.airports));
        }
        // Command-line faults are set in order, so a later one for the same endpoint wins.
        for (const auto &[endpoint, spec] : options.faults)
            faults.set(endpoint, spec);
        // The first rebuild creates a snapshot before any request can arrive.
        rebuild();
        // A peer that goes away mid-reply must not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        simThread = std::thread([this] { simulate(); });
        return true;
    }

    void simulate()
    {
        auto lastMatch = Clock::now();
        std::unique_lock lock(stopMutex);
        while (!stopping) {
            // There is no predicate, so a spurious wakeup only rebuilds early. A tick is never
            // shorter than 10 ms.
            stopCv.wait_for(lock, std::chrono::milliseconds(std::max(10, options.tickMs)));
            if (stopping)
                break;
            // The stop lock is released during the work, so stop() and pause() callers can take it
            // meanwhile.
            lock.unlock();
            rebuild();
            // pushMatchMs 0 turns periodic matching off. The interval runs on the steady clock
            // from the end of the last match; 5000 ms with 200 ms ticks matches about every 25th
            // tick.
            if (options.pushMatchMs > 0
                && Clock::now() - lastMatch >= std::chrono::milliseconds(options.pushMatchMs)) {
                matchAlerts();
                lastMatch = Clock::now();
            }
            lock.lock();
        }
    }

    bool bind()
    {
        // bind_to_any_port returns the chosen port or a negative value; bind_to_port returns only
        // success, so a failure maps to -1. The error shows the port that was asked for, 0
        // included.
        if (options.port == 0)
            boundPort = server.bind_to_any_port(options.host);
        else
            boundPort = server.bind_to_port(options.host, options.port) ? options.port : -1;
        if (boundPort <= 0) {
            error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
            return false;
        }
        return true;
    }
};

// Routes are registered here, before any bind, so they exist for both start and listenBlocking.
FeedSimServer::FeedSimServer(ServerOptions options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->clock.set(d->options.clock);
    d->clock.setOffset(d->options.clockOffsetSeconds);
    d->messageNumber = std::clamp(d->options.messageNumber, 0, 1000000000);
    d->routes();
}

FeedSimServer::~FeedSimServer() { stop(); }

bool FeedSimServer::start()
{
    if (!d->prepare() || !d->bind())
        return false;
    // Listens on a thread of its own, then polls is_running every millisecond for up to ten
    // seconds.
    d->listenThread = std::thread([this] { d->server.listen_after_bind(); });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!d->server.is_running()) {
        if (Clock::now() > deadline) {
            d->error = "the server did not start listening";
            // stop joins the listen and simulation threads before start reports failure.
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool FeedSimServer::listenBlocking()
{
    // Listens on the caller's thread and returns when the server stops.
    if (!d->prepare() || !d->bind())
        return false;
    return d->server.listen_after_bind();
}

void FeedSimServer::stop()
{
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    // The notify wakes pause and simulate. server.stop comes before the joins, so that
    // listen_after_bind returns and the listen thread can end.
    d->stopCv.notify_all();
    d->push.shutdown();
    d->server.stop();
    if (d->listenThread.joinable())
        d->listenThread.join();
    if (d->simThread.joinable())
        d->simThread.join();
}

int FeedSimServer::port() const { return d->boundPort; }

std::string FeedSimServer::baseUrl() const
{
    // An IPv6 literal must be bracketed inside a URL.
    const std::string host = d->options.host == "::1" ? "[::1]" : d->options.host;
    return "http://" + host + ":" + std::to_string(d->boundPort) + "/";
}

std::string FeedSimServer::errorString() const { return d->error; }

void FeedSimServer::setFault(Endpoint endpoint, const FaultSpec &spec) { d->faults.set(endpoint, spec); }

FaultSpec FeedSimServer::fault(Endpoint endpoint) const { return d->faults.get(endpoint); }

void FeedSimServer::clearFaults() { d->faults.clear(); }

std::vector<RequestRecord> FeedSimServer::recentRequests() const
{
    std::lock_guard lock(d->logMutex);
    return {d->recent.begin(), d->recent.end()};
}

void FeedSimServer::clearRecentRequests()
{
    std::lock_guard lock(d->logMutex);
    d->recent.clear();
}

std::shared_ptr<const Snapshot> FeedSimServer::snapshot() const { return d->snapshot(); }

std::int64_t FeedSimServer::serverTime() const { return d->clock.now(); }

void FeedSimServer::setClock(const ClockSettings &settings)
{
    d->clock.set(settings);
    // Rebuilds at once, so the snapshot follows the new time without waiting for the next tick.
    refresh();
}

void FeedSimServer::setClockOffset(std::int64_t seconds)
{
    d->clock.setOffset(seconds);
    refresh();
}

void FeedSimServer::refresh() { d->rebuild(); }

std::size_t FeedSimServer::matchAlertsNow() { return d->matchAlerts(); }
int FeedSimServer::waitingPushPolls() const { return d->push.waitingPolls(); }

// Clamped to the same 0..1000000000 range that the control endpoint enforces.
void FeedSimServer::setMessageNumber(int number) { d->messageNumber = std::clamp(number, 0, 1000000000); }
int FeedSimServer::messageNumber() const { return d->messageNumber; }

bool FeedSimServer::hasAccount(const std::string &email) const { return d->accounts.hasAccount(email); }
int FeedSimServer::resetRequests(const std::string &email) const { return d->accounts.resetRequests(email); }

} // namespace feedsim
