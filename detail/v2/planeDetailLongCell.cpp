#include "detail/v2/planeDetailLongCell.h"

#include "detail/v2/planeDetailCellStyle.h"
#include "platform/ui/Label.h"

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
    m_titleLabel->setGeometry(10, 0, 100, h);
    m_dataLabel->setGeometry(112, 0, std::max(0, w - 122), h);
}
