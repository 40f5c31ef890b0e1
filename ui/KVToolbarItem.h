#pragma once

#include "ui/KVBaseButton.h"

#include "platform/ui/Image.h"

// A toolbar button: an icon above a small title, on a background that darkens while the item
// is pressed or selected. The owner marks the item of an open menu as selected.
class KVToolbarItem : public KVBaseButton
{
    Q_OBJECT
public:
    // The highlighted icon may be null; the action is sent on a press released inside.
    KVToolbarItem(const QString &title, const platform::Image &image, const platform::Image &highlightedImage,
                  QObject *target, Action action, QWidget *parent = nullptr);

    platform::Image backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const platform::Image &image);
    platform::Image backgroundImageHighlighted() const { return m_backgroundImageHighlighted; }
    void setBackgroundImageHighlighted(const platform::Image &image);

    void layoutSubviews() override;

private:
    platform::Image m_backgroundImage;
    platform::Image m_backgroundImageHighlighted;
};
