/*
 * Builds one history row: an image view as the background holding the row artwork, and five labels
 * in the content view. Selecting the row swaps the artwork for its highlighted version and
 * switches every label to white highlighted text. layoutSubviews places the labels with fixed
 * offsets, the timestamp across the top and the two caption/value pairs beneath it.
 */
#include "detail/tabs/history/KVPlaneHistoryViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

const QString kRowBackground = QStringLiteral("flight-history-table-bg.png");
const QString kRowBackgroundSelected = QStringLiteral("flight-history-table-highlighted-bg.png");

// Each label is parented to the content view and turns white while highlighted, so it stays
// readable on the selected artwork.
platform::Label *historyLabel(QWidget *parent, qreal size, const QColor &color)
{
    auto *label = new platform::Label(parent);
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), size));
    label->setTextColor(color);
    label->setHighlightedTextColor(Qt::white);
    return label;
}

} // namespace

KVPlaneHistoryViewCell::KVPlaneHistoryViewCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, QStringLiteral("PlaneHistoryCell"), parent)
{
    // The table's own selection look is turned off, and setSelected shows selection through the
    // artwork instead.
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_background = new platform::ImageView;
    // The starting size is 320 by kHeight (68).
    m_background->setGeometry(0, 0, 320, int(kHeight));
    setBackgroundView(m_background);
    showBackground(kRowBackground);
    QWidget *content = contentView();
    m_timestampLabel = historyLabel(content, 12, QColor(96, 104, 120));
    m_flightNoDescriptionLabel = historyLabel(content, 14, QColor(96, 104, 120));
    m_routeDescriptionLabel = historyLabel(content, 14, QColor(96, 104, 120));
    m_flightNoLabel = historyLabel(content, 14, QColor(33, 38, 48));
    m_routeLabel = historyLabel(content, 14, QColor(33, 38, 48));
}

void KVPlaneHistoryViewCell::showBackground(const QString &name)
{
    // The name is recorded even when the image view is gone, so backgroundImageName reports what
    // should be shown.
    m_backgroundName = name;
    if (m_background)
        m_background->setImage(platform::Image::named(name));
}

void KVPlaneHistoryViewCell::setSelected(bool selected, bool animated)
{
    platform::TableViewCell::setSelected(selected, animated);
    // The base class records the selection first, then the artwork and all five labels follow it.
    showBackground(selected ? kRowBackgroundSelected : kRowBackground);
    for (platform::Label *label : {m_timestampLabel, m_flightNoDescriptionLabel, m_routeDescriptionLabel,
                                   m_flightNoLabel, m_routeLabel})
        label->setHighlighted(selected);
}

void KVPlaneHistoryViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    // Example with a content width of 320: the timestamp sits at x 10 and is 300 wide; each
    // caption sits at x 10 and is 110 wide; each value starts at x 120 and is 190 wide; the rows
    // sit at y 24 and y 44, so the last one ends at 64, inside the 68-pixel row.
    const int width = contentView()->width();
    const int captionWidth = 110;
    m_timestampLabel->setGeometry(10, 4, width - 20, 18);
    m_flightNoDescriptionLabel->setGeometry(10, 24, captionWidth, 20);
    m_flightNoLabel->setGeometry(10 + captionWidth, 24, width - captionWidth - 20, 20);
    m_routeDescriptionLabel->setGeometry(10, 44, captionWidth, 20);
    m_routeLabel->setGeometry(10 + captionWidth, 44, width - captionWidth - 20, 20);
}
