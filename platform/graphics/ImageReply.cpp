/*
 * Turns a finished HTTP reply's body into a QImage, and marks a successful reply whose bytes Qt
 * cannot decode as failed.
 */
#include "platform/graphics/ImageReply.h"

namespace platform {

QImage ImageReply::decode(HttpResult &result)
{
    if (!result.success)
        return QImage();
    QImage image = QImage::fromData(result.body);
    if (image.isNull()) {
        result.success = false;
        result.error = HttpError::InvalidContent;
        result.errorText = QStringLiteral("The reply is not an image.");
    }
    return image;
}

} // namespace platform
