#pragma once

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Timer.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {
class CacheFolder;
class ImageMemoryCache;
class OperationQueue;
} // namespace platform

// The memory and disk cache of the aviation-chart tile images, with its own request scheduler.
// The chart tile overlay view asks for a tile by URL: a tile in memory is answered at once; any
// other is looked up on disk off the main thread and, when it is not there either, queued for
// download. Whenever an image arrives in memory (from disk or the network) the asker's callback
// runs on the main thread, so it can redraw that tile. Drawing therefore never reads a file or
// decodes an image.
//
// Downloads: queued newest last; every kRequestInterval seconds the scheduler starts the newest
// one (at most one per tick). A request for a URL that is queued joins that request (which moves
// to the newest place); one for a URL being downloaded joins the download; either way every
// asker is called back. When more than kMaxQueuedRequests URLs wait, the oldest is dropped and
// its askers are called with a null image. A reply of 404, or one that is not an image or is an
// image larger than a tile (ChartTileOverlay::kTileSize pixels a side), calls nobody (the tile
// stays undrawn until it is asked for again; an oversized image is neither kept nor stored); any
// other failure calls the askers with a null image. A file on disk that is not a tile's image is
// treated as missing. The map pauses the scheduler while it moves and drops everything queued
// and running when it refreshes its chart overlays (no callback then).
//
// Storage: images in memory within kMemoryLimitBytes (least recently used go first); files in
// the folder "KVCache" of the cache directory, named "kvImageCache-" and the SHA-1 of the URL,
// written atomically, the folder kept within kDiskLimitBytes. emptyCache() deletes only those
// files; images still in memory keep drawing.
//
// Threads: imageAtURL() and imageFromCacheWithURL() from any thread; the scheduler, the
// completions and the callbacks on the main thread; disk reads and decoding on the global queue,
// writes and clearing on a serial queue of the cache.
class kvImageCache
{
public:
    // What the asker is told: the image, or a null image when the request was given up.
    using Callback = std::function<void(const QImage &image)>;

    static constexpr double kRequestInterval = 0.1;
    static constexpr int kMaxQueuedRequests = 40;
    static constexpr qint64 kMemoryLimitBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kDiskLimitBytes = 256LL * 1024 * 1024;
    static inline const QString kFolderName = QStringLiteral("KVCache");
    static inline const QString kFilePrefix = QStringLiteral("kvImageCache-");

    static kvImageCache &sharedInstance();

    // A cache on its own folder (tests and benchmarks); the folder defaults to "KVCache" in the
    // cache directory. The scheduler's timer starts on the main queue with the first download
    // queued and runs until the cache is destroyed.
    explicit kvImageCache(const QString &folder = QString());
    ~kvImageCache();
    kvImageCache(const kvImageCache &) = delete;
    kvImageCache &operator=(const kvImageCache &) = delete;

    // The image when it is in memory (the callback is not called). Otherwise a null image: the
    // tile is looked up on disk and then downloaded, and `callback` is called when it is there.
    // `object` is kept with the request until then. Only http and https URLs are fetched.
    QImage imageAtURL(const QString &url, std::shared_ptr<void> object, Callback callback);
    // The image when it is in memory, else null; never touches the disk.
    QImage imageFromCacheWithURL(const QString &url) const;
    // Queues a download (any thread).
    void fetchImageRemotelyWithURL(const QString &url, std::shared_ptr<void> object, Callback callback);
    // One scheduler step (main thread).
    void processNetworkRequestStack();
    // Reads and decodes the tile's file and keeps the image in memory; null when there is no
    // usable file. Blocking: never on the main thread.
    QImage fetchImageFromDiskWithURL(const QString &url);
    // Writes a tile's file on the cache's disk queue.
    void storeFileWithData(const QByteArray &data, const QString &url);

    QString cacheDirectory() const;
    QString keyForURL(const QString &url) const;
    QString cachePathForURL(const QString &url) const;

    void pauseRequests();
    void resumeRequests();
    bool isPaused() const;
    // Drops every queued request and cancels every download; nobody is called back.
    void cancelAllRequests();
    // Deletes the cache's files (on the disk queue); `done` runs on the main queue after.
    void emptyCache(std::function<void(int removed)> done = {});

    // The queued URLs, oldest first.
    QStringList networkRequestStack() const;
    int runningCount() const;
    // The scheduler's timer; null until the first download was queued.
    platform::TimerPtr networkRequestTimer() const;
    std::shared_ptr<platform::OperationQueue> networkQueue() const;
    // Counts cancelAllRequests() calls: an asker that remembers what it asked for forgets it
    // when this changes.
    quint64 requestGeneration() const;
    // Downloads started so far.
    int downloadsStarted() const;
    platform::ImageMemoryCache &memoryCache() const;
    platform::CacheFolder &folder() const;
    // Waits until the disk work queued so far has run (tests, benchmarks; not the main thread's
    // drawing path).
    void waitForDiskWork() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};
