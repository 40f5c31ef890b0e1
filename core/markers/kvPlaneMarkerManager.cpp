/*
 * Maps aircraft type designators to icon names and draws the rotated marker and label images that
 * aircraft objects request through the hooks installed in sharedInstance. A request flows from
 * annotationImage or planeImageArray to rotatedImageNamed, which tries the memory cache, then the
 * pending-write table, then the hashed disk files, before compositing the bundled body and shadow
 * artwork. A new image is stored in memory at once and written to disk on the serial disk queue.
 * invalidateCache queues a clear on that same queue and counts it, so disk copies are ignored
 * until the clear has run. m_cacheMutex guards the caches, the disk index, the pending writes and
 * the clear count.
 */
#include "core/markers/kvPlaneMarkerManager.h"

#include "core/markers/UIImageExtensions.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char *kCacheName = "kvMarkerCacheV340";
constexpr const char *kDefaultIcon = "Generic_2";
constexpr const char *kNoRegistration = "z.NO-REG";
// The memory cache cost is each image's sizeInBytes, so this limit is in bytes of pixel data.
constexpr qint64 kMemoryCacheBytes = 48 * 1024 * 1024;
constexpr const char *kDiskQueueLabel = "com.quillmere.markercache";

// The label font: the system font at 10 points.
const QFont &labelFont()
{
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(10);
        return f;
    }();
    return font;
}

QString colourLetter(int planeColour, int dataType)
{
    // dataType 1 gets "O" whatever the colour setting is. Otherwise colour settings 1, 2 and 3
    // pick Y, B and W, and any other value picks R.
    if (dataType == 1)
        return QStringLiteral("O");
    switch (planeColour) {
    case 3: return QStringLiteral("W");
    case 2: return QStringLiteral("B");
    case 1: return QStringLiteral("Y");
    default: return QStringLiteral("R");
    }
}

QString iconSuffix()
{
    // Any nonzero oldIcons setting appends "_old" to the artwork file names. The cache key does
    // not include this suffix.
    return kvSettingsManager::sharedInstance().oldIcons() != 0 ? QStringLiteral("_old") : QString();
}

} // namespace

kvPlaneMarkerManager &kvPlaneMarkerManager::sharedInstance()
{
    // The local static is initialised exactly once, even under concurrent first calls. The manager
    // is heap-allocated and not destroyed here, so the raw pointer captured by the hooks stays
    // valid.
    static kvPlaneMarkerManager *instance = [] {
        auto *manager = new kvPlaneMarkerManager();
        QUILPlane::MarkerImageHooks hooks;
        hooks.planeImageArray = [manager](const QUILPlane &plane) { return manager->planeImageArray(plane); };
        hooks.annotationImage = [manager](QUILPlane &plane) { return manager->annotationImage(plane); };
        QUILPlane::setMarkerImageHooks(std::move(hooks));
        return manager;
    }();
    return *instance;
}

kvPlaneMarkerManager::kvPlaneMarkerManager()
{
    // Both the disk queue and the readers assume this folder exists; writeDiskCopy recreates it if
    // it is missing.
    m_cacheDirectory = QDir(platform::cacheDirectory()).filePath(QString::fromLatin1(kCacheName));
    QDir().mkpath(m_cacheDirectory);
    m_memoryCache.setMaxCost(kMemoryCacheBytes);
    m_diskQueue = platform::DispatchQueue::create(QString::fromLatin1(kDiskQueueLabel));
    // Finish the queued disk writes while the application object (and the image writers
    // behind it) still exists.
    qAddPostRoutine([] { kvPlaneMarkerManager::sharedInstance().m_diskQueue->sync([] {}); });
    // The scale must be set before any disk path is computed, because the scale is hashed into
    // every file name.
    setDeviceScale();
    populateDictionaries();
}

void kvPlaneMarkerManager::setDeviceScale()
{
    setDeviceScale(static_cast<int>(platform::DeviceInfo::screenScale()));
}

void kvPlaneMarkerManager::setDeviceScale(int scale)
{
    // A zero or negative scale becomes 1.
    m_deviceScale = std::max(scale, 1);
}

