/*
 * Makes the map images of planes. It picks an icon name from the type designator and draws the
 * body and shadow images turned to the heading step. The results go into a memory cache and a disk
 * cache, and the annotation image can add a label box under the icon. The shared instance installs
 * QUILPlane's marker hooks when first used, so planes reach planeImageArray and annotationImage
 * through it. m_cacheMutex guards both caches and the map of source images; the device scale is
 * set before any cache use because diskPath hashes it into every file name.
 */
#include "core/kvPlaneMarkerManager.h"

#include "core/QUILPlane.h"
#include "core/UIImageExtensions.h"
#include "core/kvSettingsManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// Name of the folder under the platform cache directory that holds the disk copies.
constexpr const char *kCacheName = "kvMarkerCacheV340";
// Icon for a type shorter than three characters, or one found in neither map.
constexpr const char *kDefaultIcon = "Generic_2";
constexpr const char *kNoRegistration = "z.NO-REG";
// Memory budget in bytes. Each image costs its sizeInBytes, so QCache evicts entries once the sum
// passes 48 MiB.
constexpr qint64 kMemoryCacheBytes = 48 * 1024 * 1024;

QString colourLetter(int planeColour, int dataType)
{
    // Data type 1 gives "O" whatever the colour setting. Otherwise 3, 2 and 1 give W, B and Y, and
    // any other value gives R. The letter goes into the image file name and the cache key.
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
    // Any non-zero setting picks the "_old" image files.
    return kvSettingsManager::sharedInstance().oldIcons() != 0 ? QStringLiteral("_old") : QString();
}

} // namespace

kvPlaneMarkerManager &kvPlaneMarkerManager::sharedInstance()
{
    // Made once, on the first call, and never deleted, so the raw pointer the hooks capture stays
    // valid for the rest of the program. C++ runs this initializer only once, even with concurrent
    // first calls.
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
    m_cacheDirectory = QDir(platform::cacheDirectory()).filePath(QString::fromLatin1(kCacheName));
    QDir().mkpath(m_cacheDirectory);
    m_memoryCache.setMaxCost(kMemoryCacheBytes);
    // The scale must be set before anything reaches the disk cache, since diskPath hashes it into
    // each name.
    setDeviceScale();
    populateDictionaries();
}

void kvPlaneMarkerManager::setDeviceScale()
{
    setDeviceScale(static_cast<int>(platform::DeviceInfo::screenScale()));
}

void kvPlaneMarkerManager::setDeviceScale(int scale)
{
    // Kept at least 1, so a zero or negative scale still gives 1x images.
    m_deviceScale = std::max(scale, 1);
}

void kvPlaneMarkerManager::populateDictionaries()
{
    // Keys are the first three characters of a designator, and iconNameForType searches this map
    // first: "B738" gets "B737" through "B73" before any whole designator is tried.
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
    m_fullDict.clear();
    for (const Row &row : table) {
        const QString icon = QString::fromLatin1(row.icon);
        const QStringList types = QString::fromLatin1(row.types).split(QLatin1Char(' '));
        for (const QString &type : types)
            m_fullDict.insert(type, icon);
    }
}

QString kvPlaneMarkerManager::iconNameForType(const QString &planeType) const
{
    // Two characters or fewer cannot form a three-character key, so they take the default at once.
    if (planeType.size() < 3)
        return QString::fromLatin1(kDefaultIcon);
    // Both the prefix match and the whole match are case-sensitive, so "b738" finds neither.
    if (const auto it = m_partialDict.constFind(planeType.left(3)); it != m_partialDict.constEnd())
        return it.value();
    if (const auto it = m_fullDict.constFind(planeType); it != m_fullDict.constEnd())
        return it.value();
    return QString::fromLatin1(kDefaultIcon);
}

QString kvPlaneMarkerManager::cacheKey(const QString &name, const QString &colour, int step)
{
    // For "B737", "R" and step 90 the key is "B737_R.png_90".
    return QStringLiteral("%1_%2.png_%3").arg(name, colour).arg(step);
}

