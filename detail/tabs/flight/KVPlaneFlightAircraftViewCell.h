#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The aircraft type, its maker, and the maker with the model.
class KVPlaneFlightAircraftViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 48;

    explicit KVPlaneFlightAircraftViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