void kvPlaneMarkerManager::populateDictionaries()
{
    // A three-character prefix maps a whole family, so "A31" and "A32" both give the A320 icon.
    m_partialDict = {
        {QStringLiteral("B73"), QStringLiteral("B737")},
        {QStringLiteral("B74"), QStringLiteral("B747")},
        {QStringLiteral("B75"), QStringLiteral("B757")},
        {QStringLiteral("B76"), QStringLiteral("B767")},
        {QStringLiteral("B77"), QStringLiteral("B777")},
        {QStringLiteral("B78"), QStringLiteral("B787")},
        {QStringLiteral("A30"), QStringLiteral("A300")},
        {QStringLiteral("A31"), QStringLiteral("A320")},
        {QStringLiteral("A32"), QStringLiteral("A320")},
        {QStringLiteral("A33"), QStringLiteral("A330")},
        {QStringLiteral("A34"), QStringLiteral("A340")},
        {QStringLiteral("A38"), QStringLiteral("A380")},
        {QStringLiteral("DH8"), QStringLiteral("Saab_340")},
        {QStringLiteral("EC2"), QStringLiteral("Helicopter")},
        {QStringLiteral("EC5"), QStringLiteral("Helicopter")},
        {QStringLiteral("C56"), QStringLiteral("C_Citation")},
    };

    // Whole designators, by icon. P28A stands in two rows; the later row wins, so the
    // single-engine piston gets the straight-wing single's icon.
    struct Row {
        const char *icon;
        const char *types;
    };
    static constexpr Row table[] = {
        {"A380", "C17"},
        {"Saab_340", "BE1 BE2 BE5 BE6 BE9 SF34 P28A B350 P026T P68 P27 P30 P31 P34 P44 SW3 C441"},
        {"Helicopter", "S76 S92"},
        {"BAE146", "RJ85 RJ1H"},
        {"MD11", "DC10 MD11 MD10 MD88"},
        {"F70", "F70"},
        {"F100", "F100"},
        {"Cessna_172", "C172 C152 C195 C206"},
        {"GLFS", "GLF5 GLF4 F900"},
        {"Learjet_35", "LJ35 LJ31 LJ40 LJ45 LJ55 LJ60"},
        {"Emb_190", "E190"},
        {"B_E3", "E6 E6B"},
        {"C_Citation", "C25A C650 C525"},
        {"GenericSquareWIng",
         "TBM7 TBM8 SR22 AA5 PC12 DG15 M20P P210 P28A P28R P46T PA24 PA32 PA36 PA46 SR20"},
        {"Glider", "GLID"},
    };
    // Clears first, so entries set earlier with setFullDict do not survive a refill.
    m_fullDict.clear();
    for (const Row &row : table) {
        const QString icon = QString::fromLatin1(row.icon);
        // The type lists use single spaces, so the split yields no empty designators.
        const QStringList types = QString::fromLatin1(row.types).split(QLatin1Char(' '));
        for (const QString &type : types)
            m_fullDict.insert(type, icon);
    }
}

QString kvPlaneMarkerManager::iconNameForType(const QString &planeType) const
{
    if (planeType.size() < 3)
        return QString::fromLatin1(kDefaultIcon);
    // The prefix table wins over the full table. "B738" gives B737 through "B73", while "C172" has
    // no prefix entry and gives Cessna_172 from the full table. "C17" has no prefix entry either
    // and gives A380. Both lookups are case-sensitive.
    if (const auto it = m_partialDict.constFind(planeType.left(3)); it != m_partialDict.constEnd())
        return it.value();
    if (const auto it = m_fullDict.constFind(planeType); it != m_fullDict.constEnd())
        return it.value();
    return QString::fromLatin1(kDefaultIcon);
}

QString kvPlaneMarkerManager::cacheKey(const QString &name, const QString &colour, int step)
{
    // For example ("B737", "R", 45) gives "B737_R.png_45".
    return QStringLiteral("%1_%2.png_%3").arg(name, colour).arg(step);
}

