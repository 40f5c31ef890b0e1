/*
 * Turns a clock setting text into ClockSettings and runs SimClock, which maps the machine clock to
 * server time. set() records the real and simulated start moments under the mutex. now() derives
 * the time from the mode: the real clock, a fixed moment, or the start moment plus real elapsed
 * time times the scale. The result is floored to whole seconds before the offset is added.
 */
#include "tools/feedsim/src/SimClock.h"

#include "tools/feedsim/src/Params.h"

#include <cmath>

namespace feedsim {

// Writes out only on success; on failure out is left as it was and error holds a usage hint.
bool parseClock(std::string_view text, ClockSettings &out, std::string &error)
{
    ClockSettings s;
    if (text == "real") {
        out = s;
        return true;
    }
    // rfind at position 0 tests for the prefix; "frozen:" and "scaled:" are both seven characters
    // long, hence substr(7).
    if (text.rfind("frozen:", 0) == 0) {
        std::int64_t t = 0;
        if (!parseInteger(text.substr(7), t) || t < 0) {
            error = "frozen clock needs a Unix time: frozen:1765000000";
            return false;
        }
        s.mode = ClockSettings::Mode::Frozen;
        s.frozenAt = t;
        out = s;
        return true;
    }
    if (text.rfind("scaled:", 0) == 0) {
        std::string_view rest = text.substr(7);
        // Without '@', at is npos and rest.substr(0, at) is the whole rest.
        const size_t at = rest.find('@');
        double factor = 0;
        if (!parseNumber(rest.substr(0, at), factor) || factor <= 0 || factor > 10000) {
            error = "scaled clock needs a factor above 0 and up to 10000: scaled:10 or scaled:10@1765000000";
            return false;
        }
        s.mode = ClockSettings::Mode::Scaled;
        s.scale = factor;
        if (at != std::string_view::npos) {
            std::int64_t t = 0;
            if (!parseInteger(rest.substr(at + 1), t) || t < 0) {
                error = "scaled clock start must be a Unix time: scaled:10@1765000000";
                return false;
            }
            s.startAt = t;
        }
        out = s;
        return true;
    }
    error = "clock must be real, frozen:UNIX or scaled:FACTOR[@UNIX]";
    return false;
}

SimClock::SimClock(ClockSettings settings, std::int64_t offsetSeconds) : m_offset(offsetSeconds)
{
    set(settings);
}

double SimClock::realNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Resetting the real start here makes a scaled clock count elapsed time from this call. Without
// startAt it starts from the current real time, so calling set() again restarts the scaled clock
// from now.
void SimClock::set(ClockSettings settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    m_realStart = realNow();
    m_simStart = settings.startAt ? double(*settings.startAt) : m_realStart;
}

void SimClock::setOffset(std::int64_t offsetSeconds)
{
    std::lock_guard lock(m_mutex);
    m_offset = offsetSeconds;
}

ClockSettings SimClock::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

std::int64_t SimClock::offset() const
{
    std::lock_guard lock(m_mutex);
    return m_offset;
}

std::int64_t SimClock::now() const
{
    std::lock_guard lock(m_mutex);
    double t = 0;
    switch (m_settings.mode) {
    case ClockSettings::Mode::Real:
        t = realNow();
        break;
    case ClockSettings::Mode::Frozen:
        t = double(m_settings.frozenAt);
        break;
    case ClockSettings::Mode::Scaled:
        // Example: scaled:10@1765000000 read 30 real seconds after set() gives 1765000300 before
        // the offset.
        t = m_simStart + (realNow() - m_realStart) * m_settings.scale;
        break;
    }
    // Flooring before adding the integer offset keeps the offset exact: 99.7 with offset -5 gives
    // 94.
    return std::int64_t(std::floor(t)) + m_offset;
}

} // namespace feedsim
