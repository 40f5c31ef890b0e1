/*
 * Serves chart tile images from a memory cache, then a disk folder, then the network, and calls
 * askers back on the main queue when an image arrives. A request goes from imageAtURL to lookUp,
 * which queues a disk read for a small pool of background readers. A miss that is still in the
 * current generation goes to enqueue, where it waits on the stack until a timer tick's step starts
 * one HTTP download. The completion decodes off the main thread, fills memory, writes the file
 * through the serial disk queue and then releases the askers. All scheduling state in Impl sits
 * under one mutex, and callBack is always called after that lock is released; cancelAll bumps the
 * generation so that work begun earlier calls nobody.
 */
#include "core/charts/kvImageCache.h"

#include "core/charts/ChartTileOverlay.h"

#include "platform/foundation/CacheFolder.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/graphics/ImageMemoryCache.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

using platform::DispatchQueue;

namespace {

// One asker: the object is held with the request until the callback block has run, and an empty
// callback is skipped by callBack.
struct Waiter {
    std::shared_ptr<void> object;
    kvImageCache::Callback callback;
};
using Waiters = std::vector<Waiter>;

// A URL waiting on the download stack, with every asker that joined it.
struct QueuedRequest {
    QString url;
    Waiters waiters;
};

// A pending disk read; the generation recorded when it was queued decides whether a miss may still
// go on to a download.
struct Lookup {
    QString url;
    quint64 generation = 0;
};

// Threads that read tiles from disk at once.
constexpr int kDiskReaders = 4;

// A started download; finishDownload compares its generation so that a completion from before
// cancelAll cannot take the askers of a newer download of the same URL.
struct Download {
    std::shared_ptr<platform::HttpOperation> operation;
    Waiters waiters;
    quint64 generation = 0;
};

// Tells the askers on the main thread.
void callBack(Waiters waiters, const QImage &image)
{
    // Most enqueue calls pass no dropped askers, and this return keeps them from posting an empty
    // block to the main queue.
    if (waiters.empty())
        return;
    // The list is moved into the block and the image is captured by value, so both live until the
    // main queue runs it.
    DispatchQueue::main()->async([waiters = std::move(waiters), image] {
        for (const Waiter &w : waiters) {
            if (w.callback)
                w.callback(image);
        }
    });
}

// Both sides must be at most kTileSize: a square of exactly that size fits, and one pixel more on
// either side does not.
bool fitsATile(QSize size)
{
    return size.width() <= ChartTileOverlay::kTileSize && size.height() <= ChartTileOverlay::kTileSize;
}

// The tile's image, or a null image when the bytes are not an image or the image is larger than
// a tile (its size is read from the header first, so such an image is never decoded: a few of
// them would fill the memory cache and be read again and again).
QImage decode(const QByteArray &bytes, const QString &url)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // QImageReader::size() reads only the header; when the format gives no size, the image is
    // decoded and then checked by its real size.
    const QSize announced = reader.size();
    QImage image;
    if (!announced.isValid() || fitsATile(announced))
        image = reader.read();
    // An image is oversized when the header says so or, if the header gave no size, when the
    // decoded image is.
    const bool tooLarge = (announced.isValid() && !fitsATile(announced)) || (!image.isNull() && !fitsATile(image.size()));
    if (tooLarge) {
        const QSize size = image.isNull() ? announced : image.size();
        platform::log(QStringLiteral("Chart tile %@ skipped: %@ x %@ pixels, larger than a tile of %@"), url,
                      size.width(), size.height(), ChartTileOverlay::kTileSize);
        return {};
    }
    if (image.isNull())
        return {};
    // Every image returned is premultiplied ARGB32; one already in that format is returned without
    // a conversion.
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Held by shared_ptr so that queued blocks, timer ticks and HTTP completions can keep a weak_ptr
// and do nothing once the cache is destroyed.
struct kvImageCache::Impl : std::enable_shared_from_this<Impl> {
    // Filled from reader threads and from the decode block, and read by imageAtURL on any thread.
    platform::ImageMemoryCache memory{kMemoryLimitBytes};
    std::unique_ptr<platform::CacheFolder> folder;
    // A serial queue that runs file writes, clearing and the waitForDiskWork barrier in the order
    // they were queued.
    platform::DispatchQueuePtr diskQueue = DispatchQueue::create(QStringLiteral("com.quillmere.kvimagecache.disk"));
    std::shared_ptr<platform::OperationQueue> networkQueue =
        platform::OperationQueue::create(QStringLiteral("com.quillmere.kvimagecache.network"));
    // Set on the main queue by startTimer; invalidated in the destructor.
    platform::TimerPtr timer;

