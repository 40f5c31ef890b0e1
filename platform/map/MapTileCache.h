#pragma once

#include "platform/graphics/ImageMemoryCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// Raster base-map tiles for the map canvas: the address of a tile comes from a template
// ("https://tiles.example.org/{z}/{x}/{y}.png", the map-tiles service address), images are
// kept in memory and in a disk cache under the cache directory, and missing tiles are fetched
// newest first, a few at a time. Only http and https templates are used; with no template
// nothing is ever fetched. Main thread only.
class MapTileCache : public QObject {
    Q_OBJECT
public:
    static MapTileCache &sharedInstance();

    explicit MapTileCache(QObject *parent = nullptr);
    ~MapTileCache() override;

    // The template's address for one tile, or an empty URL when the template is empty, lacks a
    // placeholder or is not an http or https address.
    static QUrl urlForTile(const QString &tileTemplate, int z, int x, int y);
    // True for a template that urlForTile() accepts.
    static bool isUsableTemplate(const QString &tileTemplate);

    // The image of a tile when it is in memory; otherwise null, and (when `fetch`) a download
    // is queued. tileArrived() tells when it is there.
    QImage image(const QUrl &url, bool fetch = true);
    bool contains(const QUrl &url) const;

    // Drops every queued download (running ones finish and are cached).
    void cancelQueued();
    int queuedCount() const { return int(m_queue.size()); }
    int runningCount() const { return int(m_running.size()); }
    // Number of downloads started since creation (tests).
    int requestsStarted() const { return m_started; }

    void insertForTest(const QUrl &url, const QImage &image);

signals:
    void tileArrived(const QUrl &url);

private:
    void pump();
    void finished(QNetworkReply *reply);
    QNetworkAccessManager *network();

    static constexpr int kMaxRunning = 6;
    static constexpr int kMaxQueued = 96;

    ImageMemoryCache m_memory{96LL * 1024 * 1024}; // bytes of decoded images
    QStringList m_queue;             // oldest first
    QHash<QString, QNetworkReply *> m_running;
    QSet<QString> m_failed;
    QNetworkAccessManager *m_network = nullptr;
    int m_started = 0;
};

} // namespace platform
