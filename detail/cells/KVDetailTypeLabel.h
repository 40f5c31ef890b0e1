#pragma once

#include "platform/ui/Label.h"

// A caption of the detail screens: grey-blue text in "Collator".
class KVDetailTypeLabel : public platform::Label
{
    Q_OBJECT

public:
    explicit KVDetailTypeLabel(qreal pointSize = 12, QWidget *parent = nullptr);
};
