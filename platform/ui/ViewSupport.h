#pragma once

#include "platform/ui/UIGeometry.h"

#include <QRect>

#include <functional>

class QWidget;

namespace platform {

// View behaviour that the phone platform gives every view and Qt widgets lack.

// Autoresizing: when the superview changes size, the view's frame follows by the mask's
// flexible parts (the change is shared among them, as the platform does).
void setAutoresizingMask(QWidget *view, unsigned mask);
unsigned autoresizingMask(const QWidget *view);

// A view's alpha (opacity of the view and everything in it), 1 by default. A view whose alpha
// is (nearly) 0 takes no mouse input, nor do the views in it: clicks, the wheel and hovering
// reach what lies beneath until its alpha rises again. A view made transparent for the mouse
// for a reason of its own stays so.
void setAlpha(QWidget *view, qreal alpha);
qreal alpha(const QWidget *view);

// Animates the view's alpha to the value over the duration (seconds) and then runs the
// completion with whether the animation ran to its end (false when another animation of the
// same property replaced it). The completion runs on the next pass of the event loop after the
// end; a view destroyed before then never completes.
void animateAlpha(QWidget *view, qreal to, double duration, std::function<void(bool finished)> completion = {});

// Animates the view's frame to the rectangle over the duration (seconds), likewise.
void animateFrame(QWidget *view, const QRect &to, double duration, std::function<void(bool finished)> completion = {});

} // namespace platform
