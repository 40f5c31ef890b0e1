#pragma once

#include "platform/foundation/HttpResult.h"

#include <QImage>

namespace platform {

// Reads an HTTP reply's body as an image (any format Qt can read). Ask for the bytes
// (HttpReplyKind::Data), then decode them here in the completion.
class ImageReply
{
public:
    // The decoded image. A successful reply whose body is not an image becomes a failure:
    // `result` then reads HttpError::InvalidContent with the text "The reply is not an image."
    // and the answer is a null image; a failed reply is left as it is.
    static QImage decode(HttpResult &result);
};

} // namespace platform