QString kvPlaneMarkerManager::diskPath(const QString &key) const
{
    // The scale is part of the file's identity: an image drawn for another screen is not reused.
    const QByteArray identity = key.toUtf8() + '@' + QByteArray::number(m_deviceScale);
    // The hash is hex SHA-1, so every cache file name is 40 hex characters plus ".png".
    const QByteArray hash = QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex();
    return QDir(m_cacheDirectory).filePath(QString::fromLatin1(hash) + QStringLiteral(".png"));
}

bool kvPlaneMarkerManager::diskIndexContains(const QString &path) const
{
    // Called with m_cacheMutex held.
    if (!m_diskIndexLoaded) {
        const QStringList files = QDir(m_cacheDirectory).entryList({QStringLiteral("*.png")}, QDir::Files);
        // Built lazily on the first lookup; the members are mutable because the const readers load
        // it.
        m_diskIndex = QSet<QString>(files.cbegin(), files.cend());
        m_diskIndexLoaded = true;
    }
    // Only the file name is compared, since every index entry lives in m_cacheDirectory.
    return m_diskIndex.contains(QFileInfo(path).fileName());
}

bool kvPlaneMarkerManager::cacheContains(const QString &key) const
{
    QMutexLocker lock(&m_cacheMutex);
    if (m_memoryCache.contains(key) || m_pendingWrites.contains(key))
        return true;
    // Disk entries count only when no clear is pending. The index is checked first so a miss
    // avoids the file system, and the file must still exist to count.
    return m_pendingClears == 0 && diskIndexContains(diskPath(key)) && QFileInfo::exists(diskPath(key));
}

QImage kvPlaneMarkerManager::cachedImage(const QString &key)
{
    QMutexLocker lock(&m_cacheMutex);
    // The QImage is copied while the lock is held, because the cache may evict and delete its own
    // copy once the lock is released.
    if (const QImage *image = m_memoryCache.object(key))
        return *image;
    // Drawn, but its disk copy is still queued (the memory cache may have let it go already).
    if (const auto it = m_pendingWrites.constFind(key); it != m_pendingWrites.constEnd())
        return it->image;
    // A queued clear is about to remove the disk copies: they no longer count.
    if (m_pendingClears > 0)
        return {};
    const QString path = diskPath(key);
    if (!diskIndexContains(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file, "PNG");
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // PNG files do not record the pixel ratio. Because the scale is part of the file's hashed
    // name, the current scale matches the scale the file was drawn at.
    image.setDevicePixelRatio(m_deviceScale);
    // Promotes the disk copy into memory so the next lookup skips the file read.
    m_memoryCache.insert(key, new QImage(image), static_cast<int>(image.sizeInBytes()));
    return image;
}

void kvPlaneMarkerManager::storeImage(const QString &key, const QImage &image)
{
    QString path;
    quint64 writeId = 0;
    {
        QMutexLocker lock(&m_cacheMutex);
        m_memoryCache.insert(key, new QImage(image), static_cast<int>(image.sizeInBytes()));
        // Write ids only grow, so a newer drawing of the same key replaces the pending entry with
        // a larger id. The older write then leaves that newer entry in place.
        writeId = m_nextWriteId++;
        m_pendingWrites.insert(key, PendingWrite{writeId, image});
        // The path is taken under the lock with the current scale, so the queued write uses the
        // same name a reader would compute now.
        path = diskPath(key);
    }
    // The key, path and image are captured by value; the image stays readable from m_pendingWrites
    // until this task finishes.
    m_diskQueue->async([this, key, path, image, writeId] { writeDiskCopy(key, path, image, writeId); });
}

void kvPlaneMarkerManager::writeDiskCopy(const QString &key, const QString &path, const QImage &image,
                                         quint64 writeId)
{
    QDir().mkpath(m_cacheDirectory);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never finds a
    // half-written PNG under the final name.
    QSaveFile file(path);
    // The disk copy favours speed over size: the images are small and rewritten rarely.
    const bool written = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG", 100) && file.commit();
    if (!written)
        platform::logWarning(QStringLiteral("Marker cache: cannot write %@"), file.fileName());
    QMutexLocker lock(&m_cacheMutex);
    // When the index is not loaded yet, nothing is added; its later load from the folder will see
    // the new file.
    if (written && m_diskIndexLoaded)
        m_diskIndex.insert(QFileInfo(path).fileName());
    // A clear or a newer drawing of the same key may have replaced the entry meanwhile.
    if (const auto it = m_pendingWrites.constFind(key); it != m_pendingWrites.constEnd() && it->id == writeId)
        m_pendingWrites.erase(it);
}

void kvPlaneMarkerManager::removeDiskCopies()
{
    QDir dir(m_cacheDirectory);
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString &file : files)
        dir.remove(file);
    // Normally nothing is left; a file that could not be removed stays indexed.
    const QStringList left = dir.entryList({QStringLiteral("*.png")}, QDir::Files);
    QMutexLocker lock(&m_cacheMutex);
    // The index is rebuilt from the files actually left, not simply emptied.
    m_diskIndex = QSet<QString>(left.cbegin(), left.cend());
    m_diskIndexLoaded = true;
    // Pairs with the increment in invalidateCache. When the count reaches 0, disk copies are read
    // again.
    --m_pendingClears;
}

