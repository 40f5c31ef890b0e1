/*
 * Fetches the chart catalogue through a one-at-a-time request queue and turns each reply entry
 * into a kvChartObject. It also merges the user's saved on/off choices and order from the user
 * defaults, sorts the result and swaps it in. getChartsWithSuccess() queues a waiter and starts at
 * most one request. handleReply() then hands the JSON to handleCatalogue(), and finish() runs
 * every queued waiter once with the outcome. When the last good reply held no charts, calls within
 * kEmptyReplyInterval are answered without a request. saveActiveCharts() is the writer for the
 * same user-default key.
 */
#include "core/charts/kvChartManager.h"

#include "core/charts/kvChartObject.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

using platform::MapRect;

namespace {

double wallClock()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// One usable saved entry: its name and order, plus the raw map, which is kept as it was read so
// pruning can write it back unchanged.
struct SavedEntry {
    QString name;
    int order = 0;
    QVariantMap stored;
};

// The saved entries that fit: a text name and a whole-number order.
std::vector<SavedEntry> savedEntries()
{
    std::vector<SavedEntry> out;
    // Entries that are not maps become empty maps here. They then fail the name check and are
    // dropped.
    for (const QVariant &v : platform::UserDefaults::standard().arrayForKey(kvChartManager::kActiveChartsKey)) {
        const QVariantMap entry = v.toMap();
        const QVariant name = entry.value(QStringLiteral("name"));
        const QVariant order = entry.value(QStringLiteral("order"));
        if (name.typeId() != QMetaType::QString)
            continue;
        bool ok = false;
        const double o = order.toDouble(&ok);
        const bool number = order.typeId() == QMetaType::Int || order.typeId() == QMetaType::LongLong
                            || order.typeId() == QMetaType::Double;
        // The order must be a stored number, not text such as "3". It must also be whole and no
        // larger than 1e9 in size, so the int conversion cannot overflow; 2.5, "3" and 1e12 are
        // all dropped.
        if (!number || !ok || !std::isfinite(o) || o != std::floor(o) || std::abs(o) > 1e9)
            continue;
        out.push_back({name.toString(), int(o), entry});
    }
    return out;
}

} // namespace

kvChartManager &kvChartManager::sharedInstance()
{
    // Created on first use and never deleted, so the shared manager outlives static destruction.
    static kvChartManager *instance = new kvChartManager;
    return *instance;
}

kvChartManager::kvChartManager(QObject *parent)
    : QObject(parent), m_networkOperationQueue(platform::OperationQueue::create(QStringLiteral("kvChartManager"))),
      m_now(wallClock)
{
    // The queue runs one operation at a time; m_pending also stops a second request from being
    // queued.
    m_networkOperationQueue->setMaxConcurrentOperationCount(1);
}

kvChartManager::~kvChartManager()
{
    // Cancels a request still out. Its callback also checks the QPointer, so a late reply does not
    // reach a destroyed manager.
    if (m_pending)
        m_pending->cancel();
}

void kvChartManager::setClock(std::function<double()> now)
{
    // An empty function puts the wall clock back.
    m_now = now ? std::move(now) : std::function<double()>(wallClock);
}

bool kvChartManager::isRequestPending() const
{
    return m_pending != nullptr;
}

void kvChartManager::getChartsWithSuccess(Success success, Failure failure)
{
    // The waiter is queued before the pending check, so a call made while a request is out is
    // answered by that request's finish().
    m_waiters.push_back({std::move(success), std::move(failure)});
    if (m_pending)
        return;
    // The throttle applies only after a reply with no charts, which sets m_emptyReplyAt. For
    // example, with an empty reply at t=100, a call at t=130 is answered from the list held, and a
    // call at t=160 sends a new request.
    if (m_emptyReplyAt >= 0.0 && m_now() - m_emptyReplyAt < kEmptyReplyInterval) {
        QPointer<kvChartManager> self(this);
        // The answer is posted to the main queue rather than given directly, so success still runs
        // after this call returns, as the header promises.
        platform::DispatchQueue::main()->async([self] {
            if (self)
                self->finish(true, {});
        });
        return;
    }
    platform::HttpClient client(platform::Service::Chart);
    QPointer<kvChartManager> self(this);
    m_pending = platform::HttpOperation::create(client.get(kCataloguePath), platform::HttpReplyKind::Json,
                                                [self](const platform::HttpResult &result) {
                                                    if (self)
                                                        self->handleReply(result);
                                                });
    m_networkOperationQueue->addOperation(m_pending);
}

