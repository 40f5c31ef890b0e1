/*
 * Keeps decoded map tiles in memory, keyed by URL text, and downloads missing ones through a
 * network manager with an on-disk cache that is made on first need. image() answers from memory or
 * queues the URL. pump() then starts queued requests newest first, up to the running limit.
 * finished() decodes each reply, stores the tile or marks the URL failed, signals arrival, and
 * pumps again. urlForTile also decides which templates count as usable.
 */
#include "platform/map/MapTileCache.h"

#include "platform/foundation/Paths.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

MapTileCache &MapTileCache::sharedInstance()
{
    // Made on the first call; since only a pointer is static, no destructor runs for it at program
    // exit.
    static MapTileCache *instance = new MapTileCache();
    return *instance;
}

MapTileCache::MapTileCache(QObject *parent) : QObject(parent) {}

MapTileCache::~MapTileCache() = default;

bool MapTileCache::isUsableTemplate(const QString &tileTemplate)
{
    // Tile 0/0/0 acts as a probe, so a template is usable when it yields any valid address.
    return !urlForTile(tileTemplate, 0, 0, 0).isEmpty();
}

QUrl MapTileCache::urlForTile(const QString &tileTemplate, int z, int x, int y)
{
    // All three placeholders are required, and a template missing any of them yields an empty URL.
    if (tileTemplate.isEmpty() || !tileTemplate.contains(QLatin1String("{z}"))
        || !tileTemplate.contains(QLatin1String("{x}")) || !tileTemplate.contains(QLatin1String("{y}")))
        return {};
    QString text = tileTemplate;
    text.replace(QLatin1String("{z}"), QString::number(z));
    text.replace(QLatin1String("{x}"), QString::number(x));
    text.replace(QLatin1String("{y}"), QString::number(y));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only http or https addresses with a host pass; anything else yields an empty URL, which
    // image() ignores.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

QNetworkAccessManager *MapTileCache::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        auto *disk = new QNetworkDiskCache(m_network);
        // Tiles fetched over the network are also kept on disk under a map-tiles folder, capped at
        // 256 MiB.
        disk->setCacheDirectory(QDir(cacheDirectory()).filePath(QStringLiteral("map-tiles")));
        disk->setMaximumCacheSize(256LL * 1024 * 1024);
        m_network->setCache(disk);
        connect(m_network, &QNetworkAccessManager::finished, this, &MapTileCache::finished);
    }
    return m_network;
}

bool MapTileCache::contains(const QUrl &url) const
{
    return m_memory.contains(url.toString());
}

void MapTileCache::insertForTest(const QUrl &url, const QImage &image)
{
    m_memory.insert(url.toString(), image);
}

QImage MapTileCache::image(const QUrl &url, bool fetch)
{
    if (url.isEmpty())
        return {};
    const QString key = url.toString();
    // A hit in memory returns without touching the queue.
    if (QImage img = m_memory.object(key); !img.isNull())
        return img;
    // Nothing is queued when fetching is off, when the URL is already in flight, or when it failed
    // before.
    if (!fetch || m_running.contains(key) || m_failed.contains(key))
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    // Removing and re-appending moves a repeated URL to the newest end; past kMaxQueued, the
    // oldest entries are dropped.
    m_queue.removeAll(key);
    m_queue.append(key);
    while (m_queue.size() > kMaxQueued)
        m_queue.removeFirst();
    pump();
    // The result is empty even when pump started the download; the tile comes later through
    // tileArrived.
    return {};
}

void MapTileCache::cancelQueued()
{
    m_queue.clear();
}

void MapTileCache::pump()
{
    while (m_running.size() < kMaxRunning && !m_queue.isEmpty()) {
        const QString key = m_queue.takeLast(); // newest first
        QNetworkRequest request{QUrl(key)};
        // PreferCache lets the disk cache answer without the network when it holds the tile.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Korvane/" KORVANE_VERSION));
        // A stalled transfer is cut off after 20 seconds and then treated as a failed reply.
        request.setTransferTimeout(20000);
        m_running.insert(key, network()->get(request));
        ++m_started;
    }
}

void MapTileCache::finished(QNetworkReply *reply)
{
    // deleteLater is used because the reply is still in use by the signal that delivered it.
    reply->deleteLater();
    const QString key = reply->request().url().toString();
    m_running.remove(key);
    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image.loadFromData(reply->readAll());
    // A network error or undecodable data both leave a null image, and the URL is recorded as
    // failed.
    if (image.isNull()) {
        m_failed.insert(key);
    } else {
        // Converted once on arrival, so the painter can draw the stored tile without converting it
        // each frame.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_memory.insert(key, image);
        emit tileArrived(QUrl(key));
    }
    // Each finished reply frees a running slot, so the queue is pumped again.
    pump();
}

} // namespace platform
