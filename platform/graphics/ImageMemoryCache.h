#pragma once

#include <QCache>
#include <QImage>
#include <QString>

#include <mutex>

namespace platform {

// Decoded images in memory, keyed by text, within a byte limit: an insert that takes the total
// over the limit pushes out the least recently used images first; an image larger than the
// whole limit is not kept. Each image costs its decoded size (QImage::sizeInBytes()).
// Thread-safe: a map tile cache reads it while drawing on the main thread and fills it from the
// threads that decode downloads and disk files.
class ImageMemoryCache {
public:
    explicit ImageMemoryCache(qint64 maxBytes);

    // The image under the key (it becomes the most recently used), or a null image.
    QImage object(const QString &key) const;
    bool contains(const QString &key) const;
    // Replaces any image under the key.
    void insert(const QString &key, const QImage &image);
    void remove(const QString &key);
    void clear();

    qint64 maxBytes() const;
    void setMaxBytes(qint64 maxBytes);
    qint64 totalBytes() const;
    int count() const;

private:
    mutable std::mutex m_mutex;
    mutable QCache<QString, QImage> m_images;
};

} // namespace platform
