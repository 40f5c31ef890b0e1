#include "platform/graphics/ImageLoader.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/HttpResult.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

// The box an image is fitted to: the size asked for, no side beyond the largest.
QSize boxFor(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        return QSize(ImageLoader::kLargestSide, ImageLoader::kLargestSide);
    return size.boundedTo(QSize(ImageLoader::kLargestSide, ImageLoader::kLargestSide));
}

struct Decoded
{
    QImage image;
    // No image, because it had to be decoded at more than the allocation limit.
    bool tooLarge = false;
};

// Runs on the thread pool: reads the image straight at its shown size where the format can
// (JPEG and PNG scale while they decode), else decodes it whole within the allocation limit
// and scales it down here.
Decoded decode(const QByteArray &bytes, QSize size, ImageLoader::Fit fit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(ImageLoader::kAllocationLimitMb);
    const QSize source = reader.size();
    QSize read = source;
    if (source.isValid()) {
        const QSize target = ImageLoader::decodedSize(source, size, fit);
        if (target != source) {
            reader.setScaledSize(target);
            if (reader.supportsOption(QImageIOHandler::ScaledSize))
                read = target;
        }
    }
    Decoded out;
    out.image = reader.read();
    if (out.image.isNull()) {
        // The reader refuses to allocate more than the limit (four bytes a pixel, at most).
        const qint64 limit = qint64(ImageLoader::kAllocationLimitMb) * 1024 * 1024;
        out.tooLarge = read.isValid() && qint64(read.width()) * read.height() * 4 > limit;
        return out;
    }
    const QSize target = ImageLoader::decodedSize(out.image.size(), size, fit);
    if (target != out.image.size())
        out.image = out.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

} // namespace

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader(qint64 limitBytes, QObject *parent) : QObject(parent), m_limit(limitBytes) {}

ImageLoader::~ImageLoader()
{
    for (auto &download : m_downloads)
        if (download.operation)
            download.operation->cancel();
}

QSize ImageLoader::decodedSize(const QSize &source, const QSize &size, Fit fit)
{
    if (source.isEmpty())
        return source;
    const QSize largest(kLargestSide, kLargestSide);
    const QSize box = boxFor(size);
    QSize target = source.scaled(box, fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // Covering a box may not make a side exceed the largest either.
    if (target.width() > kLargestSide || target.height() > kLargestSide)
        target = target.scaled(largest, Qt::KeepAspectRatio);
    // Never larger than the source.
    if (target.width() >= source.width() || target.height() >= source.height())
        return source;
    return target.expandedTo(QSize(1, 1));
}

QString ImageLoader::keyOf(const QUrl &url, QSize size, Fit fit)
{
    const QSize box = boxFor(size);
    return url.toString(QUrl::FullyEncoded) + QLatin1Char('\n') + QString::number(box.width()) + QLatin1Char('x')
           + QString::number(box.height()) + (fit == Fit::Cover ? QLatin1String("c") : QLatin1String("w"));
}

ImageLoader::Ticket ImageLoader::load(const QUrl &url, QObject *context, Callback callback, QSize size, Fit fit)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || m_refused.contains(url)) {
        callback(QImage());
        return 0;
    }
    const QString key = keyOf(url, size, fit);
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        m_recent.removeOne(key);
        m_recent.append(key);
        callback(*cached);
        return 0;
    }
    const Ticket ticket = m_nextTicket++;
    const bool started = m_pending.contains(key);
    Pending &pending = m_pending[key];
    pending.waiters.append(Waiter{ticket, context, std::move(callback)});
    if (started)
        return ticket;
    pending.url = url;
    pending.size = size;
    pending.fit = fit;
    if (const auto bytes = m_encoded.constFind(url); bytes != m_encoded.constEnd()) {
        // Fetched before: decoded again at this size without asking the network.
        m_recentEncoded.removeOne(url);
        m_recentEncoded.append(url);
        decodeLater(key, *bytes, false);
        return ticket;
    }
    fetch(url, key);
    return ticket;
}

void ImageLoader::fetch(const QUrl &url, const QString &key)
{
    if (const auto it = m_downloads.find(url); it != m_downloads.end()) {
        if (!it->keys.contains(key))
            it->keys.append(key);
        return;
    }
    m_downloads[url].keys.append(key);
    HttpClient client(url);
    QPointer<ImageLoader> self(this);
    auto operation = client.start(client.get(url.toString(QUrl::FullyEncoded)), HttpReplyKind::Data,
                                  [self, url](const HttpResult &result) {
                                      if (self)
                                          self->downloaded(url, result);
                                  });
    if (const auto it = m_downloads.find(url); it != m_downloads.end())
        it->operation = std::move(operation);
}

void ImageLoader::downloaded(const QUrl &url, const HttpResult &result)
{
    const auto it = m_downloads.find(url);
    if (it == m_downloads.end())
        return;
    const QList<QString> keys = it->keys;
    m_downloads.erase(it);
    if (result.error == HttpError::TooLarge)
        m_refused.insert(url);
    // Every size waiting for the address decodes its own copy of the bytes; a failed download
    // fails them all.
    for (const QString &key : keys) {
        if (result.success)
            decodeLater(key, result.body, true);
        else
            finish(key, QImage());
    }
}

