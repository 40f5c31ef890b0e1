#pragma once

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
} // namespace platform

// A caption and one value across the row. A row of the single-table detail design.
class planeDetailLongCell : public platform::TableViewCell
{
    Q_OBJECT

public:
    static inline const QString kReuseIdentifier = QStringLiteral("longCell");

    explicit planeDetailLongCell(QWidget *parent = nullptr);

    platform::Label *titleLabel() const { return m_titleLabel; }
    platform::Label *dataLabel() const { return m_dataLabel; }

    void layoutSubviews() override;

private:
    platform::Label *m_titleLabel = nullptr;
    platform::Label *m_dataLabel = nullptr;
};
