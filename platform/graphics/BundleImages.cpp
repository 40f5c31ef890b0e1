
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/graphics/BundleImages.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

struct ImageCache
{
    QMutex mutex;
    QHash<QString, QImage> images;
};

ImageCache &cache()
{
    static ImageCache c;
    return c;
}

} // namespace

QImage BundleImages::imageNamed(const QString &name)
{
    if (name.isEmpty())
        return QImage();
    QString fileName = name;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".png");

    const bool wantDouble = DeviceInfo::screenScale() >= 1.5;
    // The key carries the scale choice, so one name keeps separate entries per choice; "plane" at
    // scale 2 becomes "2|plane.png".
    const QString cacheKey = (wantDouble ? QStringLiteral("2|") : QStringLiteral("1|")) + fileName;

    ImageCache &c = cache();
    // The lock is held through the file lookup and the decode, so concurrent callers wait instead
    // of decoding the same key twice.
    QMutexLocker lock(&c.mutex);
    const auto cached = c.images.constFind(cacheKey);
    if (cached != c.images.constEnd())
        return *cached;

    QString path;
    qreal ratio = 1.0;
    const QFileInfo info(fileName);
    const QString base = fileName.left(fileName.size() - info.suffix().size() - 1);
    if (base.endsWith(QLatin1String("@2x"))) {
        path = Bundle::pathForResource(fileName);
        ratio = 2.0;
    } else {
        if (wantDouble) {
            path = Bundle::pathForResource(base + QStringLiteral("@2x.") + info.suffix());
            if (!path.isEmpty())
                ratio = 2.0;
        }
        if (path.isEmpty())
            path = Bundle::pathForResource(fileName);
    }

    QImage image;
    if (!path.isEmpty() && image.load(path))
        image.setDevicePixelRatio(ratio);
    else
        image = QImage();
    // Null results are cached too, so a missing file is not searched for again until reset().
    c.images.insert(cacheKey, image);
    return image;
}

void BundleImages::reset()
{
    ImageCache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.images.clear();
}

} // namespace platform
