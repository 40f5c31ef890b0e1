#pragma once

#include "platform/ui/UIGeometry.h"

#include <QRectF>

// Screen-bounds helpers.

// The main screen's bounds; in the two landscape orientations the origin is zero and width
// and height are swapped.
QRectF getScreenBoundsForOrientation(platform::InterfaceOrientation orientation);

// The same for the status bar's current orientation.
QRectF getScreenBoundsForCurrentOrientation();
