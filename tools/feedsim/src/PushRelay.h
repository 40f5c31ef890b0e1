#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace feedsim {

// Pending push payloads per device token, handed out to long-polling clients; thread-safe.
class PushRelay {
public:
    // Payloads kept per token; a further one pushes out the oldest.
    static constexpr std::size_t kMaxPending = 100;
    // Polls that may wait at once; more are answered at once, so that waiting polls never take
    // every thread of the server.
    static constexpr int kMaxWaiting = 4;
    // Largest payload (JSON text) the relay accepts, as the platform's push service does.
    static constexpr std::size_t kMaxPayloadBytes = 4096;

    // Queues a payload (one JSON object) for the token and wakes its polls.
    void push(const std::string &token, std::string payload);
    // The token's pending payloads, oldest first, taken off the queue. When there are none it
    // waits up to `wait` for one (not after shutdown()); empty when none came.
    std::vector<std::string> take(const std::string &token, std::chrono::milliseconds wait);
    std::size_t pending(const std::string &token) const;
    // The polls waiting in take() now.
    int waitingPolls() const;
    void clear();
    // Ends every wait now and every later one at once.
    void shutdown();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<std::string, std::deque<std::string>> m_queues;
    int m_waiting = 0;
    bool m_shutdown = false;
};

// The body of an injection, {"token": TOKEN, "payload": {...}}: the token (64 lower-case hex
// digits) and the payload as compact JSON text, at most kMaxPayloadBytes long. False with a
// message when the body does not fit.
bool parsePushInjection(std::string_view body, std::string &token, std::string &payload, std::string &error);

// The reply of a poll: a JSON array of the payloads. With badRows, malformed payloads (not an
// object, an "aps" that is text, values of the wrong types) stand between the real ones.
std::string renderPushList(const std::vector<std::string> &payloads, bool badRows = false);

} // namespace feedsim
