/*
 * Sets the dark value colour and the detail font at the given point size; callers set the text.
 */
#include "detail/cells/KVDetailValueLabel.h"

#include "platform/ui/Fonts.h"

KVDetailValueLabel::KVDetailValueLabel(qreal pointSize, QWidget *parent) : platform::Label(parent)
{
    setTextColor(QColor(66, 68, 77));
    setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), pointSize));
}
