#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Images among the application's shipped resources (see Bundle), decoded once and cached.
class BundleImages
{
public:
    // The image with that file name ("plane.png"; "plane" means "plane.png"). On a screen
    // scale of 2 or more a "name@2x.ext" variant is preferred when present, and the image's
    // device pixel ratio is set to 2; otherwise the plain file is read at ratio 1. A null image
    // when neither exists or the file is not an image. Safe from any thread.
    static QImage imageNamed(const QString &name);

    // Forgets the decoded images (tests that change the resources or the screen scale).
    static void reset();
};

} // namespace platform
