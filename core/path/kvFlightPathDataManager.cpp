/*
 * Sends one track request at a time through Impl, which cancels the previous one by bumping a
 * generation counter; a late completion sees a different generation and returns. A handled reply
 * is read by parseReply() and logged. The resulting Path is queued onto the lazily made serial
 * queue, which alone writes the held path, and the notification is posted right after queuing.
 * Readers copy the path with a synchronous task on that same queue, so they only ever see it
 * whole. The completion holds a weak reference to Impl, so a reply that arrives after the fetcher
 * is gone does nothing.
 */
#include "core/path/kvFlightPathDataManager.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlUtil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <mutex>
#include <optional>

namespace {

// A JSON number, or a text that holds nothing but a finite number (white space around it is
// allowed); anything else does not fit.
std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    // A text like " 51.5 " reads 51.5 after trimming; "51.5N" or an empty text fails the
    // conversion and does not fit.
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    // Booleans, null, arrays and objects never fit.
    return std::nullopt;
}

} // namespace

struct kvFlightPathDataManager::Impl : std::enable_shared_from_this<Impl> {
    // Guards the lazy creation of the serial queue, because the first caller may be a reader on
    // any thread.
    mutable std::once_flag queueOnce;
    mutable platform::DispatchQueuePtr queueStorage;

    // serial queue only
    Path path;

    // main thread only
    std::shared_ptr<platform::HttpOperation> pending;
    // Bumped by every cancel(). A completion compares it with the value it captured, so only the
    // latest request's reply is handled.
    quint64 generation = 0;

    const platform::DispatchQueuePtr &serialQueue() const
    {
        std::call_once(queueOnce, [this] { queueStorage = platform::DispatchQueue::create(kSerialQueueLabel); });
        return queueStorage;
    }

    void cancel()
    {
        ++generation;
        if (pending) {
            pending->cancel();
            pending.reset();
        }
    }

    void send(const QString &adsHex, const QString &requestPath)
    {
        // Makes sure the serial queue exists before a request goes out.
        serialQueue();
        // Cancelling first also bumps the generation, so even an empty hex code drops the reply of
        // an older request.
        cancel();
        if (adsHex.isEmpty()) {
            platform::log(QStringLiteral("Flight path not requested: no hex code"));
            return;
        }
        platform::HttpClient client(platform::Service::AppApi);
        const platform::HttpRequest request = client.get(requestPath);
        // Captured by value: with generation 4 here, a later send() makes it 5, and this
        // completion then returns without touching the path.
        const quint64 mine = generation;
        // Weak, so the completion does not keep Impl alive; once the fetcher is destroyed, lock()
        // fails.
        std::weak_ptr<Impl> weak = weak_from_this();
        pending = platform::HttpOperation::create(
            request, platform::HttpReplyKind::Json, [weak, mine, adsHex](const platform::HttpResult &result) {
                auto self = weak.lock();
                if (!self || self->generation != mine)
                    return; // cancelled or replaced by a newer request
                // Cleared before handling, so isRequestPending() reads false during and after the
                // reply's handling.
                self->pending.reset();
                self->handleReply(adsHex, result);
            });
        pending->start();
    }

    void handleReply(const QString &adsHex, const platform::HttpResult &result)
    {
        // Every path request is a GET; its address is logged without the query.
        if (!result.success) {
            platform::logWarning(QStringLiteral("Flight path request for %@ failed, path kept (GET %@): %@"), adsHex,
                                 platform::addressForLog(result.url), result.errorTextForLog());
            return;
        }
        ParseResult parsed = parseReply(result.json);
        if (!parsed.usable) {
            platform::logWarning(QStringLiteral("Flight path reply for %@ is not a JSON object, path kept (GET %@)"),
                                 adsHex, platform::addressForLog(result.url));
            return;
        }
        // A missing or empty "path" array still replaces the held path, here with an empty one;
        // only a failed or unusable reply keeps the old path.
        if (!parsed.hasPathArray)
            platform::log(QStringLiteral("Flight path reply for %@ has no \"path\" array: empty path"), adsHex);
        else if (parsed.points.empty())
            platform::log(QStringLiteral("Flight path reply for %@ has an empty track"), adsHex);
        if (parsed.skippedPoints > 0)
            platform::log(QStringLiteral("Skipped %@ flight path points of %@ that are not [latitude, longitude, "
                                         "altitude] numbers"),
                          parsed.skippedPoints, adsHex);

        // The new path is built whole on this thread and moved into the queue's task, so the swap
        // there is a single assignment.
        Path next;
        next.adsHex = adsHex;
        next.points = std::move(parsed.points);
        next.heights = std::move(parsed.heights);
        // The strong reference keeps Impl alive until the queued assignment has run.
        std::shared_ptr<Impl> self = shared_from_this();
        serialQueue()->async([self, next = std::move(next)]() mutable { self->path = std::move(next); });
        // Readers wait on the same serial queue, so an observer always reads the new path.
        platform::NotificationCenter::defaultCenter().post(kPathUpdatedNotification);
    }
};

