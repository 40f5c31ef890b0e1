#pragma once

#include "platform/ui/Button.h"

// A segment-like toggle: the light switch artwork when off; when pressed or selected it shows
// the tray behind it through a transparent background, with white text.
class KVSwitchButton : public platform::Button
{
    Q_OBJECT

public:
    explicit KVSwitchButton(QWidget *parent = nullptr);
};
