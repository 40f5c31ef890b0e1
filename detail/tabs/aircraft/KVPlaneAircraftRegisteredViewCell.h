#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// When the aircraft was registered and where it is based.
class KVPlaneAircraftRegisteredViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 49;

    explicit KVPlaneAircraftRegisteredViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
