/*
 * Creates offscreen ARGB images measured in points. imageForSizeAtScale allocates the pixels,
 * clears them, sets the device pixel ratio and runs the caller's drawing block. imageForSize only
 * picks the scale from the screen.
 */
#include "core/markers/UIImageExtensions.h"

#include "platform/foundation/DeviceInfo.h"

#include <algorithm>
#include <cmath>

QImage imageForSizeAtScale(double width, double height, bool opaque, int scale,
                           const std::function<void(QPainter &)> &drawingBlock)
{
    // Written as negations so that NaN sizes are rejected as well as zero or negative ones.
    if (!(width > 0.0) || !(height > 0.0))
        return {};
    scale = std::max(scale, 1);
    // Rounds up so no partial pixel is lost: 10.3 points at scale 3 gives ceil(30.9) = 31 pixels.
    const int pixelWidth = static_cast<int>(std::ceil(width * scale));
    const int pixelHeight = static_cast<int>(std::ceil(height * scale));
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(opaque ? Qt::white : Qt::transparent);
    image.setDevicePixelRatio(scale);
    if (drawingBlock) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::TextAntialiasing);
        drawingBlock(painter);
    }
    return image;
}

QImage imageForSize(double width, double height, bool opaque,
                    const std::function<void(QPainter &)> &drawingBlock)
{
    // The screen scale is truncated, so 2.75 gives 2, and anything below 1 gives 1.
    const int scale = std::max(1, static_cast<int>(platform::DeviceInfo::screenScale()));
    return imageForSizeAtScale(width, height, opaque, scale, drawingBlock);
}
