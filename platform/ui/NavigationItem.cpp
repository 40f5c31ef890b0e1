/*
 * A navigation item holds one screen's bar values, and every setter emits changed() once the value
 * is stored. Bar items are swapped through replace(), which takes ownership of the new item and
 * forwards its own changed() signal. A previous item is scheduled for deletion only when this item
 * owned it.
 */
#include "platform/ui/NavigationItem.h"

#include <QWidget>

namespace platform {

NavigationItem::NavigationItem(QObject *parent) : QObject(parent) {}

void NavigationItem::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget *view)
{
    m_titleView = view;
    emit changed();
}

void NavigationItem::replace(QPointer<BarButtonItem> &slot, BarButtonItem *item)
{
    // Setting the item already held changes nothing and emits no signal.
    if (slot == item)
        return;
    if (slot && slot->parent() == this)
        slot->deleteLater();
    slot = item;
    if (item) {
        item->setParent(this);
        // The item's own changes are forwarded as this item's changed(); Qt::UniqueConnection
        // keeps the connection single when the same item is set again.
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
    }
    emit changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItem *item) { replace(m_back, item); }
void NavigationItem::setLeftBarButtonItem(BarButtonItem *item) { replace(m_left, item); }
void NavigationItem::setRightBarButtonItem(BarButtonItem *item) { replace(m_right, item); }

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBack = hides;
    emit changed();
}

} // namespace platform
