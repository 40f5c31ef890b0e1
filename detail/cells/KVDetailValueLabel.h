#pragma once

#include "platform/ui/Label.h"

// A value of the detail screens: dark text in "Collator".
class KVDetailValueLabel : public platform::Label
{
    Q_OBJECT

public:
    explicit KVDetailValueLabel(qreal pointSize = 14, QWidget *parent = nullptr);
};
