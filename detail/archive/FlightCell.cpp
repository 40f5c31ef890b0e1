/*
 * Builds the flight list's row: a rounded card set as the background view, plus five labels on the
 * content view that layoutSubviews places in three lines. The constructor makes the labels, and
 * labelWithTag hands them to the list by tag. Selection reaches the card through setSelected,
 * because the cell's own selection style is set to draw nothing.
 */
#include "detail/archive/FlightCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The rounded card behind a row's labels; bluish while the row is selected.
class FlightCellCard : public QWidget
{
public:
    using QWidget::QWidget;

    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The half-point insets put the one-point outline on pixel centres, so antialiasing draws
        // it sharp. The card sits 8.5 points in from each side and 4.5 from top and bottom, which
        // leaves a gap between neighbouring rows.
        card.addRoundedRect(QRectF(rect()).adjusted(8.5, 4.5, -8.5, -4.5), 7, 7);
        // An alpha of 238 out of 255 lets the cloth show faintly through an unselected card.
        painter.fillPath(card, m_selected ? QColor(214, 228, 247) : QColor(255, 255, 255, 238));
        painter.setPen(QPen(QColor(150, 150, 140), 1));
        painter.drawPath(card);
    }

private:
    bool m_selected = false;
};

platform::Label *flightCellLabel(QWidget *parent, qreal size, const QColor &color)
{
    auto *label = new platform::Label(parent);
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), size));
    label->setTextColor(color);
    return label;
}

} // namespace

FlightCell::FlightCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, QStringLiteral("FlightCell"), parent)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    setBackgroundView(new FlightCellCard);
    QWidget *content = contentView();
    const QColor captionColour(104, 108, 118);
    const QColor valueColour(28, 32, 40);
    m_timeStamp = flightCellLabel(content, 12, QColor(70, 96, 140));
    m_titleFlightno = flightCellLabel(content, 14, captionColour);
    m_titleRoute = flightCellLabel(content, 14, captionColour);
    m_flightno = flightCellLabel(content, 14, valueColour);
    m_route = flightCellLabel(content, 14, valueColour);
}

platform::Label *FlightCell::labelWithTag(int tag) const
{
    switch (tag) {
    case 1: return m_flightno;
    case 2: return m_route;
    case 3: return m_timeStamp;
    case 4: return m_titleFlightno;
    case 5: return m_titleRoute;
    default: return nullptr;
    }
}

void FlightCell::setSelected(bool selected, bool animated)
{
    platform::TableViewCell::setSelected(selected, animated);
    // The cast yields null if the background view has been replaced by another widget; in that
    // case only the base selection changes.
    if (auto *card = dynamic_cast<FlightCellCard *>(backgroundView()))
        card->setSelected(selected);
}

void FlightCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int width = contentView()->width();
    const int left = 20;
    const int captionWidth = 110;
    // The three lines sit at y 9, 28 and 47, each 20 points in from both sides. For example, a
    // 320-wide content view puts each value at x 130 with a width of 170, so it ends at 300.
    m_timeStamp->setGeometry(left, 9, width - 2 * left, 18);
    m_titleFlightno->setGeometry(left, 28, captionWidth, 19);
    m_flightno->setGeometry(left + captionWidth, 28, width - captionWidth - 2 * left, 19);
    m_titleRoute->setGeometry(left, 47, captionWidth, 19);
    m_route->setGeometry(left + captionWidth, 47, width - captionWidth - 2 * left, 19);
}
