/*
 * Declares the country row: a caption, a flag image and the country name, all children of the
 * content view and placed by layoutSubviews. The reuse identifier lets the table hand back a spare
 * row of this kind.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
class ImageView;
} // namespace platform

// The country with its flag. A row of the single-table detail design.
class planeDetailFlagCell : public platform::TableViewCell
{
    Q_OBJECT

public:
    static inline const QString kReuseIdentifier = QStringLiteral("flagCell");

    explicit planeDetailFlagCell(QWidget *parent = nullptr);

    platform::Label *countryName() const { return m_countryName; }
    platform::ImageView *flag() const { return m_flag; }
    platform::Label *countryTitle() const { return m_countryTitle; }

    void layoutSubviews() override;

private:
    platform::Label *m_countryName = nullptr;
    platform::ImageView *m_flag = nullptr;
    platform::Label *m_countryTitle = nullptr;
};