QString kvPlaneMarkerManager::diskPath(const QString &key) const
{
    // The scale is part of the file's identity: an image drawn for another screen is not reused.
    const QByteArray identity = key.toUtf8() + '@' + QByteArray::number(m_deviceScale);
    // SHA-1 in hex turns "B737_R.png_90@2" into a fixed-length file name; the hash serves only as
    // a name.
    const QByteArray hash = QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex();
    return QDir(m_cacheDirectory).filePath(QString::fromLatin1(hash) + QStringLiteral(".png"));
}

bool kvPlaneMarkerManager::cacheContains(const QString &key) const
{
    QMutexLocker lock(&m_cacheMutex);
    return m_memoryCache.contains(key) || QFileInfo::exists(diskPath(key));
}

QImage kvPlaneMarkerManager::cachedImage(const QString &key)
{
    QMutexLocker lock(&m_cacheMutex);
    if (const QImage *image = m_memoryCache.object(key))
        return *image;
    QImage image;
    // A missing or unreadable file gives a null image, which callers take as a miss.
    if (!image.load(diskPath(key), "PNG"))
        return {};
    // A freshly loaded image has a pixel ratio of 1, so the current scale is set to make its size
    // in points match the image that was drawn.
    image.setDevicePixelRatio(m_deviceScale);
    // The cache owns the new copy and may drop older entries to stay within its budget.
    m_memoryCache.insert(key, new QImage(image), static_cast<int>(image.sizeInBytes()));
    return image;
}

void kvPlaneMarkerManager::storeImage(const QString &key, const QImage &image)
{
    QMutexLocker lock(&m_cacheMutex);
    m_memoryCache.insert(key, new QImage(image), static_cast<int>(image.sizeInBytes()));
    QDir().mkpath(m_cacheDirectory);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees half a
    // PNG. A failed write is only logged, and the memory copy stays.
    QSaveFile file(diskPath(key));
    // The disk copy favours speed over size: the images are small and rewritten rarely.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG", 100) || !file.commit())
        platform::logWarning(QStringLiteral("Marker cache: cannot write %@"), file.fileName());
}

void kvPlaneMarkerManager::invalidateCache()
{
    QMutexLocker lock(&m_cacheMutex);
    // Empties the memory cache and deletes every PNG in the folder, whatever scale it was drawn
    // for; the source images in m_sourceImages are kept.
    m_memoryCache.clear();
    QDir dir(m_cacheDirectory);
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString &file : files)
        dir.remove(file);
}