    // Guards every field below it, but not the caches, queues or timer above.
    mutable std::mutex mutex;
    // Newest at the back: step pops from the back, and enqueue evicts from the front when the
    // stack is full.
    std::vector<QueuedRequest> stack; // oldest first
    // Keyed by URL, so there is at most one download per URL.
    QHash<QString, Download> running;
    // Askers for each URL whose disk read is queued or in progress; a second asker joins the list
    // without queueing another read.
    QHash<QString, Waiters> diskLookups;
    std::deque<Lookup> toRead;
    // Readers that are currently looping in readLookups, never more than kDiskReaders.
    int diskReaders = 0;
    // Raised by each cancelAll; lookups and downloads record it when they start.
    quint64 generation = 0;
    bool paused = false;
    // Set once under the lock, so only the first request ever queued starts the timer.
    bool timerAsked = false;
    int started = 0;

    // Queues a download, joining a queued or running one of the same URL.
    void enqueue(const QString &url, Waiters waiters)
    {
        // Askers of an evicted request, called back with a null image only after the lock is
        // released.
        Waiters dropped;
        {
            std::lock_guard lock(mutex);
            // The URL is already downloading: the askers join it and nothing is queued.
            if (auto it = running.find(url); it != running.end()) {
                std::move(waiters.begin(), waiters.end(), std::back_inserter(it->waiters));
                return;
            }
            auto queued = std::find_if(stack.begin(), stack.end(), [&](const QueuedRequest &r) { return r.url == url; });
            if (queued != stack.end()) {
                // Moving the joined request to the back makes it the next one step starts; with
                // the stack A, B, C a new ask for A gives B, C, A.
                QueuedRequest joined = std::move(*queued);
                stack.erase(queued);
                std::move(waiters.begin(), waiters.end(), std::back_inserter(joined.waiters));
                stack.push_back(std::move(joined));
                return;
            }
            // With kMaxQueuedRequests (40) URLs waiting, a 41st evicts the oldest, and its askers
            // get a null image.
            if (int(stack.size()) >= kMaxQueuedRequests) {
                dropped = std::move(stack.front().waiters);
                stack.erase(stack.begin());
            }
            stack.push_back({url, std::move(waiters)});
            if (!timerAsked) {
                timerAsked = true;
                startTimer();
            }
        }
        callBack(std::move(dropped), QImage());
    }

