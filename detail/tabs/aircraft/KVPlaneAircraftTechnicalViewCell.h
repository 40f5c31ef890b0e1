#pragma once

#include "detail/cells/KVDetailTableViewCell.h"

namespace platform {
class ImageView;
}

// The technical drawing with the airframe's construction, line, model and series numbers and
// its roll-out, first-flight and first-delivery dates.
class KVPlaneAircraftTechnicalViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 185;

    explicit KVPlaneAircraftTechnicalViewCell(QWidget *parent = nullptr);

    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }

    platform::ImageView *planeImageView() const { return m_planeImageView; }
    void layoutSubviews() override;

private:
    platform::ImageView *m_planeImageView = nullptr;
};
