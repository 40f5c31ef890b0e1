#pragma once

#include "platform/ui/TableViewCell.h"

#include <QUrl>

namespace platform {
class Label;
class ImageView;
} // namespace platform

// The aircraft type with its technical drawing. A row of the single-table detail design.
class planeDetailImageCell : public platform::TableViewCell
{
    Q_OBJECT

public:
    static inline const QString kReuseIdentifier = QStringLiteral("imageCell");

    explicit planeDetailImageCell(QWidget *parent = nullptr);

    platform::ImageView *planeImage() const { return m_planeImage; }
    platform::Label *planeType() const { return m_planeType; }
    platform::Label *planeTypeTitle() const { return m_planeTypeTitle; }

    // Loads the drawing at the address into the image view. A load still running for an
    // earlier address is cancelled, so a reused row never shows a stale drawing.
    void loadDrawing(const QUrl &url);
    const QUrl &drawingUrl() const { return m_drawingUrl; }
    void prepareForReuse() override;

    void layoutSubviews() override;

private:
    platform::ImageView *m_planeImage = nullptr;
    platform::Label *m_planeType = nullptr;
    platform::Label *m_planeTypeTitle = nullptr;
    QWidget *m_drawingPlate = nullptr;
    QUrl m_drawingUrl;
    quint64 m_ticket = 0;
};
