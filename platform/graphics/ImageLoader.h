#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

class HttpOperation;

// Loads images from http and https addresses for image views: the bytes through the HTTP
// client, decoded on the thread pool (QImageReader with an allocation limit, so a hostile image
// cannot exhaust memory), kept in a memory cache keyed by the address up to a byte limit
// (least recently used first out). A load is cancelled with its ticket, or by destroying the
// context object; either way its callback never runs.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const QImage &image)>; // null image on failure
    using Ticket = quint64;

    static ImageLoader &shared();

    explicit ImageLoader(qint64 cacheBytes = 32 * 1024 * 1024, QObject *parent = nullptr);
    ~ImageLoader() override;

    // Starts (or joins) the load of the address; the callback runs on the main thread, at once
    // from the cache. Addresses other than http and https fail at once. 0 when answered at once.
    Ticket load(const QUrl &url, QObject *context, Callback callback);
    void cancel(Ticket ticket);

    // The largest decoded image, in megabytes of memory.
    static constexpr int kAllocationLimitMb = 64;

    QImage cachedImage(const QUrl &url) const;
    qint64 cachedBytes() const { return m_cachedBytes; }
    void clearCache();

private:
    struct Waiter
    {
        Ticket ticket = 0;
        QPointer<QObject> context;
        Callback callback;
    };
    struct Pending
    {
        std::shared_ptr<HttpOperation> operation;
        QList<Waiter> waiters;
    };

    void finish(const QUrl &url, const QImage &image);
    void store(const QUrl &url, const QImage &image);

    QHash<QUrl, Pending> m_pending;
    QHash<QUrl, QImage> m_cache;
    QList<QUrl> m_recent; // least recently used first
    qint64 m_cacheLimit;
    qint64 m_cachedBytes = 0;
    Ticket m_nextTicket = 1;
};

} // namespace platform
