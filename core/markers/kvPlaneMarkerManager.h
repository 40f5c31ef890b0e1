#pragma once

#include "core/feed/FeedRow.h"
#include "platform/foundation/Dispatch.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVariantList>

class QPainter;
class QUILPlane;

// Renders and caches the rotated aircraft marker images and maps aircraft type designators to
// icon names.
//
// Images are kept in a memory cache and on disk in the cache folder's "kvMarkerCacheV340", so
// entries outlive the process until invalidateCache(). Disk entries are named after a hash of
// the cache key, never after the key itself.
//
// A newly drawn image is in memory at once; its disk copy is written later on the serial queue
// diskQueue(), and until that write is done a reader gets the image from memory. Emptying the
// cache is queued on the same queue, so it runs after every write queued before it and never
// removes a file written after it; while it is pending, no disk copy is read. Thread-safe.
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

    // Empties the memory cache at once and the disk cache in order on diskQueue().
    void invalidateCache();

    // The serial queue that writes and removes the disk copies (tests run it by hand or wait
    // for it with a sync call).
    const platform::DispatchQueuePtr &diskQueue() const { return m_diskQueue; }
    // The most bytes of images kept in memory (tests use a small limit to force disk reads).
    void setMemoryCacheLimit(qint64 bytes);
    // Number of drawn images whose disk copy is not written yet.
    int pendingDiskWrites() const;

    // The label box under a marker icon: a rounded box of `boxWidth` x 10 points centred in a
    // view of `viewWidth` at y = 22 (black text on yellow for high visibility, else white on
    // red), the text centred and clipped in (0, 20.5, viewWidth, 10). Answers the box.
    static QRectF drawLabelBox(QPainter &painter, const QString &text, bool highVisibility, double viewWidth,
                               double boxWidth);
    // The same label box drawn from an image made once per text, colour, sizes and the
    // painter's device ratio, so that a map frame only copies it. Answers the box.
    static QRectF drawCachedLabelBox(QPainter &painter, const QString &text, bool highVisibility, double viewWidth,
                                     double boxWidth);
    // The width of the box for a label text: its width in the label font within 50 points,
    // plus 10, at most 50.
    static double labelBoxWidth(const QString &text);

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
    // The text of that label by `DisplayType` (2 the callsign, 1 the flight number when longer
    // than 2 characters else the callsign, 0 the registration); null when no label is drawn
    // (no text, another display type, or the placeholder of a missing registration).
    static QString annotationLabelText(const FeedRow &row, int displayType);

private:
    kvPlaneMarkerManager();

    // The artwork file at the current scale, read once for the life of the process (the
    // shipped artwork does not change while it runs).
    QImage loadBundleImage(const QString &fileName) const;
    QImage readBundleImage(const QString &fileName) const;
    QImage cachedImage(const QString &key);
    void storeImage(const QString &key, const QImage &image);
    QString diskPath(const QString &key) const;
    void writeDiskCopy(const QString &key, const QString &path, const QImage &image, quint64 writeId);
    void removeDiskCopies();

    int m_deviceScale = 1;
    QHash<QString, QString> m_fullDict;
    QHash<QString, QString> m_partialDict;
    QString m_cacheDirectory;
    mutable QMutex m_cacheMutex;
    QCache<QString, QImage> m_memoryCache;
    mutable QHash<QString, QImage> m_sourceImages;

    // Images drawn and not yet on disk, with the number of the write that will store each.
    struct PendingWrite {
        quint64 id = 0;
        QImage image;
    };
    QHash<QString, PendingWrite> m_pendingWrites;
    // File names of the disk copies, read from the folder once and then kept up to date by the
    // disk queue, so that a miss costs no file system call.
    bool diskIndexContains(const QString &path) const;
    mutable bool m_diskIndexLoaded = false;
    mutable QSet<QString> m_diskIndex;
    quint64 m_nextWriteId = 1;
    int m_pendingClears = 0; // queued disk clears not yet done: disk copies are not read
    platform::DispatchQueuePtr m_diskQueue;
};