void kvChartManager::handleReply(const platform::HttpResult &result)
{
    // The pending operation is cleared before any handler runs. A handler that asks again then
    // starts a fresh request instead of joining the finished one.
    m_pending.reset();
    if (!result.success) {
        finish(false, result.errorText);
        return;
    }
    if (!handleCatalogue(result.json)) {
        finish(false, QStringLiteral("The chart catalogue is not a list of charts."));
        return;
    }
    finish(true, {});
}

void kvChartManager::finish(bool ok, const QString &error)
{
    // The list is moved out first, so waiters added by a handler during the loop stay queued for
    // the next answer instead of being run or lost.
    const std::vector<Waiter> waiters = std::exchange(m_waiters, {});
    for (const Waiter &w : waiters) {
        // A waiter without the handler for the outcome is simply dropped.
        if (ok && w.success)
            w.success();
        else if (!ok && w.failure)
            w.failure(error);
    }
}

std::optional<MapRect> kvChartManager::boundsForText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return std::nullopt;
    }
    // The text's longitude and latitude are swapped into each Coordinate: the corners come from
    // numbers 2 and 1, then 4 and 3. "-10,40,5,50" gives corners (40,-10) and (50,5).
    const platform::Coordinate a{v[1], v[0]}, b{v[3], v[2]};
    if (!platform::isValidCoordinate(a) || !platform::isValidCoordinate(b))
        return std::nullopt;
    return MapRect::fromPoints(platform::mapPointForCoordinate(a), platform::mapPointForCoordinate(b));
}

MapRect kvChartManager::fallbackBounds()
{
    return MapRect::world().offset(kFallbackOffset, kFallbackOffset);
}

