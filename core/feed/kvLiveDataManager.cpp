#include "core/feed/kvLiveDataManager.h"

#include "core/feed/kvFeedParser.h"
#include "core/filter/kvPlaneFilter.h"
#include "core/model/KVSantaPlane.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/foundation/Value.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <typeinfo>

using platform::DispatchQueue;
using platform::DispatchQueuePtr;

namespace {

const QString kSerialQueueLabel = QStringLiteral("com.quillmere.serialqueue");
const QString kParseQueueLabel = QStringLiteral("com.quillmere.feedparse");

// Aircraft merged by one task of the serial queue: small enough that a reader waits at most a
// few tens of microseconds, large enough that queueing a whole-world reply costs the main
// thread little.
constexpr size_t kMergeRowsPerTask = 128;

platform::OperationPtr defaultOperation(const platform::HttpRequest &request,
                                        platform::HttpCompletion completion)
{
    // The body is read as raw bytes: it is parsed off the main thread by kvFeedParser.
    return platform::HttpOperation::create(request, platform::HttpReplyKind::Data, std::move(completion));
}

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

struct kvLiveDataManager::Impl : std::enable_shared_from_this<Impl> {
    // --- queues ---
    mutable std::once_flag serialOnce;
    mutable DispatchQueuePtr serialQueueStorage;
    mutable std::once_flag parseOnce;
    mutable DispatchQueuePtr parseQueueStorage;
    std::shared_ptr<platform::OperationQueue> sharedQueue;
    OperationFactory operationFactory = defaultOperation;

    // --- follow-ups, bounds and the last reply: any thread, under `lock` ---
    mutable std::mutex lock;
    QString adshexAPNS;
    bool processAPNS = false;
    bool processLaunch = false;
    QString flightnoAPNS;
    std::optional<double> timeStamp;
    std::optional<BoundsArray> mainBoundsArray;
    FeedReplyPtr mainDictionary;

    std::atomic<bool> alreadyLoading{false};
    std::atomic<bool> firstLoadComplete{false};
    std::atomic<bool> hasGotGlobalData{false};

    // --- the store: serial queue only ---
    // Hex code -> slot; `planes` and `filterKeys` are parallel, dense arrays (a removal moves
    // the last slot into the freed one), so that a filtered scan reads the compact keys one
    // after the other and touches an aircraft only when it passes.
    QHash<QString, qsizetype> slotByHex;
    std::vector<PlanePtr> planes;
    std::vector<kvPlaneFilter::Key> filterKeys;
    std::vector<QString> hexOfSlot;
    // The reply being merged: slot -> its row there (-1: not in it) and row -> slot. After the
    // merge `slotOfRow` is kept for the next reply, whose rows name their row in this one
    // (FeedReply::previousIndex), so that the merge finds most aircraft without a lookup.
    std::vector<qint32> rowOfSlot;
    std::vector<qint32> slotOfRow;
    std::vector<qint32> mergingSlotOfRow;
    quint64 lastMergedSerial = 0;
    bool mergingLinked = false;
    // QUILPlane::outsideRowWrites() when the keys were last known to match the aircraft.
    quint64 keysInStepWith = 0;
    QList<PlanePtr> removeArray;
    // New aircraft of the reply being merged, finished together on the main queue.
    std::optional<QUILPlane::CreationBatch> creations;

    // --- parse queue only: the last reply read, whose texts the next one shares ---
    FeedReplyPtr parseReference;

    // --- main thread ---
    platform::TimerPtr pollTimer;
    platform::TimerPtr deltaTimer;

    Impl()
    {
        sharedQueue = platform::OperationQueue::create(QStringLiteral("com.quillmere.livedata"));
        sharedQueue->setMaxConcurrentOperationCount(1);
    }

    const DispatchQueuePtr &serialQueue() const
    {
        std::call_once(serialOnce, [this] { serialQueueStorage = DispatchQueue::create(kSerialQueueLabel); });
        return serialQueueStorage;
    }

