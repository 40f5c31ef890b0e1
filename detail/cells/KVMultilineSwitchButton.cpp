/*
 * Adds a bold second line under the switch button's small centred title. The constructor styles
 * both lines. layoutSubviews moves the title up 7 points and puts the second line at y 18, and
 * both layout and painting recolour the second line from the button's highlighted and selected
 * states.
 */
#include "detail/cells/KVMultilineSwitchButton.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

using namespace platform;

KVMultilineSwitchButton::KVMultilineSwitchButton(QWidget *parent) : KVSwitchButton(parent)
{
    m_subLabel = new Label(this);
    m_subLabel->setFont(Fonts::boldSystemFont(12));
    m_subLabel->setTextAlignment(Qt::AlignHCenter);
    m_subLabel->setText(QStringLiteral("    "));
    m_subLabel->setShadowOffset(QPointF(0, 1));
    m_subLabel->setTextColor(QColor(85, 93, 115));
    m_subLabel->setShadowColor(Qt::white);
    titleLabel()->setFont(Fonts::systemFont(10));
    titleLabel()->setTextAlignment(Qt::AlignHCenter);
}

void KVMultilineSwitchButton::updateSubLabelColours()
{
    // The second line follows the pressed and selected states with the title.
    const bool lit = isHighlighted() || isSelected();
    m_subLabel->setTextColor(lit ? QColor(Qt::white) : QColor(85, 93, 115));
    m_subLabel->setShadowColor(lit ? QColor(126, 126, 135) : QColor(Qt::white));
}

void KVMultilineSwitchButton::layoutSubviews()
{
    KVSwitchButton::layoutSubviews();
    updateSubLabelColours();
    QRect title = titleLabel()->geometry();
    titleLabel()->setGeometry(0, title.y() - 7, width(), title.height());
    m_subLabel->setGeometry(0, 18, width(), 12);
}

void KVMultilineSwitchButton::paintEvent(QPaintEvent *event)
{
    // The second line is also recoloured before every paint, because a press or selection change
    // may repaint without a new layout.
    updateSubLabelColours();
    KVSwitchButton::paintEvent(event);
}
