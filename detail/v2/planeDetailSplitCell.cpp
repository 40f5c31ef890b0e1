/*
 * Splits a row into two halves, each a 56-wide caption followed by its value. It uses captions one
 * size smaller in bold and 13-point values of up to two lines.
 */
#include "detail/v2/planeDetailSplitCell.h"

#include "detail/v2/planeDetailCellStyle.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

planeDetailSplitCell::planeDetailSplitCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    m_titleOneLabel = planeDetailCellStyle::makeCaption(contentView());
    m_titleTwoLabel = planeDetailCellStyle::makeCaption(contentView());
    m_dataOneLabel = planeDetailCellStyle::makeValue(contentView());
    m_dataTwoLabel = planeDetailCellStyle::makeValue(contentView());
    // Two values share the row: a size smaller, and a long one ("549 mph / 477 kts" on a
    // narrow screen) takes a second line rather than being cut.
    for (platform::Label *value : {m_dataOneLabel, m_dataTwoLabel}) {
        value->setFont(platform::Fonts::systemFont(13));
        value->setNumberOfLines(2);
    }
    for (platform::Label *caption : {m_titleOneLabel, m_titleTwoLabel})
        caption->setFont(platform::Fonts::boldSystemFont(11));
}

void planeDetailSplitCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    // On a 320-wide row the half is 160. The left value starts at x 66 and is 92 wide; the right
    // caption starts at 162, and its value at 218, 98 wide. Widths stop at 0 on very narrow rows.
    const int half = contentView()->width() / 2;
    const int h = contentView()->height();
    constexpr int kCaption = 56;
    m_titleOneLabel->setGeometry(10, 0, kCaption, h);
    m_dataOneLabel->setGeometry(10 + kCaption, 0, std::max(0, half - kCaption - 12), h);
    m_titleTwoLabel->setGeometry(half + 2, 0, kCaption, h);
    m_dataTwoLabel->setGeometry(half + 2 + kCaption, 0, std::max(0, half - kCaption - 6), h);
}
