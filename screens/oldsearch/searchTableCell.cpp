/*
 * Lays out one row of the older search list as four labels in a two by two grid. The bold
 * registration and flight sit on top, with the softer type and route below, in the left and right
 * halves of the width. The constructor creates the labels once. The table's data source fills
 * them, and layoutSubviews places them on every layout pass.
 */
#include "screens/oldsearch/searchTableCell.h"

#include "platform/foundation/Format.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

namespace {

const QColor kStrongText(45, 48, 56);
const QColor kSoftText(120, 123, 129);

// All four labels share the font family, white text when the row is highlighted and a transparent
// background. Only size, weight, colour and alignment differ between them.
platform::Label *makeRowLabel(QWidget *parent, int size, bool bold, const QColor &color, Qt::Alignment alignment)
{
    auto *label = new platform::Label(parent);
    QFont font = platform::Fonts::fontWithName(QStringLiteral("Collator"), size);
    font.setBold(bold);
    label->setFont(font);
    label->setTextColor(color);
    label->setHighlightedTextColor(Qt::white);
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

searchTableCell::searchTableCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    m_regLabel = makeRowLabel(contentView(), 17, true, kStrongText, Qt::AlignLeft);
    m_flightNoLabel = makeRowLabel(contentView(), 15, true, kStrongText, Qt::AlignRight);
    m_typeLabel = makeRowLabel(contentView(), 13, false, kSoftText, Qt::AlignLeft);
    m_routeLabel = makeRowLabel(contentView(), 13, false, kSoftText, Qt::AlignRight);
}

QString searchTableCell::flightText(const QString &flightNumber, const QString &callsign)
{
    // Examples: "BA123" with "BAW123" gives "BA123 / BAW123", while "123" or an empty flight
    // number gives the callsign alone.
    if (flightNumber.size() > 3)
        return platform::format(QStringLiteral("%@ / %@"), {flightNumber, callsign});
    return callsign;
}

void searchTableCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    // Leaves 10 px at each edge and 10 px between the columns. A width of 320 gives columns 145
    // wide, with the right column starting at x = 165.
    const int half = (w - 30) / 2;
    m_regLabel->setGeometry(10, 4, half, 24);
    m_flightNoLabel->setGeometry(w - 10 - half, 4, half, 24);
    m_typeLabel->setGeometry(10, 27, half, 18);
    m_routeLabel->setGeometry(w - 10 - half, 27, half, 18);
}
