/*
 * Gives the main screen's bounds as seen in an interface orientation, swapping width and height
 * for landscape. A shortcut uses the status bar's current orientation.
 */
#include "ui/UIViewExtensions.h"

#include "platform/ui/Screen.h"

QRectF getScreenBoundsForOrientation(platform::InterfaceOrientation orientation)
{
    QRectF bounds = platform::Screen::mainBounds();
    // A 320 × 480 screen gives 480 × 320 at origin zero in landscape; portrait bounds are returned
    // unchanged.
    if (platform::isLandscape(orientation))
        bounds = QRectF(0, 0, bounds.height(), bounds.width());
    return bounds;
}

QRectF getScreenBoundsForCurrentOrientation()
{
    return getScreenBoundsForOrientation(platform::Screen::statusBarOrientation());
}
