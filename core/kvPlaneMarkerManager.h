#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QVariantList>

class QUILPlane;

// Renders and caches the rotated aircraft marker images and maps aircraft type designators to
// icon names.
//
// Images are kept in a memory cache and on disk in the cache folder's "kvMarkerCacheV340", so
// entries outlive the process until invalidateCache(). Disk entries are named after a hash of
// the cache key, never after the key itself.
class kvPlaneMarkerManager
{
public:
    static kvPlaneMarkerManager &sharedInstance();

    kvPlaneMarkerManager(const kvPlaneMarkerManager &) = delete;
    kvPlaneMarkerManager &operator=(const kvPlaneMarkerManager &) = delete;

    // The integer part of the screen scale, at least 1.
    int deviceScale() const { return m_deviceScale; }
    void setDeviceScale();
    void setDeviceScale(int scale);

    // Fills the whole-designator and three-letter-prefix tables.
    void populateDictionaries();
    const QHash<QString, QString> &fullDict() const { return m_fullDict; }
    const QHash<QString, QString> &partialDict() const { return m_partialDict; }
    void setFullDict(const QHash<QString, QString> &dict) { m_fullDict = dict; }
    void setPartialDict(const QHash<QString, QString> &dict) { m_partialDict = dict; }

    // The icon name for a type designator: the prefix table first, then the whole designator,
    // else "Generic_2" (also for designators shorter than three characters).
    QString iconNameForType(const QString &planeType) const;

    // The body image of `name` in colour `colour`, with its shadow 2 points above it, turned
    // clockwise by the heading step of `rotation`. Null when the body or the shadow file is
    // missing. Cached under "<name>_<colour>.png_<step>".
    QImage rotatedImageNamed(const QString &name, int rotation, const QString &colour);

    // Empties the memory and the disk cache.
    void invalidateCache();

    // The cache key of a rendered image.
    static QString cacheKey(const QString &name, const QString &colour, int step);
    // The folder of the disk cache.
    QString cacheDirectory() const { return m_cacheDirectory; }
    // Whether the cache holds `key` (memory or disk).
    bool cacheContains(const QString &key) const;

    // The plane image array of an aircraft: [icon name, colour letter, int value of heading].
    QVariantList planeImageArray(const QUILPlane &plane) const;
    // The second engine's marker image of an aircraft: the rotated icon, with the label box
    // under it when the setting `ShowFlightNo` asks for one. Stores the rotation it used in
    // the aircraft's `renderedHeading`.
    QImage annotationImage(QUILPlane &plane);

private:
    kvPlaneMarkerManager();

    // The artwork file at the current scale, read once for the life of the process (the
    // shipped artwork does not change while it runs).
    QImage loadBundleImage(const QString &fileName) const;
    QImage readBundleImage(const QString &fileName) const;
    QImage cachedImage(const QString &key);
    void storeImage(const QString &key, const QImage &image);
    QString diskPath(const QString &key) const;

    int m_deviceScale = 1;
    QHash<QString, QString> m_fullDict;
    QHash<QString, QString> m_partialDict;
    QString m_cacheDirectory;
    mutable QMutex m_cacheMutex;
    QCache<QString, QImage> m_memoryCache;
    mutable QHash<QString, QImage> m_sourceImages;
};
