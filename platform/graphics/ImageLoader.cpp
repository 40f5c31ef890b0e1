#include "platform/graphics/ImageLoader.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

namespace platform {

namespace {

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(ImageLoader::kAllocationLimitMb);
    return reader.read();
}

} // namespace

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader(qint64 cacheBytes, QObject *parent) : QObject(parent), m_cacheLimit(cacheBytes) {}

ImageLoader::~ImageLoader()
{
    for (auto &pending : m_pending)
        if (pending.operation)
            pending.operation->cancel();
}

ImageLoader::Ticket ImageLoader::load(const QUrl &url, QObject *context, Callback callback)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        callback(QImage());
        return 0;
    }
    if (const auto cached = m_cache.constFind(url); cached != m_cache.constEnd()) {
        m_recent.removeOne(url);
        m_recent.append(url);
        callback(*cached);
        return 0;
    }
    const Ticket ticket = m_nextTicket++;
    Pending &pending = m_pending[url];
    pending.waiters.append(Waiter{ticket, context, std::move(callback)});
    if (!pending.operation) {
        HttpClient client(url);
        QPointer<ImageLoader> self(this);
        pending.operation = client.start(client.get(url.toString(QUrl::FullyEncoded)), HttpReplyKind::Data,
                                         [self, url](const HttpResult &result) {
                                             if (!self)
                                                 return;
                                             if (!result.success) {
                                                 self->finish(url, QImage());
                                                 return;
                                             }
                                             const QByteArray bytes = result.body;
                                             QThreadPool::globalInstance()->start([self, url, bytes] {
                                                 QImage image = decode(bytes);
                                                 QMetaObject::invokeMethod(
                                                     self.data(),
                                                     [self, url, image] {
                                                         if (self)
                                                             self->finish(url, image);
                                                     },
                                                     Qt::QueuedConnection);
                                             });
                                         });
    }
    return ticket;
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
                if (it->operation)
                    it->operation->cancel();
                m_pending.erase(it);
            }
            return;
        }
    }
}

void ImageLoader::finish(const QUrl &url, const QImage &image)
{
    const auto it = m_pending.find(url);
    if (it == m_pending.end())
        return; // every waiter cancelled while the image was decoded
    const QList<Waiter> waiters = it->waiters;
    m_pending.erase(it);
    if (!image.isNull())
        store(url, image);
    for (const Waiter &w : waiters)
        if (w.context && w.callback)
            w.callback(image);
}

void ImageLoader::store(const QUrl &url, const QImage &image)
{
    const qint64 size = image.sizeInBytes();
    if (size > m_cacheLimit)
        return;
    m_cache.insert(url, image);
    m_recent.append(url);
    m_cachedBytes += size;
    while (m_cachedBytes > m_cacheLimit && !m_recent.isEmpty()) {
        const QUrl oldest = m_recent.takeFirst();
        m_cachedBytes -= m_cache.value(oldest).sizeInBytes();
        m_cache.remove(oldest);
    }
}

QImage ImageLoader::cachedImage(const QUrl &url) const
{
    return m_cache.value(url);
}

void ImageLoader::clearCache()
{
    m_cache.clear();
    m_recent.clear();
    m_cachedBytes = 0;
}

} // namespace platform
