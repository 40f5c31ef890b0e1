/*
 * Byte-bounded image cache in which every accessor takes m_mutex and forwards to a QCache. The
 * cost of each image is its size in bytes, so QCache drops the least recently used images to stay
 * under maxBytes. Inserting a null image removes that key instead of storing it.
 */
#include "platform/graphics/ImageMemoryCache.h"

#include <algorithm>

namespace platform {

ImageMemoryCache::ImageMemoryCache(qint64 maxBytes)
{
    // A negative limit is clamped to 0.
    m_images.setMaxCost(std::max<qint64>(0, maxBytes));
}

QImage ImageMemoryCache::object(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const QImage *image = m_images.object(key);
    // A miss returns a null QImage, so callers test isNull() rather than a pointer.
    return image ? *image : QImage();
}

bool ImageMemoryCache::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_images.contains(key);
}

void ImageMemoryCache::insert(const QString &key, const QImage &image)
{
    std::lock_guard lock(m_mutex);
    if (image.isNull()) {
        m_images.remove(key);
        return;
    }
    // QCache refuses (and deletes) an object that costs more than the whole limit.
    m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
}

void ImageMemoryCache::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_images.remove(key);
}

void ImageMemoryCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_images.clear();
}

qint64 ImageMemoryCache::maxBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_images.maxCost();
}

void ImageMemoryCache::setMaxBytes(qint64 maxBytes)
{
    std::lock_guard lock(m_mutex);
    // Lowering the limit makes QCache evict at once until the total cost fits.
    m_images.setMaxCost(std::max<qint64>(0, maxBytes));
}

qint64 ImageMemoryCache::totalBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_images.totalCost();
}

int ImageMemoryCache::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_images.count());
}

} // namespace platform
