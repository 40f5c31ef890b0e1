/*
 * Sets the grey-blue caption colour and the detail font at the given point size; callers set the
 * text.
 */
#include "detail/cells/KVDetailTypeLabel.h"

#include "platform/ui/Fonts.h"

KVDetailTypeLabel::KVDetailTypeLabel(qreal pointSize, QWidget *parent) : platform::Label(parent)
{
    setTextColor(QColor(149, 157, 172));
    setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), pointSize));
}