    const DispatchQueuePtr &parseQueue() const
    {
        std::call_once(parseOnce, [this] { parseQueueStorage = DispatchQueue::create(kParseQueueLabel); });
        return parseQueueStorage;
    }

    std::weak_ptr<Impl> weak() { return weak_from_this(); }

    // --- timers ---------------------------------------------------------------------------

    static void invalidate(platform::TimerPtr &timer)
    {
        if (timer) {
            timer->invalidate();
            timer.reset();
        }
    }

    platform::TimerPtr scheduleDeltaTimer()
    {
        std::weak_ptr<Impl> w = weak();
        return platform::Timer::scheduledTimer(kDeltaInterval, true, [w] {
            if (auto self = w.lock())
                self->updateWithCurrentBounds();
        });
    }

    void startTimer()
    {
        invalidate(pollTimer);
        invalidate(deltaTimer);
        updateWholeWorld();
        std::weak_ptr<Impl> w = weak();
        pollTimer = platform::Timer::scheduledTimer(kPollInterval, true, [w] {
            if (auto self = w.lock())
                self->updateWithTimer();
        });
        deltaTimer = scheduleDeltaTimer();
    }

    void stopTimer()
    {
        invalidate(pollTimer);
        invalidate(deltaTimer);
    }

    void updateWithTimer()
    {
        invalidate(deltaTimer);
        const std::optional<BoundsArray> bounds = storedBounds();
        if (!firstLoadComplete.load() && bounds) {
            platform::log(QStringLiteral("Not got it, starting fast start"));
            fastStart(bounds);
            return;
        }
        if (kvSettingsManager::sharedInstance().AutoRefresh() == 0)
            return;
        updateWholeWorld();
        deltaTimer = scheduleDeltaTimer();
    }

    void updateWithCurrentBounds()
    {
        const std::optional<BoundsArray> bounds = storedBounds();
        if (!bounds)
            return;
        if (!hasGotGlobalData.load()) {
            updateWholeWorld();
            return;
        }
        sendRequest(RequestKind::BoundsPoll, boundsPath(*bounds));
    }

    void fastStart(const std::optional<BoundsArray> &bounds)
    {
        if (firstLoadComplete.load())
            return;
        hasGotGlobalData = false;
        setMainBoundsArray(bounds);
        if (!bounds) {
            firstLoadComplete = true;
            platform::log(QStringLiteral("No array"));
            return;
        }
        if (!isUsableBounds(*bounds)) {
            // Three items or fewer (or an item that is not a finite number): nothing to ask for.
            firstLoadComplete = true;
            platform::log(QStringLiteral("Out of bounds"));
            return;
        }
        sendRequest(RequestKind::FastStart, boundsPath(*bounds));
    }

    void updateWholeWorld() { sendRequest(RequestKind::WholeWorld, wholeWorldPath()); }

    // --- requests ---------------------------------------------------------------------------

    static QString routeType()
    {
        return kvSettingsManager::sharedInstance().ICAOType() == 1 ? QStringLiteral("IATA")
                                                                     : QStringLiteral("ICAO");
    }

    QString wholeWorldPath() const
    {
        const std::optional<double> ts = storedTimeStamp();
        return platform::format(QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=%@&FAA=%i&ts=%i"),
                                platform::percentEncodeQueryValue(routeType()),
                                kvSettingsManager::sharedInstance().FAAData(),
                                ts ? platform::intValue(*ts) : 0);
    }

    static QString boundsPath(const BoundsArray &bounds)
    {
        return platform::format(QStringLiteral("/APPAPI/planeUpdateFAA.php?routetype=%@&bounds=%@&FAA=%i"),
                                platform::percentEncodeQueryValue(routeType()), boundsText(bounds),
                                kvSettingsManager::sharedInstance().FAAData());
    }

