#pragma once

#include "platform/ui/Button.h"

// The application's styled push button: stretchable grey backgrounds and a title in the
// shipped "Collator" font. With an image, image and title sit side by side 5 pt apart.
class KVButton : public platform::Button
{
    Q_OBJECT
public:
    explicit KVButton(QWidget *parent = nullptr);

    void setup();
    void layoutSubviews() override;
};
