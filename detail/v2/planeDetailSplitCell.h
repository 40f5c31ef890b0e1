#pragma once

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
} // namespace platform

// Two captions with their values side by side. A row of the single-table detail design.
class planeDetailSplitCell : public platform::TableViewCell
{
    Q_OBJECT

public:
    static inline const QString kReuseIdentifier = QStringLiteral("splitCell");

    explicit planeDetailSplitCell(QWidget *parent = nullptr);

    platform::Label *titleOneLabel() const { return m_titleOneLabel; }
    platform::Label *titleTwoLabel() const { return m_titleTwoLabel; }
    platform::Label *dataOneLabel() const { return m_dataOneLabel; }
    platform::Label *dataTwoLabel() const { return m_dataTwoLabel; }

    void layoutSubviews() override;

private:
    platform::Label *m_titleOneLabel = nullptr;
    platform::Label *m_titleTwoLabel = nullptr;
    platform::Label *m_dataOneLabel = nullptr;
    platform::Label *m_dataTwoLabel = nullptr;
};
