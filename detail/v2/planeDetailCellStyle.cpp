/*
 * Makes the labels of the single-table detail rows. A caption is bold 12-point light blue-grey and
 * a value is 14-point white, both on a transparent background so the row's colour shows through.
 */
#include "detail/v2/planeDetailCellStyle.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

namespace planeDetailCellStyle {

namespace {

platform::Label *makeLabel(QWidget *parent, const QFont &font, const QColor &color)
{
    auto *label = new platform::Label(parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

} // namespace

platform::Label *makeCaption(QWidget *parent)
{
    return makeLabel(parent, platform::Fonts::boldSystemFont(12), QColor(160, 186, 222));
}

platform::Label *makeValue(QWidget *parent)
{
    return makeLabel(parent, platform::Fonts::systemFont(14), Qt::white);
}

} // namespace planeDetailCellStyle
