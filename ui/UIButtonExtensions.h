#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <QString>

// Button factories.

// A custom button with a bold 12 pt title on the given backgrounds (the highlighted one may be
// null); the action is sent on a press released inside.
platform::Button *createButtonWithTitle(const QString &title, const platform::Image &normalBackground,
                                        const platform::Image &highlightedBackground, QObject *target,
                                        platform::Button::Action action, QWidget *parent = nullptr);

// A navigation bar back button: the arrow-shaped back artwork, 60 pt wide.
platform::Button *backNavButtonWithTitle(const QString &title, QObject *target, platform::Button::Action action,
                                         QWidget *parent = nullptr);
