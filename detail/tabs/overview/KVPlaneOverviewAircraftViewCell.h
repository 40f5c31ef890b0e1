#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

namespace platform {
class ImageView;
}

// The aircraft type, maker and model, with the technical drawing beside them.
class KVPlaneOverviewAircraftViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 125;

    explicit KVPlaneOverviewAircraftViewCell(QWidget *parent = nullptr);

    // [type, name list (maker, model, engines), maker text]
    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }

    platform::ImageView *planeImageView() const { return m_planeImageView; }
    void layoutSubviews() override;

private:
    platform::ImageView *m_planeImageView = nullptr;
};
