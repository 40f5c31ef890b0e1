#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The flight's distance and its departure and arrival terminals.
class KVPlaneFlightRouteViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 63;

    explicit KVPlaneFlightRouteViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
