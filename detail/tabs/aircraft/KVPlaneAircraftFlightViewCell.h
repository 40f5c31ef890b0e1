/*
 * Declares the identifiers row; its 49-point kHeight is the height the Aircraft tab returns for
 * the Flight row.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// Flight number, callsign, registration and hex code.
class KVPlaneAircraftFlightViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 49;

    explicit KVPlaneAircraftFlightViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
