/*
 * Shows the aircraft type beside its technical drawing, fetched through the shared image loader.
 * loadDrawing cancels any earlier load, clears the drawing and hides the light plate. The drawing
 * and plate appear only when an image arrives for the address the row still holds. prepareForReuse
 * clears the same state, and layoutSubviews fits the drawing, aspect kept, centred in the area to
 * the right of the captions.
 */
#include "detail/v2/planeDetailImageCell.h"

#include "detail/v2/planeDetailCellStyle.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPalette>
#include <QPointer>

planeDetailImageCell::planeDetailImageCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    // The drawing's dark lines on a light plate, readable on the row's dark blue.
    m_drawingPlate = new QWidget(contentView());
    m_drawingPlate->setAutoFillBackground(true);
    QPalette plate = m_drawingPlate->palette();
    plate.setColor(QPalette::Window, QColor(236, 241, 248));
    m_drawingPlate->setPalette(plate);
    m_drawingPlate->hide();
    m_planeImage = new platform::ImageView(contentView());
    m_planeImage->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_planeTypeTitle = planeDetailCellStyle::makeCaption(contentView());
    m_planeType = planeDetailCellStyle::makeValue(contentView());
}

void planeDetailImageCell::loadDrawing(const QUrl &url)
{
    // With the same address and a drawing already shown nothing is reloaded, so a table reload
    // leaves the row steady.
    if (url == m_drawingUrl && !m_planeImage->image().isNull())
        return;
    platform::ImageLoader::shared().cancel(m_ticket);
    m_ticket = 0;
    m_drawingUrl = url;
    m_planeImage->setImage(platform::Image());
    m_drawingPlate->hide();
    QPointer<planeDetailImageCell> self(this);
    m_ticket = platform::ImageLoader::shared().load(url, this, [self, url](const QImage &image) {
        // A row reused for another aircraft type has moved on to another address.
        if (!self || self->m_drawingUrl != url || image.isNull())
            return;
        self->m_planeImage->setImage(platform::Image(image));
        self->m_drawingPlate->show();
        // The drawing's size is known only now, so the row is laid out again.
        self->layoutSubviews();
    });
}

void planeDetailImageCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    platform::ImageLoader::shared().cancel(m_ticket);
    m_ticket = 0;
    m_drawingUrl = QUrl();
    m_planeImage->setImage(platform::Image());
    m_drawingPlate->hide();
}

void planeDetailImageCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const int h = contentView()->height();
    m_planeTypeTitle->setGeometry(10, 6, 110, 20);
    m_planeType->setGeometry(10, 28, 110, 24);
    // In a 320 by 88 row the area is 186 by 76 at (124, 6); a 400 by 200 drawing fits 152 by 76
    // and is placed at x 141.
    const QRect area(124, 6, std::max(0, w - 134), std::max(0, h - 12));
    m_drawingPlate->setGeometry(area);
    const QSizeF size = m_planeImage->image().size();
    if (size.isEmpty()) {
        // With no image the view takes the whole area.
        m_planeImage->setGeometry(area);
        return;
    }
    const QSizeF fit = size.scaled(area.size(), Qt::KeepAspectRatio);
    m_planeImage->setGeometry(int(area.x() + (area.width() - fit.width()) / 2),
                              int(area.y() + (area.height() - fit.height()) / 2), int(fit.width()), int(fit.height()));
}