// The decode under the key no longer waits for the address. The download goes on while another
// decode waits for it; the last one to leave stops it at the next turn of the event loop, unless
// a load of the address joins it first (a view that lets its load go and asks for the same
// address again, as a reused table cell does, keeps the download it started).
void ImageLoader::leaveDownload(const QUrl &url, const QString &key)
{
    const auto it = m_downloads.find(url);
    if (it == m_downloads.end())
        return;
    it->keys.removeOne(key);
    if (!it->keys.isEmpty())
        return;
    const std::weak_ptr<HttpOperation> left = it->operation;
    QTimer::singleShot(0, this, [this, url, left] {
        const auto it = m_downloads.find(url);
        if (it == m_downloads.end() || !it->keys.isEmpty() || it->operation != left.lock())
            return;
        const std::shared_ptr<HttpOperation> operation = it->operation;
        m_downloads.erase(it);
        if (operation)
            operation->cancel();
    });
}

void ImageLoader::decodeLater(const QString &key, const QByteArray &bytes, bool keepBytes)
{
    const auto it = m_pending.constFind(key);
    if (it == m_pending.constEnd())
        return;
    const QUrl url = it->url;
    const QSize size = it->size;
    const Fit fit = it->fit;
    QPointer<ImageLoader> self(this);
    QThreadPool::globalInstance()->start([self, key, url, bytes, size, fit, keepBytes] {
        const Decoded decoded = decode(bytes, size, fit);
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, url, bytes, decoded, keepBytes] {
                if (!self)
                    return;
                // Only bytes that made an image are kept: a bad answer is asked for again, unless
                // it is too large to decode.
                if (keepBytes && !decoded.image.isNull())
                    self->storeBytes(url, bytes);
                if (decoded.tooLarge)
                    self->m_refused.insert(url);
                self->finish(key, decoded.image);
            },
            Qt::QueuedConnection);
    });
}

void ImageLoader::cancel(Ticket ticket)
{
    if (ticket == 0)
        return;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        auto &waiters = it->waiters;
        for (int i = 0; i < waiters.size(); ++i) {
            if (waiters[i].ticket != ticket)
                continue;
            waiters.removeAt(i);
            if (waiters.isEmpty()) {
                const QUrl url = it->url;
                const QString key = it.key();
                m_pending.erase(it);
                leaveDownload(url, key);
            }
            return;
        }
    }
}

void ImageLoader::finish(const QString &key, const QImage &image)
{
    const auto it = m_pending.find(key);
    if (it == m_pending.end())
        return; // every waiter cancelled while the image was decoded
    const QList<Waiter> waiters = it->waiters;
    m_pending.erase(it);
    if (!image.isNull())
        store(key, image);
    for (const Waiter &w : waiters)
        if (w.context && w.callback)
            w.callback(image);
}

void ImageLoader::store(const QString &key, const QImage &image)
{
    const qint64 size = image.sizeInBytes();
    if (size > m_limit)
        return;
    if (const auto old = m_cache.constFind(key); old != m_cache.constEnd()) {
        m_cachedBytes -= old->sizeInBytes();
        m_recent.removeOne(key);
    }
    m_cache.insert(key, image);
    m_recent.append(key);
    m_cachedBytes += size;
    trim();
}

void ImageLoader::storeBytes(const QUrl &url, const QByteArray &bytes)
{
    // Only small encodings are worth keeping beside the images decoded from them.
    if (bytes.size() > m_limit / 16)
        return;
    if (const auto old = m_encoded.constFind(url); old != m_encoded.constEnd()) {
        m_encodedBytes -= old->size();
        m_recentEncoded.removeOne(url);
    }
    m_encoded.insert(url, bytes);
    m_recentEncoded.append(url);
    m_encodedBytes += bytes.size();
    trim();
}

void ImageLoader::trim()
{
    // Decoded images go first (they can be decoded again from the bytes), then the bytes.
    while (m_cachedBytes + m_encodedBytes + m_heldBytes > m_limit && !m_recent.isEmpty()) {
        const QString oldest = m_recent.takeFirst();
        m_cachedBytes -= m_cache.value(oldest).sizeInBytes();
        m_cache.remove(oldest);
    }
    while (m_cachedBytes + m_encodedBytes + m_heldBytes > m_limit && !m_recentEncoded.isEmpty()) {
        const QUrl oldest = m_recentEncoded.takeFirst();
        m_encodedBytes -= m_encoded.value(oldest).size();
        m_encoded.remove(oldest);
    }
}

void ImageLoader::setHeldBytes(const QObject *holder, qint64 bytes)
{
    if (!holder)
        return;
    const auto it = m_held.find(holder);
    if (it == m_held.end()) {
        if (bytes <= 0)
            return;
        m_held.insert(holder, bytes);
        m_heldBytes += bytes;
        if (!m_watched.contains(holder)) {
            m_watched.insert(holder);
            connect(holder, &QObject::destroyed, this, [this, holder] {
                m_watched.remove(holder);
                setHeldBytes(holder, 0);
            });
        }
    } else if (bytes <= 0) {
        m_heldBytes -= it.value();
        m_held.erase(it);
    } else {
        m_heldBytes += bytes - it.value();
        it.value() = bytes;
    }
    trim();
}

QImage ImageLoader::cachedImage(const QUrl &url, QSize size, Fit fit) const
{
    if (size.isValid())
        return m_cache.value(keyOf(url, size, fit));
    const QString prefix = url.toString(QUrl::FullyEncoded) + QLatin1Char('\n');
    for (auto it = m_cache.constBegin(); it != m_cache.constEnd(); ++it)
        if (it.key().startsWith(prefix))
            return it.value();
    return QImage();
}

void ImageLoader::clearCache()
{
    m_refused.clear();
    m_cache.clear();
    m_recent.clear();
    m_encoded.clear();
    m_recentEncoded.clear();
    m_cachedBytes = 0;
    m_encodedBytes = 0;
}

} // namespace platform
