/*
 * Fetches the volcanic-ash advisory areas over HTTP and keeps them as map polygons for the map
 * screen. checkforOverlay() weighs the held polygons against an injectable clock and then posts,
 * requests or waits. loadupOverlay() keeps one request out; its completion runs handleReply() and
 * then parseJSON(). parseJSON() reads the areas with parseAreas(), builds polygons with
 * polygonForArea() and swaps the held set whole. All state lives in a shared Impl, which
 * completions reach only through a weak reference.
 */
#include "core/volcano/VolcanoOverlayManager.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/geo/MapPolygon.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

using platform::Coordinate;

namespace {

// Returns nothing unless the value is an object whose "lat" and "lon" are finite numbers that pass
// the platform's coordinate check; parseAreas() counts each nothing as a skipped point.
std::optional<Coordinate> pointOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject point = value.toObject();
    const QJsonValue lat = point.value(QStringLiteral("lat"));
    const QJsonValue lon = point.value(QStringLiteral("lon"));
    if (!lat.isDouble() || !lon.isDouble())
        return std::nullopt;
    const Coordinate c{lat.toDouble(), lon.toDouble()};
    if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude) || !platform::isValidCoordinate(c))
        return std::nullopt;
    return c;
}

// Seconds since 1970 with millisecond resolution; every manager starts with this clock.
double wallClock()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Held by shared pointer so that a completion, which holds only a weak reference, can tell whether
// the manager still exists.
struct VolcanoOverlayManager::Impl : std::enable_shared_from_this<Impl> {
    std::vector<std::shared_ptr<platform::MapPolygon>> polygons;
    double lastUpdate = 0.0;
    double emptyReplyAt = -1.0; // when the last reply without areas came; negative: none
    std::shared_ptr<platform::HttpOperation> pending;
    std::function<double()> now = wallClock;

    void post() { platform::NotificationCenter::defaultCenter().post(kOverlayChangeNotification); }
};

VolcanoOverlayManager &VolcanoOverlayManager::sharedInstance()
{
    static VolcanoOverlayManager instance;
    return instance;
}

VolcanoOverlayManager::VolcanoOverlayManager() : d(std::make_shared<Impl>()) {}

VolcanoOverlayManager::~VolcanoOverlayManager()
{
    // A reply that still comes finds no manager (the completion holds a weak reference).
    if (d->pending && QCoreApplication::instance())
        d->pending->cancel();
}

void VolcanoOverlayManager::checkforOverlay()
{
    const double now = d->now();
    // Held polygons are posted at once, and a request goes out only when they are older than
    // kReloadAge: if they were fetched at 1000, a check at 1500 only posts, while one at 1700 also
    // requests.
    if (!d->polygons.empty()) {
        d->post();
        if (now - d->lastUpdate > kReloadAge)
            loadupOverlay();
        return;
    }
    // When nothing is held, nothing is posted. An empty reply at 1000 holds back checks until
    // 1120, the first instant that is not under kEmptyReplyInterval.
    if (d->emptyReplyAt >= 0.0 && now - d->emptyReplyAt < kEmptyReplyInterval)
        return;
    loadupOverlay();
}

void VolcanoOverlayManager::loadupOverlay()
{
    // Only one request runs at a time; handleReply() clears this mark.
    if (d->pending)
        return;
    platform::HttpClient client(platform::Service::AppApi);
    std::weak_ptr<Impl> weak = d;
    VolcanoOverlayManager *self = this;
    d->pending = platform::HttpOperation::create(client.get(kRequestPath), platform::HttpReplyKind::Json,
                                                 [weak, self](const platform::HttpResult &result) {
                                                     if (weak.lock())
                                                         self->handleReply(result);
                                                 });
    d->pending->start();
}

void VolcanoOverlayManager::handleReply(const platform::HttpResult &result)
{
    // Cleared on failure too, so the next check may request again.
    d->pending.reset();
    if (!result.success) {
        platform::log(QStringLiteral("%@"), result.errorText);
        return;
    }
    parseJSON(result.json);
}

