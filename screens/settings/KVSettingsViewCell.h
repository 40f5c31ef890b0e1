#pragma once

#include "platform/ui/TableViewCell.h"

#include <QPair>
#include <QPointer>
#include <QString>

// A row of the settings screen: subtitle style in the "Collator" face, with an optional control
// laid out under the texts across the row (the bottom accessory view).
class KVSettingsViewCell : public platform::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("SettingsCell");

    explicit KVSettingsViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Subtitle,
                                const QString &reuseIdentifier = kReuseIdentifier, QWidget *parent = nullptr);

    QWidget *bottomAccessoryView() const { return m_bottomAccessoryView; }
    // Null removes the present view from the row (and deletes it); a view is placed at
    // (10, 40, content width - 20, its own height), resizes with the row and belongs to it.
    void setBottomAccessoryView(QWidget *view);

    // The title at y 16, the description at y 45 and the row's width - 40 wide, the accessory
    // view at y 10.
    void layoutSubviews() override;

    // The height of a row with the pair [title, description] at the given width: 45 without a
    // description, else the description's wrapped height in "Collator" 12 plus 65.
    static qreal heightWithData(const QPair<QString, QString> &data, qreal maxWidth);

private:
    QPointer<QWidget> m_bottomAccessoryView;
};