    void sendRequest(RequestKind kind, const QString &path)
    {
        if (sharedQueue->operationCount() > 0)
            sharedQueue->cancelAllOperations();

        platform::HttpClient client(platform::Service::AppApi);
        if (kind == RequestKind::WholeWorld)
            client.setTimeout(std::chrono::milliseconds(kWholeWorldTimeoutMs));
        platform::HttpRequest request = client.post(path);
        request.maxBodySize = kMaxReplySize;

        std::weak_ptr<Impl> w = weak();
        platform::OperationPtr operation =
            operationFactory(request, [w, kind](const platform::HttpResult &result) {
                if (auto self = w.lock())
                    self->handleReply(kind, result);
            });
        if (operation)
            sharedQueue->addOperation(operation);
    }

    // Main thread: the raw reply of one request. The body is read on the parse queue (in the
    // order the replies arrived) and the rows come back to the main thread for the merge.
    void handleReply(RequestKind kind, const platform::HttpResult &result)
    {
        if (!result.success) {
            platform::log(QStringLiteral("Failed: %@"), result.errorText);
            return;
        }
        std::shared_ptr<Impl> self = shared_from_this();
        const QByteArray body = result.body;
        parseQueue()->async([self, body, kind] {
            kvFeedParser::Result parsed = kvFeedParser::parse(body, self->parseReference.get());
            if (parsed.planes) {
                self->parseReference = parsed.planes;
                if (parsed.planes->skippedRows > 0)
                    platform::log(QStringLiteral("Skipped %@ feed rows that are not 13 values of the right kinds "
                                                 "or have an impossible position"),
                                  parsed.planes->skippedRows);
            }
            DispatchQueue::main()->async([self, parsed = std::move(parsed), kind] {
                self->takeParsedReply(kind, parsed);
            });
        });
    }

    void takeParsedReply(RequestKind kind, const kvFeedParser::Result &parsed)
    {
        if (!parsed.parsed) {
            platform::log(QStringLiteral("Failed: %@"), parsed.errorText);
            return;
        }
        setMainDictionary(parsed.planes);
        switch (kind) {
        case RequestKind::WholeWorld:
            parseLiveData(false, true);
            break;
        case RequestKind::BoundsPoll:
            parseLiveData(true, false);
            break;
        case RequestKind::FastStart:
            parseLiveData(false, false);
            break;
        }
    }

    // --- merge ------------------------------------------------------------------------------

    void parseLiveData(bool keepMissing, bool isGlobal)
    {
        FeedReplyPtr reply;
        {
            std::lock_guard guard(lock);
            reply = mainDictionary; // the merge reads rows only from this immutable reply
        }
        if (!reply || reply->isEmpty()) {
            platform::log(QStringLiteral("We had an empty response, probably from a fast start operation"));
            firstLoadComplete = true;
            return;
        }
        {
            std::lock_guard guard(lock);
            timeStamp = nowSeconds();
        }
        alreadyLoading = true;

        const DispatchQueuePtr &queue = serialQueue();
        platform::DispatchGroup group;
        Impl *store = this;
        const FeedReply *rows = reply.get();
        // `reply` and this object outlive these tasks: the removal pass below holds both and
        // runs after them on the same serial queue.
        group.async(queue, [store, rows] { store->beginMerge(*rows); });
        const size_t count = reply->rows.size();
        for (size_t first = 0; first < count; first += kMergeRowsPerTask) {
            const size_t end = std::min(count, first + kMergeRowsPerTask);
            group.async(queue, [store, rows, first, end] {
                for (size_t i = first; i < end; ++i)
                    store->mergeRow(*rows, i);
            });
        }
        std::shared_ptr<Impl> self = shared_from_this();
        group.async(queue, [self, reply, keepMissing] { self->removalPass(*reply, keepMissing); });
        group.notify(DispatchQueue::global(), [self, reply]() mutable {
            self->completeMerge();
            reply.reset(); // the reply copy is immutable and may go on any thread
        });

        alreadyLoading = false;
        firstLoadComplete = true;
        if (isGlobal)
            hasGotGlobalData = true;
    }