    // The scheduler's repeating timer, started on the main queue with the first request (an
    // application that never shows a chart runs no timer for it).
    void startTimer()
    {
        // If the cache is destroyed before the main queue runs the block, no timer starts; the
        // timer repeats every kRequestInterval (0.1 s) and calls step on each tick.
        std::weak_ptr<Impl> weak = weak_from_this();
        DispatchQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->timer = platform::Timer::scheduledTimer(kRequestInterval, true, [weak] {
                if (auto impl = weak.lock())
                    impl->step();
            });
        });
    }

    QImage readFromDisk(const QString &url)
    {
        // A read that decodes to null, including an empty one, is not kept in memory.
        const QImage image = decode(folder->read(url), url);
        if (!image.isNull())
            memory.insert(url, image);
        return image;
    }

    // Looks the tile up on disk off the calling thread. Lookups wait in a list that a few
    // readers work through, so a frame that asks for many tiles wakes only a few threads.
    void lookUp(const QString &url, Waiter waiter)
    {
        // The decision is made under the lock: a reader starts only while fewer than kDiskReaders
        // are looping. Ten lookups in one frame start four readers, which drain the other six from
        // toRead.
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            if (auto it = diskLookups.find(url); it != diskLookups.end()) {
                it->push_back(std::move(waiter));
                return;
            }
            diskLookups.insert(url, Waiters{std::move(waiter)});
            // The generation recorded here lets readLookups skip the download after a cancelAll.
            toRead.push_back({url, generation});
            wake = diskReaders < kDiskReaders;
            // The count goes up before the thread starts, so concurrent calls cannot start a fifth
            // reader.
            diskReaders += wake ? 1 : 0;
        }
        if (!wake)
            return;
        std::weak_ptr<Impl> weak = weak_from_this();
        DispatchQueue::global(DispatchQueue::Priority::Background)->async([weak] {
            if (auto self = weak.lock())
                self->readLookups();
        });
    }

    void readLookups()
    {
        // The count drops under the same lock that finds toRead empty, so an entry that lookUp
        // queued without waking a reader is always taken by a reader still looping.
        for (;;) {
            Lookup next;
            {
                std::lock_guard lock(mutex);
                if (toRead.empty()) {
                    --diskReaders;
                    return;
                }
                next = std::move(toRead.front());
                toRead.pop_front();
            }
            // Reading and decoding happen outside the lock.
            const QImage image = readFromDisk(next.url);
            Waiters waiters;
            bool current = false;
            {
                std::lock_guard lock(mutex);
                // The askers are taken after the read, so those that joined while it ran are
                // answered too.
                waiters = diskLookups.take(next.url);
                current = generation == next.generation;
            }
            // A hit calls back. A miss in the current generation is queued for download. A miss
            // after cancelAll drops its askers without a callback.
            if (!image.isNull())
                callBack(std::move(waiters), image);
            else if (current)
                enqueue(next.url, std::move(waiters));
        }
    }

    // Called on each timer tick or by processNetworkRequestStack; starts at most one download.
    void step()
    {
        std::shared_ptr<platform::HttpOperation> operation;
        {
            std::lock_guard lock(mutex);
            // While paused, the stack is kept as it is.
            if (paused)
                return;
            // Requests for a URL that is being downloaded join the download; the first other
            // one starts.
            while (!stack.empty() && !operation) {
                QueuedRequest request = std::move(stack.back());
                stack.pop_back();
                // A popped URL that is already in running hands its askers to that download, and
                // the loop tries the next one.
                if (auto it = running.find(request.url); it != running.end()) {
                    std::move(request.waiters.begin(), request.waiters.end(), std::back_inserter(it->waiters));
                    continue;
                }
                platform::HttpRequest http;
                http.url = QUrl(request.url);
                http.timeout = std::chrono::seconds(30);
                // The completion carries this generation to finishDownload.
                const quint64 mine = generation;
                std::weak_ptr<Impl> weak = weak_from_this();
                operation = platform::HttpOperation::create(
                    http, platform::HttpReplyKind::Data,
                    [weak, url = request.url, mine](const platform::HttpResult &result) {
                        if (auto self = weak.lock())
                            self->downloaded(url, mine, result);
                    });
                // The entry is inserted under the lock before the operation is queued, so its
                // completion always finds it unless cancelAll removed it.
                running.insert(request.url, Download{operation, std::move(request.waiters), mine});
                ++started;
            }
        }
        // The operation is added outside the lock.
        if (operation)
            networkQueue->addOperation(operation);
    }

    // Takes the download's askers when it is still the one of that generation.
    std::optional<Waiters> finishDownload(const QString &url, quint64 generationOfDownload)
    {
        std::lock_guard lock(mutex);
        auto it = running.find(url);
        // Example: a download started in generation 3 is cancelled and the URL is downloaded again
        // in generation 4; the old completion finds generation 4 here and gets nothing.
        if (it == running.end() || it->generation != generationOfDownload)
            return std::nullopt;
        Waiters waiters = std::move(it->waiters);
        running.erase(it);
        return waiters;
    }

    void downloaded(const QString &url, quint64 mine, const platform::HttpResult &result)
    {
        // A failed download is removed from running; a 404 calls nobody, and any other failure
        // calls the askers with a null image.
        if (!result.success) {
            std::optional<Waiters> waiters = finishDownload(url, mine);
            // A missing tile (404) is not reported; its askers ask again when they draw it.
            if (waiters && result.statusCode != 404)
                callBack(std::move(*waiters), QImage());
            return;
        }
        // Decoded and stored off the main thread; the download stays "running" until then, so
        // later askers join it.
        std::weak_ptr<Impl> weak = weak_from_this();
        // The body bytes are copied into the block, which outlives the HttpResult.
        DispatchQueue::global()->async([weak, url, mine, bytes = result.body] {
            const auto self = weak.lock();
            if (!self)
                return;
            const QImage image = decode(bytes, url);
            if (!image.isNull()) {
                // The image is kept and its bytes are stored even when a cancelAll came meanwhile;
                // only the callback depends on the generation.
                self->memory.insert(url, image);
                self->store(bytes, url);
            }
            // The entry stays in running until here, so askers that arrive during the decode join
            // it instead of starting a second download.
            std::optional<Waiters> waiters = self->finishDownload(url, mine);
            if (waiters && !image.isNull())
                callBack(std::move(*waiters), image);
        });
    }

    // Writes the downloaded bytes as received, not a re-encoded image.
    void store(const QByteArray &data, const QString &url)
    {
        std::weak_ptr<Impl> weak = weak_from_this();
        diskQueue->async([weak, data, url] {
            if (auto self = weak.lock())
                self->folder->write(url, data);
        });
    }

    // Askers of queued and running requests are dropped without a callback; disk reads already
    // queued still finish, but a miss no longer leads to a download.
    void cancelAll()
    {
        std::vector<std::shared_ptr<platform::HttpOperation>> operations;
        {
            std::lock_guard lock(mutex);
            ++generation;
            stack.clear();
            for (const Download &download : std::as_const(running))
                operations.push_back(download.operation);
            running.clear();
        }
        // Operations are cancelled outside the lock.
        for (const auto &operation : operations)
            operation->cancel();
    }
};

