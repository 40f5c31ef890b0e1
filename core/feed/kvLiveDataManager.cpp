/*
 * Drives the live feed from timers to a merged aircraft store. Timer ticks and callers send POST
 * requests on an operation queue that runs one request at a time, and each new request cancels the
 * pending ones. Raw replies arrive on the main thread and are parsed on a parse queue, using the
 * previous reply as a text reference, then handed back to the main thread. There the reply becomes
 * mainDictionary and is merged into kvPlaneStore as chunked tasks on a serial queue, followed by a
 * removal pass. A completion task on the global queue then posts notifications and resolves
 * pending push and launch follow-ups. Readers query the store synchronously on that same serial
 * queue.
 */
#include "core/feed/kvLiveDataManager.h"

#include "core/feed/kvFeedParser.h"
#include "core/feed/kvFeedRequest.h"
#include "core/feed/kvPlaneStore.h"
#include "core/filter/kvPlaneFilter.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlUtil.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>

using platform::DispatchQueue;
using platform::DispatchQueuePtr;

namespace {

const QString kSerialQueueLabel = QStringLiteral("com.quillmere.serialqueue");
const QString kParseQueueLabel = QStringLiteral("com.quillmere.feedparse");

// Aircraft merged by one task of the serial queue: small enough that a reader waits at most a
// few tens of microseconds, large enough that queueing a whole-world reply costs the main
// thread little.
constexpr size_t kMergeRowsPerTask = 128;

// This is the default for operationFactory; setOperationFactory can replace it and restores it
// when given a null factory.
platform::OperationPtr defaultOperation(const platform::HttpRequest &request,
                                        platform::HttpCompletion completion)
{
    // The body is read as raw bytes: it is parsed off the main thread by kvFeedParser.
    return platform::HttpOperation::create(request, platform::HttpReplyKind::Data, std::move(completion));
}

// What failed, after the failure's own text: "(live feed bounds request, POST http://host/APPAPI/
// planeUpdateFAA.php)". Every feed request is a POST; the query (bounds, settings) stays out.
QString failedRequestText(kvLiveDataManager::RequestKind kind, const QUrl &url)
{
    // Any kind other than WholeWorld and BoundsPoll is named fast-start.
    const char *name = kind == kvLiveDataManager::RequestKind::WholeWorld ? "whole-world"
        : kind == kvLiveDataManager::RequestKind::BoundsPoll              ? "bounds"
                                                                           : "fast-start";
    return QStringLiteral("live feed %1 request, POST %2").arg(QLatin1String(name), platform::addressForLog(url));
}

double nowSeconds()
{
    // Wall-clock seconds with a millisecond fraction, e.g. 2500 ms gives 2.5. This value becomes
    // the next whole-world request's time stamp.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Derives from enable_shared_from_this so that timers and HTTP completions can hold weak pointers,
// while parse and merge tasks hold strong ones that keep the object alive until they finish.
struct kvLiveDataManager::Impl : std::enable_shared_from_this<Impl> {
    // --- queues ---
    mutable std::once_flag serialOnce;
    // Each queue is created once, on first use, through its once_flag. The fields are mutable so
    // that const readers can trigger the creation.
    mutable DispatchQueuePtr serialQueueStorage;
    mutable std::once_flag parseOnce;
    mutable DispatchQueuePtr parseQueueStorage;
    // Runs at most one request at a time (see the constructor), and every sendRequest cancels
    // whatever is still in it.
    std::shared_ptr<platform::OperationQueue> sharedQueue;
    // Makes the operation for a request; a factory that returns null leaves the request unsent.
    OperationFactory operationFactory = defaultOperation;

    // --- follow-ups, bounds and the last reply: any thread, under `lock` ---
    mutable std::mutex lock;
    // The hex code of the latest push notification; a later push overwrites it, so only the latest
    // one is checked.
    QString adshexAPNS;
    bool processAPNS = false;
    bool processLaunch = false;
    QString flightnoAPNS;
    // The time of the last merge, sent as ts in the next whole-world request.
    std::optional<double> timeStamp;
    // Only finite bounds are ever stored, so the last good bounds survive a bad update.
    std::optional<platform::GeoBounds> mainBoundsArray;
    // The reply being merged or last merged. It is swapped under `lock` and read by the merge as
    // an immutable snapshot.
    FeedReplyPtr mainDictionary;

    // These flags are read without the mutex; each is a single independent bool.
    std::atomic<bool> alreadyLoading{false};
    std::atomic<bool> firstLoadComplete{false};
    std::atomic<bool> hasGotGlobalData{false};

    // --- the store: serial queue only ---
    mutable kvPlaneStore store; // readers refresh its filter records

    // --- parse queue only: the last reply read, whose texts the next one shares ---
    FeedReplyPtr parseReference;

    // --- main thread ---
    platform::TimerPtr pollTimer;
    // Bounds polling, restarted by each timer tick that reaches a whole-world request.
    platform::TimerPtr deltaTimer;

    Impl()
    {
        sharedQueue = platform::OperationQueue::create(QStringLiteral("com.quillmere.livedata"));
        // A limit of one means a newer request never runs alongside an older one.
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
        // Resetting the pointer after invalidating lets a later check see that there is no timer.
        if (timer) {
            timer->invalidate();
            timer.reset();
        }
    }

    platform::TimerPtr scheduleDeltaTimer()
    {
        std::weak_ptr<Impl> w = weak();
        // A repeating timer. The weak capture keeps it from holding Impl alive, and a tick after
        // Impl is gone does nothing.
        return platform::Timer::scheduledTimer(kDeltaInterval, true, [w] {
            if (auto self = w.lock())
                self->updateWithCurrentBounds();
        });
    }

    void startTimer()
    {
        // Both timers are cleared first, so calling startTimer twice never leaves two pairs
        // running.
        invalidate(pollTimer);
        invalidate(deltaTimer);
        // One whole-world request is sent at once, without waiting for the first poll tick.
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
        // The delta timer stops here and is rescheduled only after a whole-world request is sent,
        // so bounds polling restarts its interval from that request. On the fast-start path or
        // with AutoRefresh off, it stays stopped until a later tick gets through.
        invalidate(deltaTimer);
        const std::optional<platform::GeoBounds> bounds = storedBounds();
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
        const std::optional<platform::GeoBounds> bounds = storedBounds();
        if (!bounds)
            return;
        // Until a whole-world reply has been merged, a bounds poll is upgraded to a whole-world
        // request.
        if (!hasGotGlobalData.load()) {
            updateWholeWorld();
            return;
        }
        sendRequest(RequestKind::BoundsPoll, kvFeedRequest::boundsPath(*bounds));
    }

    void fastStart(const std::optional<platform::GeoBounds> &bounds)
    {
        if (firstLoadComplete.load())
            return;
        // Clearing the flag makes the next delta tick ask for the whole world rather than the
        // bounds.
        hasGotGlobalData = false;
        setMainBoundsArray(bounds);
        // With no bounds or non-finite bounds, the first load counts as complete without any
        // request, so later poll ticks stop trying a fast start.
        if (!bounds) {
            firstLoadComplete = true;
            platform::log(QStringLiteral("No array"));
            return;
        }
        if (!bounds->isFinite()) {
            // An edge that is not a finite number: nothing to ask for.
            firstLoadComplete = true;
            platform::log(QStringLiteral("Out of bounds"));
            return;
        }
        sendRequest(RequestKind::FastStart, kvFeedRequest::boundsPath(*bounds));
    }

    void updateWholeWorld()
    {
        sendRequest(RequestKind::WholeWorld, kvFeedRequest::wholeWorldPath(storedTimeStamp()));
    }

    // --- requests ---------------------------------------------------------------------------

    void sendRequest(RequestKind kind, const QString &path)
    {
        // Cancelling before adding lets the newest request take the queue's single slot.
        if (sharedQueue->operationCount() > 0)
            sharedQueue->cancelAllOperations();

        platform::HttpClient client(platform::Service::AppApi);
        // Only the whole-world request gets the longer timeout; the others keep the client's
        // default.
        if (kind == RequestKind::WholeWorld)
            client.setTimeout(std::chrono::milliseconds(kWholeWorldTimeoutMs));
        platform::HttpRequest request = client.post(path);
        // Caps the size of the body the operation will accept for any feed request.
        request.maxBodySize = kMaxReplySize;

        std::weak_ptr<Impl> w = weak();
        platform::OperationPtr operation =
            operationFactory(request, [w, kind](const platform::HttpResult &result) {
                if (auto self = w.lock())
                    self->handleReply(kind, result);
            });
        // A null operation from a custom factory means nothing is sent and no reply follows.
        if (operation)
            sharedQueue->addOperation(operation);
    }

    // Main thread: the raw reply of one request. The body is read on the parse queue (in the
    // order the replies arrived) and the rows come back to the main thread for the merge.
    void handleReply(RequestKind kind, const platform::HttpResult &result)
    {
        // A failed request is only logged; mainDictionary, the flags and the store stay as they
        // were.
        if (!result.success) {
            platform::logWarning(QStringLiteral("Failed: %@ (%@)"), result.errorTextForLog(),
                                 failedRequestText(kind, result.url));
            return;
        }
        // A strong reference here keeps Impl alive through both the parse task and the main-thread
        // hop.
        std::shared_ptr<Impl> self = shared_from_this();
        const QByteArray body = result.body;
        const QUrl url = result.url;
        parseQueue()->async([self, body, kind, url] {
            // parseReference is touched only on the parse queue, so it needs no lock.
            kvFeedParser::Result parsed = kvFeedParser::parse(body, self->parseReference.get());
            // Only a reply that produced planes becomes the reference. A failed or plane-less
            // reply leaves the older reference in place for the next parse.
            if (parsed.planes) {
                self->parseReference = parsed.planes;
                if (parsed.planes->skippedRows > 0)
                    platform::log(QStringLiteral("Skipped %@ feed rows without 13 values of the right kinds "
                                                 "or have an impossible position"),
                                  parsed.planes->skippedRows);
            }
            // The result moves into the main-thread task, which does the merge bookkeeping there.
            DispatchQueue::main()->async([self, parsed = std::move(parsed), kind, url] {
                self->takeParsedReply(kind, url, parsed);
            });
        });
    }

    void takeParsedReply(RequestKind kind, const QUrl &url, const kvFeedParser::Result &parsed)
    {
        // A body that is not JSON leaves mainDictionary untouched. A parsed body without "planes"
        // still replaces it with null, which parseLiveData then treats as an empty reply.
        if (!parsed.parsed) {
            platform::logWarning(QStringLiteral("Failed: %@ (%@)"), parsed.errorText, failedRequestText(kind, url));
            return;
        }
        setMainDictionary(parsed.planes);
        // A bounds poll keeps aircraft missing from the reply, because the reply covers only the
        // visible area. Only a whole-world reply marks the global data as loaded. A fast start
        // does neither.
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
            // The snapshot is taken under the lock, so a concurrent setMainDictionary cannot swap
            // the reply during the merge.
            reply = mainDictionary; // the merge reads rows only from this immutable reply
        }
        if (!reply || reply->isEmpty()) {
            platform::log(QStringLiteral("We had an empty response, probably from a fast start operation"));
            // An empty reply still completes the first load, which stops further fast-start
            // attempts.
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
        kvPlaneStore *store = &this->store;
        const FeedReply *rows = reply.get();
        // `reply` and this object outlive these tasks: the removal pass below holds both and
        // runs after them on the same serial queue.
        group.async(queue, [store, rows] { store->beginMerge(*rows); });
        const size_t count = reply->rows.size();
        for (size_t first = 0; first < count; first += kMergeRowsPerTask) {
            const size_t end = std::min(count, first + kMergeRowsPerTask);
            group.async(queue, [store, rows, first, end] { store->mergeRows(*rows, first, end); });
        }
        std::shared_ptr<Impl> self = shared_from_this();
        // This task holds self and the reply by shared pointer, which keeps the raw pointers
        // captured by the earlier tasks valid.
        group.async(queue, [self, reply, keepMissing] { self->store.removalPass(*reply, keepMissing); });
        // Runs once every task in the group has finished, on the global queue rather than the main
        // thread.
        group.notify(DispatchQueue::global(), [self, reply]() mutable {
            self->completeMerge();
            reply.reset(); // the reply copy is immutable and may go on any thread
        });

        // These flags are set when the tasks are queued, not when they finish, so readers may
        // still see the previous merge's store.
        alreadyLoading = false;
        firstLoadComplete = true;
        if (isGlobal)
            hasGotGlobalData = true;
    }

    // Global queue: after the reply's merge and removal pass.
    void completeMerge()
    {
        // Listeners are told about the new data before the follow-ups are resolved against it.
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
        // doesPlaneExist runs a synchronous task on the serial queue; this runs on the global
        // queue, after every merge task of this reply.
        if (apns)
            center.post(doesPlaneExist(hex) ? kAPNSProcessedNotification : kAPNSNotPresentNotification);
        if (launch)
            center.post(flightNoExists(flight) ? kLaunchProcessedNotification : kAPNSNotPresentNotification);
    }

    // --- readers ----------------------------------------------------------------------------

    // Runs `read` on the store in a synchronous task on the serial queue and returns its answer.
    template <typename Read>
    auto onStore(Read &&read) const
    {
        // decay_t lets a reader that returns a reference still yield a value. The answer is
        // default-constructed and then assigned inside the task.
        std::decay_t<std::invoke_result_t<Read &, kvPlaneStore &>> answer{};
        // sync blocks the caller until the task has run on the serial queue, after any merge tasks
        // already queued ahead of it.
        serialQueue()->sync([&] { answer = read(store); });
        return answer;
    }

    bool doesPlaneExist(const QString &adsHex) const
    {
        return onStore([&](const kvPlaneStore &s) { return s.doesPlaneExist(adsHex); });
    }

    bool flightNoExists(const QString &flightNo) const
    {
        return onStore([&](const kvPlaneStore &s) { return s.flightNoExists(flightNo); });
    }

    // --- fields -------------------------------------------------------------------------------

    std::optional<platform::GeoBounds> storedBounds() const
    {
        std::lock_guard guard(lock);
        return mainBoundsArray;
    }

    std::optional<double> storedTimeStamp() const
    {
        std::lock_guard guard(lock);
        return timeStamp;
    }

    void setMainBoundsArray(const std::optional<platform::GeoBounds> &bounds)
    {
        // Missing or non-finite bounds are ignored and leave the last stored bounds in place.
        if (!bounds || !bounds->isFinite())
            return;
        std::lock_guard guard(lock);
        mainBoundsArray = bounds;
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

// Impl is created through make_shared, so shared_from_this and weak_from_this work from the start.
kvLiveDataManager::kvLiveDataManager() : d(std::make_shared<Impl>()) {}

kvLiveDataManager::~kvLiveDataManager()
{
    // Stops both timers and cancels the queued requests.
    d->stopTimer();
    d->sharedQueue->cancelAllOperations();
}

void kvLiveDataManager::startTimer() { d->startTimer(); }
void kvLiveDataManager::stopTimer() { d->stopTimer(); }
void kvLiveDataManager::updateLiveDataFromServer() { d->updateWholeWorld(); }
void kvLiveDataManager::updateLiveDataFromServerWithTimer() { d->updateWithTimer(); }
void kvLiveDataManager::updateLiveDataFromServerWithCurrentBounds() { d->updateWithCurrentBounds(); }

void kvLiveDataManager::updateLiveDataFromServerWithBounds(const std::optional<platform::GeoBounds> &bounds)
{
    // Acts as a fast start, so once the first load is complete it does nothing.
    d->fastStart(bounds);
}

QString kvLiveDataManager::wholeWorldPath() const { return kvFeedRequest::wholeWorldPath(d->storedTimeStamp()); }

QString kvLiveDataManager::boundsPath(const platform::GeoBounds &bounds) const
{
    return kvFeedRequest::boundsPath(bounds);
}

void kvLiveDataManager::parseLiveData(bool keepMissing, bool isGlobal) { d->parseLiveData(keepMissing, isGlobal); }

void kvLiveDataManager::processAPNSWithAdsHex(const QString &adsHex)
{
    // The flag and the hex code are set together under the lock, so completeMerge reads them as a
    // pair.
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

// The readers: each runs the store's reader in a synchronous task on the serial queue.

QList<kvLiveDataManager::PlanePtr> kvLiveDataManager::getPlaneArray() const
{
    // The filter is taken on the caller's thread before the task is queued on the serial queue.
    const kvPlaneFilter filter = kvPlaneFilter::current();
    return d->onStore([&](kvPlaneStore &store) { return store.getPlaneArray(filter); });
}

kvLiveDataManager::PlanePtr kvLiveDataManager::getPlaneObject(const QString &adsHex) const
{
    return d->onStore([&](const kvPlaneStore &store) { return store.getPlaneObject(adsHex); });
}

kvLiveDataManager::PlanePtr kvLiveDataManager::getAlertObject() const
{
    // Reads the push hex code under the lock, then looks it up in the store in a separate step.
    return getPlaneObject(adshexAPNS());
}

kvLiveDataManager::PlanePtr kvLiveDataManager::getFlightnoObject() const
{
    const QString flightNo = flightnoAPNS();
    return d->onStore([&](const kvPlaneStore &store) { return store.getFlightnoObject(flightNo); });
}

bool kvLiveDataManager::flightNoExists(const QString &flightNo) const { return d->flightNoExists(flightNo); }
bool kvLiveDataManager::doesPlaneExist(const QString &adsHex) const { return d->doesPlaneExist(adsHex); }

QList<kvLiveDataManager::PlanePtr> kvLiveDataManager::getRemoveArray() const
{
    return d->onStore([](const kvPlaneStore &store) { return store.getRemoveArray(); });
}

// Reports the same flag as hasGotGlobalData: a whole-world reply has been merged.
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

std::optional<platform::GeoBounds> kvLiveDataManager::mainBoundsArray() const
{
    return d->storedBounds();
}

void kvLiveDataManager::setMainBoundsArray(const std::optional<platform::GeoBounds> &bounds)
{
    d->setMainBoundsArray(bounds);
}

FeedReplyPtr kvLiveDataManager::mainDictionary() const
{
    std::lock_guard guard(d->lock);
    return d->mainDictionary;
}

void kvLiveDataManager::setMainDictionary(FeedReplyPtr planes) { d->setMainDictionary(std::move(planes)); }
// The timers are set on the main thread, so these getters belong there too.
platform::TimerPtr kvLiveDataManager::pollTimer() const { return d->pollTimer; }
platform::TimerPtr kvLiveDataManager::deltaTimer() const { return d->deltaTimer; }

qsizetype kvLiveDataManager::planeCount() const
{
    return d->onStore([](const kvPlaneStore &store) { return store.count(); });
}

void kvLiveDataManager::setOperationFactory(OperationFactory factory)
{
    // A null factory restores defaultOperation rather than leaving requests without a way to be
    // made.
    d->operationFactory = factory ? std::move(factory) : OperationFactory(defaultOperation);
}

void kvLiveDataManager::sendRequest(RequestKind kind, const QString &path) { d->sendRequest(kind, path); }

void kvLiveDataManager::handleReply(RequestKind kind, const platform::HttpResult &result)
{
    d->handleReply(kind, result);
}