    // Serial queue: the first task of a reply's merge. The settings the new aircraft's titles
    // depend on are read here.
    void beginMerge(const FeedReply &reply)
    {
        creations.emplace();
        rowOfSlot.assign(planes.size(), -1);
        mergingSlotOfRow.assign(reply.rows.size(), -1);
        mergingLinked = reply.previousSerial != 0 && reply.previousSerial == lastMergedSerial
            && reply.previousIndex.size() == reply.rows.size();
    }

    static bool sameHex(const QString &a, const QString &b)
    {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }

    // Serial queue: the slot of the row's aircraft, or -1.
    qsizetype findSlot(const FeedReply &reply, size_t index) const
    {
        const QString &hex = reply.rows[index].adsHex;
        if (mergingLinked) {
            const qint32 previous = reply.previousIndex[index];
            if (previous >= 0 && size_t(previous) < slotOfRow.size()) {
                const qint32 slot = slotOfRow[size_t(previous)];
                if (slot >= 0 && size_t(slot) < planes.size() && sameHex(hexOfSlot[size_t(slot)], hex))
                    return slot;
            }
        }
        const auto it = slotByHex.constFind(hex);
        return it == slotByHex.cend() ? -1 : *it;
    }

    // Serial queue: one aircraft of a reply. A new aircraft is stored by this same task, so a
    // later task for the same hex code (of this reply or the next) finds it. Its main-queue
    // creation step (positions, titles) is prepared here and queued with the reply's other new
    // aircraft, in one task, before the reply's notifications are posted.
    void mergeRow(const FeedReply &reply, size_t index)
    {
        const FeedRow &row = reply.rows[index];
        const qsizetype found = findSlot(reply, index);
        if (found >= 0) {
            const size_t slot = size_t(found);
            kvPlaneFilter::Key &key = filterKeys[slot];
            if (planes[slot]->mergeRow(row))
                key.setTexts(row);
            key.setNumbers(row);
            rowOfSlot[slot] = qint32(index);
            mergingSlotOfRow[index] = qint32(slot);
            return;
        }
        if (!creations)
            creations.emplace();
        PlanePtr plane;
        if (row.dataType == 99)
            plane = KVSantaPlane::create(row, *creations);
        else
            plane = QUILPlane::create(row, *creations);
        const qint32 slot = qint32(planes.size());
        slotByHex.insert(row.adsHex, slot);
        planes.push_back(std::move(plane));
        filterKeys.emplace_back(row);
        hexOfSlot.push_back(row.adsHex);
        rowOfSlot.push_back(qint32(index));
        mergingSlotOfRow[index] = slot;
    }

    // Serial queue: queues the creation step of the aircraft made since the last call.
    void finishCreations()
    {
        if (creations) {
            QUILPlane::finishCreations(std::move(*creations));
            creations.reset();
        }
    }

    // Serial queue: takes the aircraft out of slot `slot`, moving the last one into it.
    void removeSlot(size_t slot)
    {
        const size_t last = planes.size() - 1;
        slotByHex.remove(hexOfSlot[slot]);
        if (slot != last) {
            planes[slot] = std::move(planes[last]);
            filterKeys[slot] = filterKeys[last];
            hexOfSlot[slot] = std::move(hexOfSlot[last]);
            rowOfSlot[slot] = rowOfSlot[last];
            if (rowOfSlot[slot] >= 0)
                mergingSlotOfRow[size_t(rowOfSlot[slot])] = qint32(slot);
            slotByHex.insert(hexOfSlot[slot], qsizetype(slot));
        }
        planes.pop_back();
        filterKeys.pop_back();
        hexOfSlot.pop_back();
        rowOfSlot.pop_back();
    }