void kvPlaneMarkerManager::invalidateCache()
{
    {
        QMutexLocker lock(&m_cacheMutex);
        m_memoryCache.clear();
        // Writes already queued still run (before the clear, which then removes their files).
        m_pendingWrites.clear();
        // Counted before the clear is queued, so readers stop trusting disk copies immediately
        // rather than only once the removal runs.
        ++m_pendingClears;
    }
    // Queued after any earlier writes, so it also removes their files.
    m_diskQueue->async([this] { removeDiskCopies(); });
}

void kvPlaneMarkerManager::setMemoryCacheLimit(qint64 bytes)
{
    QMutexLocker lock(&m_cacheMutex);
    // Clamped into int range before the cast: a negative limit becomes 0 and a value above the int
    // maximum saturates instead of wrapping.
    m_memoryCache.setMaxCost(static_cast<int>(std::clamp<qint64>(bytes, 0, std::numeric_limits<int>::max())));
}

int kvPlaneMarkerManager::pendingDiskWrites() const
{
    QMutexLocker lock(&m_cacheMutex);
    return static_cast<int>(m_pendingWrites.size());
}

double kvPlaneMarkerManager::labelBoxWidth(const QString &text)
{
    // Font metrics are not shared between threads; each thread keeps its own.
    thread_local const QFontMetricsF metrics(labelFont());
    // The result always lies between 10 and 50. A 30-point text gives 40, a 45-point text gives
    // 50, a 70-point text is cut to 50, plus 10 is 60, then capped at 50, and empty text gives 10.
    const double measured = std::min(metrics.horizontalAdvance(text), 50.0);
    return std::min(measured + 10.0, 50.0);
}

QRectF kvPlaneMarkerManager::drawLabelBox(QPainter &painter, const QString &text, bool highVisibility,
                                          double viewWidth, double boxWidth)
{
    const QColor boxColour = highVisibility ? QColor(255, 255, 0) : QColor(255, 0, 0);
    const QColor textColour = highVisibility ? QColor(Qt::black) : QColor(Qt::white);
    // Centred horizontally: a view 50 wide with a box 40 wide puts the box at x 5. A corner radius
    // of 5 on a height of 10 makes the ends semicircular.
    const QRectF boxRect(viewWidth / 2.0 - boxWidth / 2.0, 22.0, boxWidth, 10.0);
    QPainterPath box;
    box.addRoundedRect(boxRect, 5.0, 5.0);
    painter.fillPath(box, boxColour);
    // save and restore keep the font, pen and clip from leaking into the caller's painter.
    painter.save();
    painter.setFont(labelFont());
    painter.setPen(textColour);
    const QRectF textRect(0.0, 20.5, viewWidth, 10.0);
    // Intersected with the caller's clip. The clip spans the whole view width, so long text is cut
    // at the view's edges, not the box's.
    painter.setClipRect(textRect, Qt::IntersectClip);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
    return boxRect;
}

