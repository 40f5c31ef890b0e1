#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The flight number, callsign and registration on one line.
class KVPlaneOverviewGeneralViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 30;

    explicit KVPlaneOverviewGeneralViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