    // Serial queue, right after the reply's merge tasks: queues the new aircraft's creation
    // step, then removes (unless keep missing) every stored aircraft the reply does not list.
    void removalPass(const FeedReply &reply, bool keepMissing)
    {
        finishCreations();
        removeArray.clear();
        if (!keepMissing) {
            for (size_t slot = 0; slot < planes.size(); ++slot) {
                if (rowOfSlot[slot] < 0)
                    removeArray.append(planes[slot]);
            }
            for (const PlanePtr &plane : std::as_const(removeArray)) {
                try {
                    const auto it = slotByHex.constFind(plane->adsHex());
                    if (it != slotByHex.cend())
                        removeSlot(size_t(*it));
                } catch (const std::exception &error) {
                    platform::log(QStringLiteral("catching %@ reason %@"),
                                  QString::fromLatin1(typeid(error).name()), QString::fromUtf8(error.what()));
                }
            }
        }
        slotOfRow.swap(mergingSlotOfRow);
        mergingSlotOfRow.clear();
        lastMergedSerial = reply.serial;
    }

    // Serial queue: brings the filter keys up to date after feed values were written outside
    // the merge (which keeps them up to date itself).
    void refreshFilterKeys()
    {
        const quint64 writes = QUILPlane::outsideRowWrites();
        if (writes == keysInStepWith)
            return;
        for (size_t i = 0; i < planes.size(); ++i)
            filterKeys[i] = kvPlaneFilter::Key(planes[i]->row());
        keysInStepWith = writes;
    }

    // The aircraft that pass `filter`: the scan runs on the serial queue over the compact keys,
    // so only the aircraft that pass are copied out.
    QList<PlanePtr> filteredPlanes(const kvPlaneFilter &filter)
    {
        QList<PlanePtr> passed;
        serialQueue()->sync([&] {
            refreshFilterKeys();
            const size_t n = planes.size();
            for (size_t i = 0; i < n; ++i) {
                if (filter.matches(filterKeys[i], *planes[i]))
                    passed.append(planes[i]);
            }
        });
        return passed;
    }

    // Global queue: after the reply's merge and removal pass.
    void completeMerge()
    {
        auto &center = platform::NotificationCenter::defaultCenter();
        center.post(kJsonUpdatedNotification);
        center.post(kDataUpdateNotification);

        // Read and clear the follow-ups in one step, so that a push or a launch flight that
        // arrives meanwhile is kept for the next reply instead of being cleared unseen.
        bool apns = false;
        bool launch = false;
        QString hex;
        QString flight;
        {
            std::lock_guard guard(lock);
            apns = std::exchange(processAPNS, false);
            hex = adshexAPNS;
            launch = std::exchange(processLaunch, false);
            flight = flightnoAPNS;
        }
        if (apns)
            center.post(doesPlaneExist(hex) ? kAPNSProcessedNotification : kAPNSNotPresentNotification);
        if (launch)
            center.post(flightNoExists(flight) ? kLaunchProcessedNotification : kAPNSNotPresentNotification);
    }

    // --- readers ----------------------------------------------------------------------------

    QList<PlanePtr> allPlanes() const
    {
        QList<PlanePtr> all;
        serialQueue()->sync([&] { all = QList<PlanePtr>(planes.cbegin(), planes.cend()); });
        return all;
    }

    PlanePtr plane(const QString &adsHex) const
    {
        PlanePtr found;
        serialQueue()->sync([&] {
            const auto it = slotByHex.constFind(adsHex);
            if (it != slotByHex.cend())
                found = planes[size_t(*it)];
        });
        return found;
    }

    bool doesPlaneExist(const QString &adsHex) const
    {
        bool found = false;
        serialQueue()->sync([&] { found = slotByHex.contains(adsHex); });
        return found;
    }

    PlanePtr firstWithFlightNo(const QString &flightNo) const
    {
        for (const PlanePtr &p : allPlanes()) {
            if (p->planeFlightNo() == flightNo)
                return p;
        }
        return nullptr;
    }