bool VolcanoOverlayManager::parseJSON(const QJsonDocument &reply)
{
    // Below kMinimumSystemVersion the reply is not even read, and nothing changes or is posted.
    if (compareVersions(platform::DeviceInfo::systemVersion(), kMinimumSystemVersion) < 0)
        return false;
    const ParseResult parsed = parseAreas(reply);
    if (parsed.skippedPoints > 0 || parsed.skippedAreas > 0)
        platform::log(QStringLiteral("Volcanic ash reply: skipped %@ points and %@ areas that do not fit"),
                      parsed.skippedPoints, parsed.skippedAreas);
    if (!parsed.usable) {
        platform::log(QStringLiteral("Volcanic ash reply is malformed; the areas held are kept"));
        return false;
    }
    std::vector<std::shared_ptr<platform::MapPolygon>> polygons;
    polygons.reserve(parsed.areas.size());
    for (const auto &area : parsed.areas)
        polygons.push_back(polygonForArea(area));
    d->polygons = std::move(polygons);
    d->lastUpdate = d->now();
    // An empty set starts the wait before the next request from now; -1 marks that no empty reply
    // is in effect.
    d->emptyReplyAt = d->polygons.empty() ? d->lastUpdate : -1.0;
    d->post();
    return true;
}

VolcanoOverlayManager::ParseResult VolcanoOverlayManager::parseAreas(const QJsonDocument &reply)
{
    ParseResult out;
    if (!reply.isObject())
        return out;
    const QJsonObject object = reply.object();
    // Keys are not read, and areas follow QJsonObject's iteration order; a value that is not an
    // array counts as one skipped area.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray()) {
            ++out.skippedAreas;
            continue;
        }
        std::vector<Coordinate> area;
        for (const QJsonValue &value : it.value().toArray()) {
            if (auto c = pointOf(value))
                area.push_back(*c);
            else
                ++out.skippedPoints;
        }
        // An area short of three valid points is dropped whole, and its valid points are not
        // counted as skipped.
        if (area.size() < 3) {
            ++out.skippedAreas;
            continue;
        }
        out.areas.push_back(std::move(area));
    }
    // An empty object is a reply without advisories; one whose areas all fail is not.
    out.usable = object.isEmpty() || !out.areas.empty();
    return out;
}

std::shared_ptr<platform::MapPolygon> VolcanoOverlayManager::polygonForArea(const std::vector<Coordinate> &area)
{
    std::vector<Coordinate> unwrapped;
    unwrapped.reserve(area.size());
    double westmost = 0.0;
    for (const Coordinate &c : area) {
        double lon = c.longitude;
        if (!unwrapped.empty()) {
            const double previous = unwrapped.back().longitude;
            // Whole turns bring each longitude within 180 degrees of the previous one: 179, -179,
            // -178 become 179, 181, 182, so the crossing spans 2 degrees, not 358.
            lon += 360.0 * std::round((previous - lon) / 360.0);
        }
        unwrapped.push_back({c.latitude, lon});
        westmost = unwrapped.size() == 1 ? lon : std::min(westmost, lon);
    }
    // Whole turns so that the area starts inside the world; it may reach past the east edge.
    const double shift = -360.0 * std::floor((westmost + 180.0) / 360.0);
    // For -179, 179, unwrapped to -179, -181, westmost is -181 and the shift is -360 * floor(-1 /
    // 360) = 360, which places the points at 181 and 179.
    std::vector<platform::MapPoint> points;
    points.reserve(unwrapped.size());
    for (const Coordinate &c : unwrapped)
        points.push_back(platform::mapPointForCoordinate({c.latitude, c.longitude + shift}));
    return std::make_shared<platform::MapPolygon>(std::move(points));
}

int VolcanoOverlayManager::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // Parts compare as integers, and missing or non-numeric parts count as 0: "4.0.10" beats
    // "4.0.9" at the third part, and "4.1" equals "4.1.0".
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 l = i < left.size() ? left[i].trimmed().toLongLong() : 0;
        const qint64 r = i < right.size() ? right[i].trimmed().toLongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

std::vector<std::shared_ptr<platform::MapPolygon>> VolcanoOverlayManager::polyArray() const
{
    return d->polygons;
}

void VolcanoOverlayManager::setPolyArray(std::vector<std::shared_ptr<platform::MapPolygon>> polygons)
{
    d->polygons = std::move(polygons);
}

double VolcanoOverlayManager::lastUpdate() const
{
    return d->lastUpdate;
}

void VolcanoOverlayManager::setLastUpdate(double seconds)
{
    d->lastUpdate = seconds;
}

bool VolcanoOverlayManager::isRequestPending() const
{
    return d->pending != nullptr;
}

void VolcanoOverlayManager::setClock(std::function<double()> now)
{
    // An empty function restores the wall clock.
    d->now = now ? std::move(now) : std::function<double()>(wallClock);
}
