#include "detail/v2/planeDetailSplitCell.h"

#include "detail/v2/planeDetailCellStyle.h"
#include "platform/ui/Label.h"

planeDetailSplitCell::planeDetailSplitCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    m_titleOneLabel = planeDetailCellStyle::makeCaption(contentView());
    m_titleTwoLabel = planeDetailCellStyle::makeCaption(contentView());
    m_dataOneLabel = planeDetailCellStyle::makeValue(contentView());
    m_dataTwoLabel = planeDetailCellStyle::makeValue(contentView());
}

void planeDetailSplitCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int half = contentView()->width() / 2;
    const int h = contentView()->height();
    m_titleOneLabel->setGeometry(10, 0, 70, h);
    m_dataOneLabel->setGeometry(80, 0, std::max(0, half - 84), h);
    m_titleTwoLabel->setGeometry(half + 6, 0, 70, h);
    m_dataTwoLabel->setGeometry(half + 76, 0, std::max(0, half - 80), h);
}