kvImageCache &kvImageCache::sharedInstance()
{
    // Never deleted, so the shared cache's timer and queues last until the process ends.
    static kvImageCache *instance = new kvImageCache;
    return *instance;
}

kvImageCache::kvImageCache(const QString &folder) : d(std::make_shared<Impl>())
{
    const QString path = folder.isEmpty() ? QDir(platform::cacheDirectory()).filePath(kFolderName) : folder;
    d->folder = std::make_unique<platform::CacheFolder>(path, kFilePrefix, kDiskLimitBytes);
}

kvImageCache::~kvImageCache()
{
    // The timer is stopped first so that no tick starts a download during the cancel.
    if (d->timer)
        d->timer->invalidate();
    d->cancelAll();
}

QImage kvImageCache::imageAtURL(const QString &url, std::shared_ptr<void> object, Callback callback)
{
    // A memory hit returns at once and never calls the callback.
    if (QImage image = d->memory.object(url); !image.isNull())
        return image;
    // A URL that isAllowedWebUrl rejects gets a null image and no callback.
    if (!platform::isAllowedWebUrl(QUrl(url)))
        return {};
    d->lookUp(url, Waiter{std::move(object), std::move(callback)});
    return {};
}

QImage kvImageCache::imageFromCacheWithURL(const QString &url) const
{
    return d->memory.object(url);
}

void kvImageCache::fetchImageRemotelyWithURL(const QString &url, std::shared_ptr<void> object, Callback callback)
{
    if (!platform::isAllowedWebUrl(QUrl(url)))
        return;
    d->enqueue(url, Waiters{Waiter{std::move(object), std::move(callback)}});
}

void kvImageCache::processNetworkRequestStack()
{
    d->step();
}

QImage kvImageCache::fetchImageFromDiskWithURL(const QString &url)
{
    // Blocks the caller on the file read and the decode.
    return d->readFromDisk(url);
}

void kvImageCache::storeFileWithData(const QByteArray &data, const QString &url)
{
    d->store(data, url);
}

QString kvImageCache::cacheDirectory() const
{
    return d->folder->path();
}

QString kvImageCache::keyForURL(const QString &url) const
{
    return d->folder->fileNameForKey(url);
}

QString kvImageCache::cachePathForURL(const QString &url) const
{
    return d->folder->filePathForKey(url);
}

void kvImageCache::pauseRequests()
{
    std::lock_guard lock(d->mutex);
    // Downloads that are already running go on; only step stops starting new ones.
    d->paused = true;
}

void kvImageCache::resumeRequests()
{
    std::lock_guard lock(d->mutex);
    d->paused = false;
}

bool kvImageCache::isPaused() const
{
    std::lock_guard lock(d->mutex);
    return d->paused;
}

void kvImageCache::cancelAllRequests()
{
    d->cancelAll();
}

void kvImageCache::emptyCache(std::function<void(int)> done)
{
    std::weak_ptr<Impl> weak = d;
    // Runs on the serial disk queue, after any writes queued before it.
    d->diskQueue->async([weak, done = std::move(done)] {
        const auto self = weak.lock();
        // If the cache is gone, done still runs, with zero removed.
        const int removed = self ? self->folder->clear() : 0;
        if (done)
            DispatchQueue::main()->async([done, removed] { done(removed); });
    });
}

QStringList kvImageCache::networkRequestStack() const
{
    std::lock_guard lock(d->mutex);
    QStringList out;
    for (const QueuedRequest &r : d->stack)
        out.append(r.url);
    return out;
}

int kvImageCache::runningCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->running.size());
}

platform::TimerPtr kvImageCache::networkRequestTimer() const
{
    // Read without the lock; the timer is only set on the main queue.
    return d->timer;
}

std::shared_ptr<platform::OperationQueue> kvImageCache::networkQueue() const
{
    return d->networkQueue;
}

quint64 kvImageCache::requestGeneration() const
{
    std::lock_guard lock(d->mutex);
    return d->generation;
}

int kvImageCache::downloadsStarted() const
{
    std::lock_guard lock(d->mutex);
    return d->started;
}

platform::ImageMemoryCache &kvImageCache::memoryCache() const
{
    return d->memory;
}

platform::CacheFolder &kvImageCache::folder() const
{
    return *d->folder;
}

void kvImageCache::waitForDiskWork() const
{
    // The empty block runs only after every block queued earlier on the serial queue.
    d->diskQueue->sync([] {});
}
