#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace feedsim {

struct ClockSettings {
    enum class Mode { Real, Frozen, Scaled };
    Mode mode = Mode::Real;
    std::int64_t frozenAt = 0;           // Frozen: the Unix time the world stands at
    double scale = 1.0;                  // Scaled: simulated seconds per real second
    std::optional<std::int64_t> startAt; // Scaled: the Unix time it starts from (default: now)
};

// "real", "frozen:UNIX", "scaled:FACTOR" or "scaled:FACTOR@UNIX".
bool parseClock(std::string_view text, ClockSettings &out, std::string &error);

// The world's clock: the machine's clock, frozen, or running faster or slower, plus a fixed
// offset that puts the server's clock ahead of (or behind) the machine's. Thread-safe.
class SimClock {
public:
    explicit SimClock(ClockSettings settings = {}, std::int64_t offsetSeconds = 0);

    void set(ClockSettings settings);
    void setOffset(std::int64_t offsetSeconds);
    ClockSettings settings() const;
    std::int64_t offset() const;

    // Server time, whole Unix seconds.
    std::int64_t now() const;

private:
    static double realNow();

    mutable std::mutex m_mutex;
    ClockSettings m_settings;
    std::int64_t m_offset = 0;
    double m_realStart = 0;
    double m_simStart = 0;
};

} // namespace feedsim
