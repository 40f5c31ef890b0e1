/*
 * Holds the difference between the local clock and the server's time, fetched from the app API and
 * stored in one atomic that any thread may read. getAndSetOffset sends the request, and its
 * completion passes the JSON to handleReply. handleReply parses "servertime" with serverTimeOf,
 * truncates local minus server toward zero, and stores the result only when it fits an int.
 * localTime reads a replaceable clock guarded by a global mutex and otherwise uses the system
 * clock.
 */
#include "core/clock/kvTimeManager.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace {

// Shared by every manager; an empty function means the system clock.
std::mutex g_clockLock;
kvTimeManager::Clock g_clock;

// The server's time from "servertime": a finite positive number, or a text that reads whole as
// one. Anything else is not usable.
std::optional<double> serverTimeOf(const QJsonDocument &reply)
{
    if (!reply.isObject())
        return std::nullopt;
    const QJsonValue value = reply.object().value(QStringLiteral("servertime"));
    double seconds = 0.0;
    if (value.isDouble()) {
        seconds = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // ok stays false for partial text such as "12abc", and such text is rejected.
        seconds = value.toString().trimmed().toDouble(&ok); // C locale, whole text
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Zero, negative, NaN and infinite values are rejected.
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return std::nullopt;
    return seconds;
}

} // namespace

kvTimeManager &kvTimeManager::sharedInstance()
{
    static kvTimeManager instance;
    return instance;
}

kvTimeManager::kvTimeManager() = default;

double kvTimeManager::localTime()
{
    {
        std::lock_guard lock(g_clockLock);
        if (g_clock)
            return g_clock();
    }
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void kvTimeManager::setClock(Clock clock)
{
    std::lock_guard lock(g_clockLock);
    g_clock = std::move(clock);
}

std::shared_ptr<platform::HttpOperation> kvTimeManager::getAndSetOffset()
{
    platform::HttpClient client(platform::Service::AppApi);
    const platform::HttpRequest request = client.get(QStringLiteral("APPAPI/timesync.php"));
    // The completion captures this, so a manager other than the shared one must outlive the
    // request.
    return client.start(request, platform::HttpReplyKind::Json, [this, request](const platform::HttpResult &result) {
        // Either way the previous offset (or none) stays.
        if (!result.success)
            platform::logWarning(QStringLiteral("Server clock request failed (%@): %@"),
                                 platform::requestForLog(request), result.errorTextForLog());
        else if (!handleReply(result.json))
            platform::logWarning(QStringLiteral("Server clock reply without a usable \"servertime\", offset kept (%@)"),
                                 platform::requestForLog(request));
    });
}

bool kvTimeManager::handleReply(const QJsonDocument &reply)
{
    const std::optional<double> serverTime = serverTimeOf(reply);
    if (!serverTime)
        return false;
    // Truncates toward zero: local 1000.9 minus server 990.2 gives 10.7, stored as 10; minus 10.7
    // gives minus 10.
    const double difference = std::trunc(localTime() - *serverTime);
    // Checked before the cast, so an offset outside the int range leaves the old one in place.
    if (difference < std::numeric_limits<int>::min() || difference > std::numeric_limits<int>::max())
        return false;
    setGlobalOffset(static_cast<int>(difference));
    return true;
}

double kvTimeManager::getTime() const
{
    const qint64 offset = m_offset.load();
    // The sentinel is the qint64 minimum, which lies outside the int range, so no stored offset
    // can equal it.
    return offset == kNoOffset ? 0.0 : static_cast<double>(offset);
}

std::optional<int> kvTimeManager::globalOffset() const
{
    const qint64 offset = m_offset.load();
    if (offset == kNoOffset)
        return std::nullopt;
    return static_cast<int>(offset);
}

void kvTimeManager::setGlobalOffset(std::optional<int> offset)
{
    m_offset.store(offset ? static_cast<qint64>(*offset) : kNoOffset);
}
