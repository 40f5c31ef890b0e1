#pragma once

#include <QMarginsF>
#include <QRectF>

namespace platform {

// Insets of a rectangle, in points (top, left, bottom, right).
struct EdgeInsets
{
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;

    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    QRectF inset(const QRectF &rect) const
    {
        return rect.adjusted(left, top, -right, -bottom);
    }
    friend bool operator==(const EdgeInsets &, const EdgeInsets &) = default;
};

// How a view's content fills its bounds: stretched, whole and as large as fits (centred),
// covering the bounds (centred and cut off at the edges), or at its own size in the centre.
enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

// Interface orientations, with the phone platform's values.
enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

inline bool isLandscape(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::LandscapeLeft
        || orientation == InterfaceOrientation::LandscapeRight;
}

// Masks of supported orientations, with the platform's bit values.
enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1u << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    InterfaceOrientationMaskLandscapeRight = 1u << 3,
    InterfaceOrientationMaskLandscapeLeft = 1u << 4,
};

// How text is broken or cut when it does not fit.
enum class LineBreakMode { WordWrap, CharacterWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// Autoresizing mask bits: how a view follows its superview's size changes.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1u << 0,
    AutoresizingFlexibleWidth = 1u << 1,
    AutoresizingFlexibleRightMargin = 1u << 2,
    AutoresizingFlexibleTopMargin = 1u << 3,
    AutoresizingFlexibleHeight = 1u << 4,
    AutoresizingFlexibleBottomMargin = 1u << 5,
};

} // namespace platform