bool kvChartManager::handleCatalogue(const QJsonDocument &reply)
{
    if (!reply.isArray()) {
        platform::log(QStringLiteral("Chart catalogue is not a list; the catalogue held is kept"));
        return false;
    }
    const QJsonArray entries = reply.array();
    Charts fresh;
    // Each name is added before any check that can skip its entry, so a saved choice for a chart
    // with broken metadata is not pruned.
    QSet<QString> namesInReply; // also of entries skipped, so their saved places stay
    int skipped = 0;
    for (const QJsonValue &value : entries) {
        if (!value.isObject()) {
            ++skipped;
            continue;
        }
        const QJsonObject entry = value.toObject();
        if (const QJsonValue name = entry.value(QStringLiteral("product_description")); name.isString())
            namesInReply.insert(name.toString());
        MapRect bounds = fallbackBounds();
        platform::Coordinate coordinate{0.0, 0.0};
        QString why;
        // Only an entry with a "product_metadata" key gets parsed bounds and its centre as
        // coordinate. Without the key, the shifted-world fallback and (0,0) are used.
        if (entry.contains(QStringLiteral("product_metadata"))) {
            const QJsonValue metadata = entry.value(QStringLiteral("product_metadata"));
            // For a non-object metadata value, toObject() gives an empty object, so the bounds are
            // missing as well. The combined test then skips the entry.
            const QJsonValue text = metadata.toObject().value(QStringLiteral("bounds"));
            const std::optional<MapRect> parsed = text.isString() ? boundsForText(text.toString()) : std::nullopt;
            if (!metadata.isObject() || !parsed) {
                platform::log(QStringLiteral("Chart catalogue: skipped an entry whose metadata does not fit"));
                ++skipped;
                continue;
            }
            bounds = *parsed;
            coordinate = platform::coordinateForMapPoint(bounds.center());
        }
        auto chart = kvChartObject::create(entry, bounds, coordinate, &why);
        if (!chart) {
            platform::log(QStringLiteral("Chart catalogue: skipped an entry with %@"), why);
            ++skipped;
            continue;
        }
        // A chart without a usable URL is still kept, so it can be listed and switched on. Its
        // overlay lists no tiles.
        if (chart->url().isEmpty())
            platform::log(QStringLiteral("Chart catalogue: %@ has no http or https address; it shows no tiles"),
                          chart->name());
        fresh.push_back(std::move(chart));
    }
    // An empty array is not malformed: it goes on, replaces the catalogue with nothing and starts
    // the empty-reply throttle. The saved entries are still kept, because of the check before the
    // write below.
    if (fresh.empty() && !entries.isEmpty()) {
        platform::log(QStringLiteral("Chart catalogue: none of its %@ entries fits; the catalogue held is kept"),
                      int(entries.size()));
        return false;
    }

    // The saved choice: every chart named there is switched on with its saved order (the first
    // entry of a name counts); entries naming no chart of the reply are dropped, unless the
    // reply holds no chart at all.
    const std::vector<SavedEntry> saved = savedEntries();
    QVariantList pruned;
    for (const SavedEntry &s : saved) {
        if (namesInReply.contains(s.name))
            pruned.append(s.stored);
    }
    for (const auto &chart : fresh) {
        chart->setActive(false);
        // find_if takes the first saved entry with a name. With [{A,3},{A,1}], chart A gets order
        // 3.
        const auto match = std::find_if(saved.begin(), saved.end(), [&](const SavedEntry &s) { return s.name == chart->name(); });
        if (match != saved.end()) {
            chart->setActive(true);
            chart->setOrder(match->order);
        }
    }
    if (!fresh.empty())
        platform::UserDefaults::standard().setObject(pruned, kActiveChartsKey);
    // Charts that are switched on sort by saved order, and charts left off keep the order they
    // were made with, so they follow. For saved [{A,1},{B,0}] and a catalogue C, A, B, the result
    // is B, A, C. A name decides ties.
    std::stable_sort(fresh.begin(), fresh.end(), [](const auto &a, const auto &b) {
        if (a->order() != b->order())
            return a->order() < b->order();
        return a->name() < b->name();
    });
    if (skipped > 0)
        platform::log(QStringLiteral("Chart catalogue: %@ of %@ entries skipped"), skipped, int(entries.size()));
    // A reply with charts clears the throttle time, and an empty one stamps it with the current
    // time.
    m_emptyReplyAt = fresh.empty() ? m_now() : -1.0;
    setCharts(std::move(fresh));
    return true;
}

void kvChartManager::setCharts(Charts charts)
{
    m_charts = std::move(charts);
    emit chartsReplaced();
}

bool kvChartManager::moveChart(int from, int to)
{
    if (from < 0 || from >= int(m_charts.size()) || to < 0)
        return false;
    auto chart = m_charts[std::size_t(from)];
    m_charts.erase(m_charts.begin() + from);
    // `to` is clamped after the erase. In a list of 3, moving from 0 to 5 puts the chart at index
    // 2, the end.
    m_charts.insert(m_charts.begin() + std::min<std::size_t>(std::size_t(to), m_charts.size()), std::move(chart));
    return true;
}

kvChartManager::Charts kvChartManager::activeCharts() const
{
    Charts out;
    for (const auto &chart : m_charts)
        if (chart->active())
            out.push_back(chart);
    return out;
}

void kvChartManager::saveActiveCharts(const Charts &list)
{
    QVariantList entries;
    // The numbers are consecutive over the charts switched on, in list order. For [A on, B off, C
    // on], A gets 0 and C gets 1.
    int n = 0;
    for (const auto &chart : list) {
        // Null entries are skipped, so they neither take a number nor cause a crash.
        if (!chart)
            continue;
        if (chart->active()) {
            entries.append(QVariantMap{{QStringLiteral("name"), chart->name()}, {QStringLiteral("order"), n}});
            ++n;
        } else {
            chart->setOrder(kvChartObject::kInactiveOrder);
        }
    }
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setObject(entries, kActiveChartsKey);
    defaults.synchronize();
}
