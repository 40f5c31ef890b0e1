/*
 * Styles the settings rows and places an optional full-width control under their texts. The
 * constructor sets fonts and colours once. layoutSubviews moves the labels to fixed offsets after
 * every base layout. heightWithData measures a description with the same face, size and wrapping
 * as the detail label, so the reserved height fits the drawn text.
 */
#include "screens/settings/KVSettingsViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewSupport.h"

#include <limits>

using namespace platform;

namespace {

// One face name serves the labels and the height measurement, which must agree for rows to fit.
const QString kSettingsCellFont = QStringLiteral("Collator");

} // namespace

KVSettingsViewCell::KVSettingsViewCell(TableViewCellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(style, reuseIdentifier, parent)
{
    Label *title = textLabel();
    title->setFont(Fonts::fontWithName(kSettingsCellFont, 16));
    title->setTextColor(QColor(98, 103, 117));
    title->setBackgroundColor(Qt::transparent);
    Label *detail = detailTextLabel();
    detail->setFont(Fonts::fontWithName(kSettingsCellFont, 12));
    detail->setTextColor(QColor(191, 194, 199));
    detail->setBackgroundColor(Qt::transparent);
    // Unlimited word-wrapped lines let a long description grow downward into the height
    // heightWithData reserves.
    detail->setNumberOfLines(0);
    detail->setLineBreakMode(LineBreakMode::WordWrap);
}

void KVSettingsViewCell::setBottomAccessoryView(QWidget *view)
{
    if (view == m_bottomAccessoryView)
        return;
    // The pointer is cleared before the old view is scheduled for deletion, so a layout running in
    // between no longer repositions it.
    if (QWidget *old = m_bottomAccessoryView.data()) {
        m_bottomAccessoryView = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (!view)
        return;
    m_bottomAccessoryView = view;
    QWidget *content = contentView();
    view->setParent(content);
    // Placed 40 down, under the title, with a 10 inset on each side. layoutSubviews reapplies this
    // after every base layout.
    view->setGeometry(10, 40, content->width() - 20, view->height());
    setAutoresizingMask(view, AutoresizingFlexibleWidth);
    view->show();
}

void KVSettingsViewCell::layoutSubviews()
{
    // The base layout runs first; the fixed offsets below then override its positions.
    TableViewCell::layoutSubviews();
    Label *title = textLabel();
    title->move(title->x(), 16);
    Label *detail = detailTextLabel();
    // Width minus 40 is the width the controller passes to heightWithData, so wrapping here and in
    // the measurement agree.
    detail->setGeometry(detail->x(), 45, width() - 40, detail->height());
    if (QWidget *accessory = accessoryView())
        accessory->move(accessory->x(), 10);
    if (QWidget *bottom = m_bottomAccessoryView.data())
        bottom->setGeometry(10, 40, contentView()->width() - 20, bottom->height());
}

qreal KVSettingsViewCell::heightWithData(const QPair<QString, QString> &data, qreal maxWidth)
{
    // A row without a description is 45 tall whatever the width.
    if (data.second.isEmpty())
        return 45;
    const QSizeF size = TextMeasurer::shared().sizeWithFont(
        data.second, Fonts::fontWithName(kSettingsCellFont, 12),
        QSizeF(maxWidth, std::numeric_limits<qreal>::max()), LineBreakMode::WordWrap);
    // Example: a description wrapping to 30 high gives a row of 95.
    return size.height() + 65;
}
