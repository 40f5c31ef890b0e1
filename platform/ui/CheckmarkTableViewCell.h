#pragma once

#include "platform/ui/TableViewCell.h"

namespace platform {

class ImageView;

// A row with a check box before its text: ticked or not, in normal and in editing mode alike
// (where accessories hide), so a list can be ticked and reordered at once. A press on the box
// tells the table's delegate as the round accessory button does
// (accessoryButtonTappedForRowWithIndexPath); a press elsewhere selects the row as usual.
class CheckmarkTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    explicit CheckmarkTableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);

    // Where a press reaches the box (cell coordinates): the row's height at the box.
    QRect checkBoxRect() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ImageView *m_box = nullptr;
    bool m_checked = false;
    bool m_pressedBox = false;
};

} // namespace platform
