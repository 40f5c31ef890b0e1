/*
 * Shows a row whose leading image view serves as a check box, swapping its picture with the
 * checked state. A left press and release that both land in the box become
 * accessoryButtonTapped(), and every other press is left to the ordinary cell handling.
 */
#include "platform/ui/CheckmarkTableViewCell.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

#include <QMouseEvent>

namespace platform {

CheckmarkTableViewCell::CheckmarkTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(TableViewCellStyle::Default, reuseIdentifier, parent)
{
    m_box = imageView();
    m_box->setImage(Image::named(QStringLiteral("table-checkbox.png")));
}

void CheckmarkTableViewCell::setChecked(bool checked)
{
    m_checked = checked;
    m_box->setImage(Image::named(checked ? QStringLiteral("table-checkbox-checked.png")
                                               : QStringLiteral("table-checkbox.png")));
}

QRect CheckmarkTableViewCell::checkBoxRect() const
{
    return QRect(contentView()->x(), 0, m_box->geometry().right() + 6, height());
}

void CheckmarkTableViewCell::mousePressEvent(QMouseEvent *event)
{
    // Remembered so the release knows whether this press belonged to the box; a right press, or
    // one outside the box, goes to the cell for selection.
    m_pressedBox = event->button() == Qt::LeftButton && checkBoxRect().contains(event->position().toPoint());
    if (m_pressedBox)
        event->accept();
    else
        TableViewCell::mousePressEvent(event);
}

void CheckmarkTableViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressedBox) {
        TableViewCell::mouseReleaseEvent(event);
        return;
    }
    m_pressedBox = false;
    event->accept();
    // A release dragged out of the box ends the press without a signal.
    if (checkBoxRect().contains(event->position().toPoint()))
        emit accessoryButtonTapped();
}

} // namespace platform
