#pragma once

#include <QJsonDocument>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace platform {
class HttpOperation;
}

// The difference between the device's clock and the server's, in whole seconds (local minus
// server). Dead reckoning subtracts it from the local time to age the feed's positions.
//
// getAndSetOffset() asks the app API host ("APPAPI/timesync.php") for its time; each usable
// reply replaces the offset. A reply without a usable "servertime" (missing, not a positive
// finite number or numeric text, or an offset beyond the int range) and a failed request keep
// the previous offset. Readers may run on any thread.
class kvTimeManager
{
public:
    // Seconds since 1970 on the local clock.
    using Clock = std::function<double()>;

    static kvTimeManager &sharedInstance();

    kvTimeManager();
    kvTimeManager(const kvTimeManager &) = delete;
    kvTimeManager &operator=(const kvTimeManager &) = delete;

    // Sends the clock request and returns at once; the reply is handled on the main thread.
    // The returned operation lets a caller wait for or cancel the request; a manager other than
    // the shared one must outlive it (or cancel it first).
    std::shared_ptr<platform::HttpOperation> getAndSetOffset();

    // The offset in seconds; 0 while none is known.
    double getTime() const;

    std::optional<int> globalOffset() const;
    void setGlobalOffset(std::optional<int> offset);

    // Handles one clock reply (the JSON document of the reply body). Answers whether it held a
    // usable server time.
    bool handleReply(const QJsonDocument &reply);

    // The local clock (seconds since 1970); tests install their own.
    static double localTime();
    static void setClock(Clock clock); // empty: the system clock

private:
    static constexpr qint64 kNoOffset = std::numeric_limits<qint64>::min();
    std::atomic<qint64> m_offset{kNoOffset}; // one word, so a reader never sees half an update
};
