#pragma once

#include "platform/ui/Button.h"

// A button that records every action it sends as a usage-analytics event, before the action
// reaches its target.
class KVBaseButton : public platform::Button
{
    Q_OBJECT
public:
    explicit KVBaseButton(QWidget *parent = nullptr);

protected:
    void sendAction(const Action &action, QObject *target) override;
};