kvFlightPathDataManager &kvFlightPathDataManager::sharedInstance()
{
    // A function-local static: made on first use and destroyed at process exit, when
    // QCoreApplication may already be gone (see the destructor).
    static kvFlightPathDataManager instance;
    return instance;
}

kvFlightPathDataManager::kvFlightPathDataManager() : d(std::make_shared<Impl>()) {}

kvFlightPathDataManager::~kvFlightPathDataManager()
{
    // A reply that still comes finds no fetcher (its completion holds a weak reference). The
    // request itself is stopped while the application runs; at process exit there is nothing
    // left to stop it on.
    if (d->pending && QCoreApplication::instance())
        d->pending->cancel();
}

void kvFlightPathDataManager::getPathFromServer(const QString &adsHex)
{
    d->send(adsHex, pathForRequest(adsHex));
}

void kvFlightPathDataManager::requestPath(const KVPathRequest &request)
{
    // The qint64 conversion cuts the position time toward zero: 1700.9 is sent as 1700.
    if (request.timestamp)
        getPathFromServer(request.adsHex, qint64(*request.timestamp));
    else
        getPathFromServer(request.adsHex);
}

void kvFlightPathDataManager::getPathFromServer(const QString &adsHex, qint64 timestamp)
{
    d->send(adsHex, pathForRequest(adsHex, timestamp));
}

void kvFlightPathDataManager::cancelRequest()
{
    d->cancel();
}

bool kvFlightPathDataManager::isRequestPending() const
{
    // Main thread only, like the field it reads.
    return d->pending != nullptr;
}

QString kvFlightPathDataManager::pathForRequest(const QString &adsHex)
{
    // The hex code is percent-encoded as a query value, so a code holding '&' or '=' cannot add
    // parameters.
    return platform::format(QStringLiteral("/APPAPI/planeFlightPath.php?adshex=%@"),
                            platform::percentEncodeQueryValue(adsHex));
}

QString kvFlightPathDataManager::pathForRequest(const QString &adsHex, qint64 timestamp)
{
    return platform::format(QStringLiteral("/APPAPI/planeFlightPath.php?adshex=%@&tmestamp=%@"),
                            platform::percentEncodeQueryValue(adsHex), QString::number(timestamp));
}

std::vector<platform::Coordinate> kvFlightPathDataManager::getPathArray() const
{
    // Copies the whole Path to return one member; use getPath() when points and heights must come
    // from the same reply.
    return getPath().points;
}

std::vector<double> kvFlightPathDataManager::getHeightArray() const
{
    return getPath().heights;
}

kvFlightPathDataManager::Path kvFlightPathDataManager::getPath() const
{
    Path out;
    const Impl *impl = d.get();
    // sync() blocks until the queue has run every earlier task, including path assignments queued
    // by handleReply().
    d->serialQueue()->sync([impl, &out] { out = impl->path; });
    return out;
}

platform::DispatchQueuePtr kvFlightPathDataManager::serialQueue() const
{
    return d->serialQueue();
}

kvFlightPathDataManager::ParseResult kvFlightPathDataManager::parseReply(const QJsonDocument &document)
{
    ParseResult out;
    // Not an object: usable stays false, and the caller keeps the old path.
    if (!document.isObject())
        return out;
    out.usable = true;
    const QJsonValue pathValue = document.object().value(QStringLiteral("path"));
    // An object without a "path" array is usable but gives no points.
    if (!pathValue.isArray())
        return out;
    out.hasPathArray = true;
    const QJsonArray points = pathValue.toArray();
    // Reserves for the case where every point fits; skipped points leave that capacity unused.
    out.points.reserve(size_t(points.size()));
    out.heights.reserve(size_t(points.size()));
    for (const QJsonValue &pointValue : points) {
        // toArray() on a non-array gives an empty array, so the isArray check decides the kind.
        // For example, [51.5, -0.1] has size 2 and is skipped, while [51.5, -0.1, 3000, 270] is
        // kept with its fourth value ignored.
        const QJsonArray point = pointValue.toArray();
        if (!pointValue.isArray() || point.size() < 3) {
            ++out.skippedPoints;
            continue;
        }
        const std::optional<double> lat = numberOf(point.at(0));
        const std::optional<double> lon = numberOf(point.at(1));
        const std::optional<double> altitude = numberOf(point.at(2));
        if (!lat || !lon || !altitude || !platform::isValidCoordinate({*lat, *lon})) {
            ++out.skippedPoints;
            continue;
        }
        // Both vectors grow together or not at all, which keeps points and heights aligned by
        // index.
        out.points.push_back({*lat, *lon});
        out.heights.push_back(*altitude);
    }
    return out;
}

void kvFlightPathDataManager::handleReply(const QString &adsHex, const platform::HttpResult &result)
{
    // This is the same handling a request's completion does, but without the generation check, so
    // any reply can be fed in.
    d->handleReply(adsHex, result);
}