QImage kvPlaneMarkerManager::loadBundleImage(const QString &fileName) const
{
    QMutexLocker lock(&m_cacheMutex);
    if (const auto it = m_sourceImages.constFind(fileName); it != m_sourceImages.constEnd())
        return it.value();
    const QImage image = readBundleImage(fileName);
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
            // Scales above 2 also get the 2x drawing, marked with ratio 2 so it draws at its size
            // in points.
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
    // The key uses the step, not the raw rotation, so headings with the same step share one image.
    const int step = QUILPlane::headingStep(rotation);
    const QString key = cacheKey(name, colour, step);
    if (QImage cached = cachedImage(key); !cached.isNull())
        return cached;

    const QString suffix = iconSuffix();
    // For "B737", "R" and the old icons, the body is "B737_R_old.png" and the shadow
    // "B737_S_old.png"; the shadow has no colour letter.
    const QImage body = loadBundleImage(QStringLiteral("%1_%2%3.png").arg(name, colour, suffix));
    const QImage shadow = loadBundleImage(QStringLiteral("%1_S%2.png").arg(name, suffix));
    // Nothing is stored on a miss, so a later call tries again.
    if (body.isNull() || shadow.isNull())
        return {};

    // Sizes are taken in points, so a 1x and a 2x source draw at the same size.
    const QSizeF bodySize = body.deviceIndependentSize();
    const QSizeF shadowSize = shadow.deviceIndependentSize();
    const QImage image = imageForSizeAtScale(bodySize.width(), bodySize.height(), false, m_deviceScale,
                                             [&](QPainter &painter) {
        // The image turns about the body's centre, floored: a 25 by 31 body turns about 12, 15.
        const double halfWidth = std::floor(bodySize.width() / 2.0);
        const double halfHeight = std::floor(bodySize.height() / 2.0);
        painter.translate(halfWidth, halfHeight);
        painter.rotate(step);
        painter.translate(-halfWidth, -halfHeight);
        // The shadow is drawn first and 2 points higher, so the body covers it where they overlap.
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
    // Converting a double outside int's range to int is undefined, so the heading is clamped
    // first; NaN and infinities give 0.
    const int heading = std::isfinite(row.heading)
        ? static_cast<int>(std::clamp(row.heading, -2147483648.0, 2147483647.0))
        : 0;
    // annotationImage reads this list by position: name, colour letter, heading.
    return {iconNameForType(row.planeType), colour, heading};
}

QImage kvPlaneMarkerManager::annotationImage(QUILPlane &plane)
{
    const QVariantList array = planeImageArray(plane);
    if (array.size() != 3)
        return {};
    const int step = QUILPlane::headingStep(array.at(2).toInt());
    plane.setRenderedHeading(step);
    const QImage icon = rotatedImageNamed(array.at(0).toString(), step, array.at(1).toString());

    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    const int showFlightNo = settings.ShowFlightNo();
    // A setting of 0 returns the bare icon, without the 50 by 32 canvas of the labelled image.
    if (showFlightNo == 0)
        return icon;

    const FeedRow row = plane.row();
    const int displayType = settings.DisplayType();
    QString label;
    switch (displayType) {
    case 2: label = row.planeFlightNo; break;
    // The actual flight number is used only when it is longer than two characters, so "BA" falls
    // back to the callsign.
    case 1: label = row.planeActualFlightNo.size() > 2 ? row.planeActualFlightNo : row.planeFlightNo; break;
    case 0: label = row.planeReg; break;
    default: break;
    }
    const bool drawLabel = !label.isEmpty()
        && (displayType != 0 || row.planeReg != QLatin1String(kNoRegistration));

    // A setting of 2 gives a yellow box with black text; any other non-zero value gives a red box
    // with white text.
    const QColor boxColour = showFlightNo == 2 ? QColor(255, 255, 0) : QColor(255, 0, 0);
    const QColor textColour = showFlightNo == 2 ? QColor(Qt::black) : QColor(Qt::white);

    // The canvas is 50 by 32: the label box lies along its bottom edge from y 22, and the icon is
    // centred from the top.
    return imageForSizeAtScale(50, 32, false, m_deviceScale, [&](QPainter &painter) {
        if (drawLabel) {
            QFont font;
            font.setPixelSize(10);
            painter.setFont(font);
            const QFontMetricsF metrics(font);
            const double measured = std::min(metrics.horizontalAdvance(label), 50.0);
            // The box is the text width plus 10, capped at 50: a 28-wide label gets a 38-wide box
            // from x 6 to 44.
            const double boxWidth = std::min(measured + 10.0, 50.0);
            QPainterPath box;
            box.addRoundedRect(QRectF(25.0 - boxWidth / 2.0, 22.0, boxWidth, 10.0), 5.0, 5.0);
            painter.fillPath(box, boxColour);
            painter.setPen(textColour);
            const QRectF textRect(0.0, 20.5, 50.0, 10.0);
            painter.save();
            // The clip cuts off a label wider than 50 instead of letting it spill, and save and
            // restore keep the clip off the icon.
            painter.setClipRect(textRect);
            painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);
            painter.restore();
        }
        if (!icon.isNull()) {
            const QSizeF size = icon.deviceIndependentSize();
            // Drawn after the label, so the icon covers the box where they meet; a 30-wide icon
            // starts at x 10.
            painter.drawImage(QRectF(QPointF(25.0 - size.width() / 2.0, 0.0), size), icon);
        }
    });
}
