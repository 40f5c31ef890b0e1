/*
 * Places a caption and a value of up to two lines across the row. The caption gets 45% of the
 * width, kept between 100 and 170, and the value takes the rest less the margins.
 */
#include "detail/v2/planeDetailLongCell.h"

#include "detail/v2/planeDetailCellStyle.h"
#include "platform/ui/Label.h"

#include <algorithm>

planeDetailLongCell::planeDetailLongCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    m_titleLabel = planeDetailCellStyle::makeCaption(contentView());
    m_dataLabel = planeDetailCellStyle::makeValue(contentView());
    m_dataLabel->setNumberOfLines(2);
}

void planeDetailLongCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const int h = contentView()->height();
    // A 320-wide row gives a 144-wide caption, with the value at x 158 and 152 wide.
    const int captionWidth = std::clamp(int(w * 0.45), 100, 170);
    m_titleLabel->setGeometry(10, 0, captionWidth, h);
    m_dataLabel->setGeometry(14 + captionWidth, 0, std::max(0, w - captionWidth - 24), h);
}
