#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

class HttpOperation;
struct HttpResult;

// Loads images from http and https addresses for image views: the bytes through the HTTP
// client, decoded on the thread pool at the size they are shown (a scaled read with
// QImageReader, under an allocation limit, so neither a hostile nor a merely huge image can
// exhaust memory), kept in a memory cache keyed by the address and that size. The decoded
// images, the encoded bytes kept to decode an address again at another size, and the images
// that views report holding all count against one byte limit; the cache lets its least
// recently used entries go to keep within it. An address is downloaded once at a time: loads
// of it at any size while its download is out wait for the same bytes, and each size is decoded
// on its own. A load is cancelled with its ticket, or by destroying the context object; either
// way its callback never runs. The download goes on while another load still waits for it; the
// last load to leave stops it at the next turn of the event loop unless the address is asked for
// again before. An address whose answer was refused as too large (a body over the download limit,
// or an image that would take more than the allocation limit to decode) is not fetched again while
// the cache lives: later loads of it fail at once. Other failures are asked for again by the next
// load (the service may have recovered).
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const QImage &image)>; // null image on failure
    using Ticket = quint64;
    // How an image is fitted into the size asked for: wholly inside it, or covering it.
    enum class Fit { Within, Cover };

    static ImageLoader &shared();

    explicit ImageLoader(qint64 limitBytes = 96 * 1024 * 1024, QObject *parent = nullptr);
    ~ImageLoader() override;

    // Starts (or joins) the load of the address; the callback runs on the main thread, at once
    // from the cache. Addresses other than http and https, and addresses refused as too large
    // before, fail at once. 0 when answered at once.
    // With a size (in pixels) the image is decoded scaled down to fit it as told (never scaled
    // up); without one, or where the size is larger, no side exceeds kLargestSide.
    Ticket load(const QUrl &url, QObject *context, Callback callback, QSize size = QSize(), Fit fit = Fit::Within);
    void cancel(Ticket ticket);

    // The largest decoded image, in megabytes of memory.
    static constexpr int kAllocationLimitMb = 32;
    // The longest side of any decoded image, in pixels.
    static constexpr int kLargestSide = 2048;

    // The size an image of the source size is decoded at for the size asked for.
    static QSize decodedSize(const QSize &source, const QSize &size, Fit fit);

    // The image decoded for the address (at the size asked for, or at any size when none).
    QImage cachedImage(const QUrl &url, QSize size = QSize(), Fit fit = Fit::Within) const;
    qint64 cachedBytes() const { return m_cachedBytes + m_encodedBytes; }
    // Empties the cache, including the addresses refused as too large.
    void clearCache();

    // A view tells the loader how many bytes of images it holds (0 when it lets them go); they
    // count against the limit with the cache. The holder's destruction ends its count.
    void setHeldBytes(const QObject *holder, qint64 bytes);
    qint64 heldBytes() const { return m_heldBytes; }
    qint64 limitBytes() const { return m_limit; }

private:
    struct Waiter
    {
        Ticket ticket = 0;
        QPointer<QObject> context;
        Callback callback;
    };
    // The loads of one address at one size (one decode).
    struct Pending
    {
        QUrl url;
        QSize size;
        Fit fit = Fit::Within;
        QList<Waiter> waiters;
    };
    // One address on its way, with the keys of the decodes that wait for its bytes.
    struct Download
    {
        std::shared_ptr<HttpOperation> operation;
        QList<QString> keys;
    };

    static QString keyOf(const QUrl &url, QSize size, Fit fit);
    void fetch(const QUrl &url, const QString &key);
    void downloaded(const QUrl &url, const HttpResult &result);
    void leaveDownload(const QUrl &url, const QString &key);
    void decodeLater(const QString &key, const QByteArray &bytes, bool keepBytes);
    void finish(const QString &key, const QImage &image);
    void store(const QString &key, const QImage &image);
    void storeBytes(const QUrl &url, const QByteArray &bytes);
    void trim();

    QHash<QString, Pending> m_pending;
    QHash<QUrl, Download> m_downloads;
    QHash<QString, QImage> m_cache;
    QList<QString> m_recent; // least recently used first
    QHash<QUrl, QByteArray> m_encoded;
    QList<QUrl> m_recentEncoded; // least recently used first
    QSet<QUrl> m_refused; // refused as too large
    QHash<const QObject *, qint64> m_held;
    QSet<const QObject *> m_watched;
    qint64 m_limit;
    qint64 m_cachedBytes = 0;
    qint64 m_encodedBytes = 0;
    qint64 m_heldBytes = 0;
    Ticket m_nextTicket = 1;
};

} // namespace platform
