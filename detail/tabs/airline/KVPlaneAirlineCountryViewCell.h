#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

namespace platform {
class ImageView;
}

// The country of registration with its flag.
class KVPlaneAirlineCountryViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 49;

    explicit KVPlaneAirlineCountryViewCell(QWidget *parent = nullptr);

    // [country]; the same text names the flag image ("<country>.png").
    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }

    platform::ImageView *airlineFlagImageView() const { return m_flag; }
    void layoutSubviews() override;

private:
    platform::ImageView *m_flag = nullptr;
};
