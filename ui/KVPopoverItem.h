#pragma once

#include "ui/KVBaseButton.h"

#include "platform/ui/Image.h"

// One cell of a popover menu: an image above a title of up to two lines, 70 x 85.
class KVPopoverItem : public KVBaseButton
{
    Q_OBJECT
public:
    // The highlighted image may be null; the action is sent on a press released inside.
    KVPopoverItem(const QString &title, const platform::Image &image, const platform::Image &highlightedImage,
                  QObject *target, Action action, QWidget *parent = nullptr);

    void layoutSubviews() override;
};