QRectF kvPlaneMarkerManager::drawCachedLabelBox(QPainter &painter, const QString &text, bool highVisibility,
                                                double viewWidth, double boxWidth)
{
    // The label's strip of the view: the text rectangle and the box, whole points.
    constexpr double kTop = 20.0, kHeight = 12.5;
    // The ratio is part of the key, so a sprite drawn for a 2x device is never reused on a 1x one.
    // A painter without a device counts as ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The parts are joined with a unit-separator character so that different combinations of text
    // and numbers cannot produce the same key.
    const QString key = text + QLatin1Char('\x1f') + QString::number(int(highVisibility)) + QLatin1Char('\x1f')
                        + QString::number(viewWidth) + QLatin1Char('\x1f') + QString::number(boxWidth)
                        + QLatin1Char('\x1f') + QString::number(ratio);
    static QMutex mutex;
    // Every insert costs 1, so at most 4096 sprites are kept.
    static QCache<QString, QImage> sprites(4096);
    QImage sprite;
    {
        QMutexLocker lock(&mutex);
        if (const QImage *cached = sprites.object(key))
            sprite = *cached;
    }
    // The lock is not held while drawing, so two threads may draw the same sprite; the later
    // insert replaces the earlier one.
    if (sprite.isNull()) {
        // For example, a view 50 wide at ratio 2 gives a 100 × 25 pixel sprite.
        sprite = QImage(QSize(int(std::ceil(viewWidth * ratio)), int(std::ceil(kHeight * ratio))),
                        QImage::Format_ARGB32_Premultiplied);
        sprite.setDevicePixelRatio(ratio);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setRenderHints(painter.renderHints());
        p.translate(0.0, -kTop);
        drawLabelBox(p, text, highVisibility, viewWidth, boxWidth);
        p.end();
        QMutexLocker lock(&mutex);
        sprites.insert(key, new QImage(sprite));
    }
    painter.drawImage(QPointF(0.0, kTop), sprite);
    // The same box drawLabelBox computes, returned without painting anything.
    return QRectF(viewWidth / 2.0 - boxWidth / 2.0, 22.0, boxWidth, 10.0);
}

QImage kvPlaneMarkerManager::loadBundleImage(const QString &fileName) const
{
    QMutexLocker lock(&m_cacheMutex);
    if (const auto it = m_sourceImages.constFind(fileName); it != m_sourceImages.constEnd())
        return it.value();
    const QImage image = readBundleImage(fileName);
    // The file is read while m_cacheMutex is held. Because null images are stored too, a missing
    // file is looked up only once.
    m_sourceImages.insert(fileName, image); // a missing file is remembered as a null image
    return image;
}

QImage kvPlaneMarkerManager::readBundleImage(const QString &fileName) const
{
    // Prefer the drawing made for this scale; fall back to the plain file.
    if (m_deviceScale >= 2) {
        const QString stem = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
        const QString path = platform::Bundle::pathForResource(stem + QStringLiteral("@2x.png"));
        QImage image;
        if (!path.isEmpty() && image.load(path)) {
            // With ratio 2, deviceIndependentSize is half the pixel size, so both variants have
            // the same size in points.
            image.setDevicePixelRatio(2);
            return image;
        }
    }
    const QString path = platform::Bundle::pathForResource(fileName);
    QImage image;
    if (path.isEmpty() || !image.load(path))
        return {};
    image.setDevicePixelRatio(1);
    return image;
}

