/*
 * Lays out the country row. The caption takes a 100-wide strip at x 10, and the flag, scaled with
 * its aspect kept to fit 36 wide by the row height less 14, sits at x 112, centred vertically. The
 * name starts 8 points after the flag, or at 112 when the flag has no image.
 */
#include "detail/v2/planeDetailFlagCell.h"

#include "detail/v2/planeDetailCellStyle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

planeDetailFlagCell::planeDetailFlagCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    m_countryTitle = planeDetailCellStyle::makeCaption(contentView());
    m_flag = new platform::ImageView(contentView());
    m_flag->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_countryName = planeDetailCellStyle::makeValue(contentView());
}

void planeDetailFlagCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const int h = contentView()->height();
    m_countryTitle->setGeometry(10, 0, 100, h);
    const QSizeF flag = m_flag->image().size();
    // A 60 by 40 flag in a 44-high row fits 36 by 24 at y 10, and the name then starts at x 156.
    const QSizeF fit = flag.isEmpty() ? QSizeF(0, 0) : flag.scaled(QSizeF(36, h - 14), Qt::KeepAspectRatio);
    m_flag->setGeometry(112, int((h - fit.height()) / 2), int(fit.width()), int(fit.height()));
    const int textX = 112 + (fit.width() > 0 ? int(fit.width()) + 8 : 0);
    m_countryName->setGeometry(textX, 0, std::max(0, w - textX - 10), h);
}
