/*
 * Declares the aircraft general row; its kHeight of 68 leaves room for the cell's two lines of
 * fields.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The aircraft type, maker, model and engines.
class KVPlaneAircraftGeneralViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 68;

    explicit KVPlaneAircraftGeneralViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
