#pragma once

#include "tools/feedsim/src/Faults.h"
#include "tools/feedsim/src/SimClock.h"
#include "tools/feedsim/src/World.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef FEEDSIM_DEFAULT_RESOURCES_DIR
#define FEEDSIM_DEFAULT_RESOURCES_DIR "resources"
#endif

namespace feedsim {

struct ServerOptions {
    std::string host = "127.0.0.1"; // loopback only: 127.0.0.1, ::1 or localhost
    int port = 0;                    // 0 picks a free port
    std::uint64_t seed = 1;
    int aircraft = 5000;             // about this many airborne at once
    ClockSettings clock;
    std::int64_t clockOffsetSeconds = 0; // server clock ahead (+) or behind (-) the world's clock
    std::string airportsPath = FEEDSIM_DEFAULT_RESOURCES_DIR "/airports.json";
    // The reference database whose airline names the older metadata reply gives (ICAO codes
    // where it cannot be read).
    std::string referencePath = FEEDSIM_DEFAULT_RESOURCES_DIR "/kvlookup.db";
    std::vector<std::pair<Endpoint, FaultSpec>> faults; // switched on from the start
    bool logToStderr = true;
    int tickMs = 200;                // how often the simulation looks at the clock
    int pushMatchMs = 5000;          // how often stored alerts are matched (0: only on demand)
    std::size_t recentRequestLimit = 1000;
    int messageNumber = 1;           // the number of the maker's message page (0..1000000000)
};

struct RequestRecord {
    std::string method;
    std::string target;  // path with its query
    int status = 0;      // 0: the connection was closed without a reply
    std::size_t bytes = 0;
    std::string form;    // the body of a form post (at most 4 KiB), device tokens masked; empty for the
                         // account service (it carries passwords) and anything but a form post
};

// The maker-service simulator's HTTP server, on loopback only. Replies come from the latest
// immutable snapshot of the world, which a simulation thread replaces once per second of server
// time, so serving never waits for the simulation.
class FeedSimServer {
public:
    explicit FeedSimServer(ServerOptions options = {});
    ~FeedSimServer();

    FeedSimServer(const FeedSimServer &) = delete;
    FeedSimServer &operator=(const FeedSimServer &) = delete;

    // Builds the world, binds and starts serving on a background thread; returns false when the
    // airports cannot be read, the host is not loopback or the port cannot be bound.
    bool start();
    void stop();
    int port() const;
    std::string baseUrl() const;
    std::string errorString() const;

    // Serves on the calling thread until stop() is called from elsewhere.
    bool listenBlocking();

    // Fault switches, as the control endpoint sets them.
    void setFault(Endpoint endpoint, const FaultSpec &spec);
    FaultSpec fault(Endpoint endpoint) const;
    void clearFaults();

    // The most recent requests, oldest first.
    std::vector<RequestRecord> recentRequests() const;
    void clearRecentRequests();

    // The world as it is served now (null before start).
    std::shared_ptr<const Snapshot> snapshot() const;
    std::int64_t serverTime() const;
    // Changes the clock and rebuilds the snapshot at once.
    void setClock(const ClockSettings &settings);
    void setClockOffset(std::int64_t seconds);
    // Rebuilds the snapshot at the clock's present time.
    void refresh();

    // Matches the stored push alerts against the world as it is served now and queues a payload
    // for every (alert, aircraft) pair not sent before; answers how many were queued.
    std::size_t matchAlertsNow();
    // The long polls of the push relay that are waiting for a payload now.
    int waitingPushPolls() const;

    // The maker's message page: "<---N,ADDRESS--->" with ADDRESS the message page of this server.
    void setMessageNumber(int number);
    int messageNumber() const;

    // The account service's accounts (e-mail addresses are compared lower-cased).
    bool hasAccount(const std::string &email) const;
    int resetRequests(const std::string &email) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace feedsim
