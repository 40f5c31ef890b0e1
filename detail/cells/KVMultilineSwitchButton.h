#pragma once

#include "detail/cells/KVSwitchButton.h"

namespace platform {
class Label;
}

// A switch button with a second, bold line under its small title.
class KVMultilineSwitchButton : public KVSwitchButton
{
    Q_OBJECT

public:
    explicit KVMultilineSwitchButton(QWidget *parent = nullptr);

    platform::Label *subLabel() const { return m_subLabel; }
    void layoutSubviews() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSubLabelColours();

    platform::Label *m_subLabel = nullptr;
};