QImage kvPlaneMarkerManager::rotatedImageNamed(const QString &name, int rotation, const QString &colour)
{
    // The key uses the step rather than the raw rotation, so all headings that map to one step
    // share a single cache entry.
    const int step = QUILPlane::headingStep(rotation);
    const QString key = cacheKey(name, colour, step);
    if (QImage cached = cachedImage(key); !cached.isNull())
        return cached;

    const QString suffix = iconSuffix();
    // For example name "B737", colour "R" and the old-icon suffix give "B737_R_old.png" for the
    // body and "B737_S_old.png" for the shadow.
    const QImage body = loadBundleImage(QStringLiteral("%1_%2%3.png").arg(name, colour, suffix));
    const QImage shadow = loadBundleImage(QStringLiteral("%1_S%2.png").arg(name, suffix));
    if (body.isNull() || shadow.isNull())
        return {};

    const QSizeF bodySize = body.deviceIndependentSize();
    const QSizeF shadowSize = shadow.deviceIndependentSize();
    // The canvas is the body's size in points and is transparent. The shadow keeps its own size,
    // and any part outside the canvas is cut off.
    const QImage image = imageForSizeAtScale(bodySize.width(), bodySize.height(), false, m_deviceScale,
                                             [&](QPainter &painter) {
        // Bilinear filtering without edge antialiasing: the artwork's border is transparent, so
        // the quad's edges show nothing, and the antialiased path of a turned image costs
        // several times as much.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The pivot is rounded down: a 25 × 30 body turns about (12, 15).
        const double halfWidth = std::floor(bodySize.width() / 2.0);
        const double halfHeight = std::floor(bodySize.height() / 2.0);
        painter.translate(halfWidth, halfHeight);
        painter.rotate(step);
        painter.translate(-halfWidth, -halfHeight);
        // Drawn first, so the body covers it. The shadow sits 2 points higher than the body.
        painter.drawImage(QRectF(QPointF(0, -2), shadowSize), shadow);
        painter.drawImage(QRectF(QPointF(0, 0), bodySize), body);
    });
    if (image.isNull())
        return {};
    storeImage(key, image);
    return image;
}

QVariantList kvPlaneMarkerManager::planeImageArray(const QUILPlane &plane) const
{
    const FeedRow row = plane.row();
    const QString colour = colourLetter(kvSettingsManager::sharedInstance().PlaneColour(), row.dataType);
    // NaN and infinities become 0. Finite values are clamped into int range before the cast,
    // because converting an out-of-range double to int is undefined. The cast truncates toward
    // zero, so 359.7 gives 359.
    const int heading = std::isfinite(row.heading)
        ? static_cast<int>(std::clamp(row.heading, -2147483648.0, 2147483647.0))
        : 0;
    return {iconNameForType(row.planeType), colour, heading};
}

QString kvPlaneMarkerManager::annotationLabelText(const FeedRow &row, int displayType)
{
    QString label;
    switch (displayType) {
    case 2: label = row.planeFlightNo; break;
    // Display type 1 needs more than 2 characters: "AB" falls back to the callsign.
    case 1: label = row.planeActualFlightNo.size() > 2 ? row.planeActualFlightNo : row.planeFlightNo; break;
    case 0: label = row.planeReg; break;
    default: return {};
    }
    // An empty label and the missing-registration placeholder both return a null string, which is
    // the signal annotationImage tests with isNull.
    if (label.isEmpty() || (displayType == 0 && row.planeReg == QLatin1String(kNoRegistration)))
        return {};
    return label;
}

QImage kvPlaneMarkerManager::annotationImage(QUILPlane &plane)
{
    const QVariantList array = planeImageArray(plane);
    if (array.size() != 3)
        return {};
    const int step = QUILPlane::headingStep(array.at(2).toInt());
    // Records the step before drawing, so the aircraft stores the rotation that its image actually
    // uses.
    plane.setRenderedHeading(step);
    const QImage icon = rotatedImageNamed(array.at(0).toString(), step, array.at(1).toString());

    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    const int showFlightNo = settings.ShowFlightNo();
    // ShowFlightNo 0 returns the bare rotated icon. A value of 2 draws the yellow high-visibility
    // box, and any other nonzero value draws the red one.
    if (showFlightNo == 0)
        return icon;

    const QString label = annotationLabelText(plane.row(), settings.DisplayType());
    const bool drawLabel = !label.isNull();

    // A 50 × 32-point canvas: the label box occupies y 22 to 32, under the icon.
    return imageForSizeAtScale(50, 32, false, m_deviceScale, [&](QPainter &painter) {
        if (drawLabel)
            drawLabelBox(painter, label, showFlightNo == 2, 50.0, labelBoxWidth(label));
        // Drawn after the label, so any part of the icon that overlaps the box covers it. If the
        // icon is null, the canvas holds only the label.
        if (!icon.isNull()) {
            const QSizeF size = icon.deviceIndependentSize();
            // Centred horizontally on x 25 and aligned to the top of the canvas.
            painter.drawImage(QRectF(QPointF(25.0 - size.width() / 2.0, 0.0), size), icon);
        }
    });
}