    bool flightNoExists(const QString &flightNo) const { return firstWithFlightNo(flightNo) != nullptr; }

    // --- fields -------------------------------------------------------------------------------

    std::optional<BoundsArray> storedBounds() const
    {
        std::lock_guard guard(lock);
        return mainBoundsArray;
    }

    std::optional<double> storedTimeStamp() const
    {
        std::lock_guard guard(lock);
        return timeStamp;
    }

    void setMainBoundsArray(const std::optional<BoundsArray> &bounds)
    {
        if (!bounds || !isUsableBounds(*bounds))
            return;
        std::lock_guard guard(lock);
        mainBoundsArray = bounds->mid(0, 4);
    }

    void setMainDictionary(FeedReplyPtr planes)
    {
        FeedReplyPtr old;
        {
            std::lock_guard guard(lock);
            old = std::exchange(mainDictionary, std::move(planes));
        }
        // Freeing a whole-world reply's rows takes a while: do it off the caller's thread.
        if (old && old.use_count() == 1)
            DispatchQueue::global()->async([old = std::move(old)]() mutable { old.reset(); });
    }
};

// --- kvLiveDataManager ---------------------------------------------------------------------------

kvLiveDataManager &kvLiveDataManager::sharedInstance()
{
    // Lives until the process ends; never destroyed, so no timer or queued task outlives it.
    static kvLiveDataManager *instance = new kvLiveDataManager();
    return *instance;
}

kvLiveDataManager::kvLiveDataManager() : d(std::make_shared<Impl>()) {}

kvLiveDataManager::~kvLiveDataManager()
{
    d->stopTimer();
    d->sharedQueue->cancelAllOperations();
}

void kvLiveDataManager::startTimer() { d->startTimer(); }
void kvLiveDataManager::stopTimer() { d->stopTimer(); }
void kvLiveDataManager::updateLiveDataFromServer() { d->updateWholeWorld(); }
void kvLiveDataManager::updateLiveDataFromServerWithTimer() { d->updateWithTimer(); }
void kvLiveDataManager::updateLiveDataFromServerWithCurrentBounds() { d->updateWithCurrentBounds(); }

void kvLiveDataManager::updateLiveDataFromServerWithBounds(const std::optional<BoundsArray> &bounds)
{
    d->fastStart(bounds);
}

QString kvLiveDataManager::wholeWorldPath() const { return d->wholeWorldPath(); }
QString kvLiveDataManager::boundsPath(const BoundsArray &bounds) const { return Impl::boundsPath(bounds); }

QString kvLiveDataManager::boundsText(const BoundsArray &bounds)
{
    QStringList items;
    for (qsizetype i = 0; i < 4 && i < bounds.size(); ++i)
        items.append(platform::percentEncodeQueryValue(platform::numberText(bounds[i])));
    return items.join(QLatin1Char(','));
}

bool kvLiveDataManager::isUsableBounds(const BoundsArray &bounds)
{
    if (bounds.size() < 4)
        return false;
    for (qsizetype i = 0; i < 4; ++i) {
        if (!std::isfinite(bounds[i]))
            return false;
    }
    return true;
}

void kvLiveDataManager::parseLiveData(bool keepMissing, bool isGlobal) { d->parseLiveData(keepMissing, isGlobal); }

void kvLiveDataManager::processAPNSWithAdsHex(const QString &adsHex)
{
    std::lock_guard guard(d->lock);
    d->processAPNS = true;
    d->adshexAPNS = adsHex;
}

void kvLiveDataManager::processLaunchWithFlightNo(const QString &flightNo)
{
    std::lock_guard guard(d->lock);
    d->processLaunch = true;
    d->flightnoAPNS = flightNo;
}

QList<kvLiveDataManager::PlanePtr> kvLiveDataManager::getPlaneArray() const
{
    const kvPlaneFilter filter = kvPlaneFilter::current();
    if (!filter.hasClauses())
        return d->allPlanes();
    return d->filteredPlanes(filter);
}

kvLiveDataManager::PlanePtr kvLiveDataManager::getPlaneObject(const QString &adsHex) const
{
    return d->plane(adsHex);
}

kvLiveDataManager::PlanePtr kvLiveDataManager::getAlertObject() const
{
    return d->plane(adshexAPNS());
}

kvLiveDataManager::PlanePtr kvLiveDataManager::getFlightnoObject() const
{
    return d->firstWithFlightNo(flightnoAPNS());
}

bool kvLiveDataManager::flightNoExists(const QString &flightNo) const { return d->flightNoExists(flightNo); }
bool kvLiveDataManager::doesPlaneExist(const QString &adsHex) const { return d->doesPlaneExist(adsHex); }

QList<kvLiveDataManager::PlanePtr> kvLiveDataManager::getRemoveArray() const
{
    QList<PlanePtr> removed;
    d->serialQueue()->sync([&] { removed = d->removeArray; });
    return removed;
}

bool kvLiveDataManager::hasLoadedData() const { return d->hasGotGlobalData.load(); }

platform::DispatchQueuePtr kvLiveDataManager::serialQueue() const { return d->serialQueue(); }

QString kvLiveDataManager::adshexAPNS() const
{
    std::lock_guard guard(d->lock);
    return d->adshexAPNS;
}

bool kvLiveDataManager::processAPNS() const
{
    std::lock_guard guard(d->lock);
    return d->processAPNS;
}

bool kvLiveDataManager::processLaunch() const
{
    std::lock_guard guard(d->lock);
    return d->processLaunch;
}

QString kvLiveDataManager::flightnoAPNS() const
{
    std::lock_guard guard(d->lock);
    return d->flightnoAPNS;
}

bool kvLiveDataManager::alreadyLoading() const { return d->alreadyLoading.load(); }
std::shared_ptr<platform::OperationQueue> kvLiveDataManager::sharedQueue() const { return d->sharedQueue; }
bool kvLiveDataManager::firstLoadComplete() const { return d->firstLoadComplete.load(); }
bool kvLiveDataManager::hasGotGlobalData() const { return d->hasGotGlobalData.load(); }
std::optional<double> kvLiveDataManager::timeStamp() const { return d->storedTimeStamp(); }

void kvLiveDataManager::setTimeStamp(std::optional<double> timeStamp)
{
    std::lock_guard guard(d->lock);
    d->timeStamp = timeStamp;
}

std::optional<kvLiveDataManager::BoundsArray> kvLiveDataManager::mainBoundsArray() const
{
    return d->storedBounds();
}

void kvLiveDataManager::setMainBoundsArray(const std::optional<BoundsArray> &bounds)
{
    d->setMainBoundsArray(bounds);
}

FeedReplyPtr kvLiveDataManager::mainDictionary() const
{
    std::lock_guard guard(d->lock);
    return d->mainDictionary;
}

void kvLiveDataManager::setMainDictionary(FeedReplyPtr planes) { d->setMainDictionary(std::move(planes)); }
platform::TimerPtr kvLiveDataManager::pollTimer() const { return d->pollTimer; }
platform::TimerPtr kvLiveDataManager::deltaTimer() const { return d->deltaTimer; }

qsizetype kvLiveDataManager::planeCount() const
{
    qsizetype count = 0;
    d->serialQueue()->sync([&] { count = qsizetype(d->planes.size()); });
    return count;
}

void kvLiveDataManager::setOperationFactory(OperationFactory factory)
{
    d->operationFactory = factory ? std::move(factory) : OperationFactory(defaultOperation);
}

void kvLiveDataManager::sendRequest(RequestKind kind, const QString &path) { d->sendRequest(kind, path); }

void kvLiveDataManager::handleReply(RequestKind kind, const platform::HttpResult &result)
{
    d->handleReply(kind, result);
}
