/*
 * Declares the single-field SELCAL row, which at 30 points is the shortest fixed height in the
 * Aircraft tab.
 */
#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

// The SELCAL code.
class KVPlaneAircraftSelcalViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 30;

    explicit KVPlaneAircraftSelcalViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }
};
