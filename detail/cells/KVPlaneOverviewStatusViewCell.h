#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The flight status in its status colour.
class KVPlaneOverviewStatusViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 30;

    explicit KVPlaneOverviewStatusViewCell(QWidget *parent = nullptr);

    // [status pair]: the status code and the estimated arrival time.
    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
