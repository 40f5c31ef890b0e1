#pragma once

#include "platform/ui/Image.h"

#include <QString>

namespace platform {

// The title and the two images of one tab. The images are drawn as they are (finished images):
// `image` when the tab is not selected, `selectedImage` when it is.
struct TabBarItem
{
    QString title;
    Image image;
    Image selectedImage;
};

} // namespace platform
