#pragma once

#include "platform/ui/UIGeometry.h"

#include <QRectF>

namespace platform {

// The device screen as the application sees it: the bounds of the main screen in points, in
// portrait, and the status bar's current orientation. On the desktop the "screen" is the
// application window; the window keeps these in step with its size. Tests set them directly.
class Screen
{
public:
    // The main screen's bounds (origin 0, 0); 390 x 844 until something sets it.
    static QRectF mainBounds();
    static void setMainBounds(const QRectF &bounds);

    static InterfaceOrientation statusBarOrientation();
    static void setStatusBarOrientation(InterfaceOrientation orientation);

    // Back to the defaults (tests).
    static void reset();
};

} // namespace platform
