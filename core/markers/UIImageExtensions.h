#pragma once

#include <QImage>
#include <QPainter>

#include <functional>

// Offscreen drawing: an image of `width` x `height` points at the screen scale (the integer
// part of platform::DeviceInfo::screenScale(), at least 1), cleared to transparent unless
// `opaque` (then white), with `drawingBlock` run on a painter whose coordinates are points.
// A null image when either size is 0 or less. The image's device pixel ratio is the scale.
QImage imageForSize(double width, double height, bool opaque,
                    const std::function<void(QPainter &)> &drawingBlock);

// The same at an explicit scale (the marker renderer draws at its own `deviceScale`).
QImage imageForSizeAtScale(double width, double height, bool opaque, int scale,
                           const std::function<void(QPainter &)> &drawingBlock);
