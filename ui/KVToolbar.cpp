/*
 * Builds the map screens' toolbar strip. The constructor stores the items as weak pointers, then
 * setupToolbar loads the background art, takes the strip's height from it and places the items
 * left to right as children. paintEvent tiles the background image over the frame. Because the
 * list holds QPointers, items destroyed elsewhere drop out of items().
 */
#include "ui/KVToolbar.h"

#include "platform/ui/ViewSupport.h"
#include "ui/KVToolbarItem.h"

#include <QPainter>

using namespace platform;

KVToolbar::KVToolbar(const QList<KVToolbarItem *> &items, const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setItems(items);
    setupToolbar();
}

QList<KVToolbarItem *> KVToolbar::items() const
{
    // Destroyed items have null pointers and are skipped, so the list can be shorter than the one
    // given to setItems.
    QList<KVToolbarItem *> list;
    for (const auto &item : m_items)
        if (item)
            list << item.data();
    return list;
}

void KVToolbar::setItems(const QList<KVToolbarItem *> &items)
{
    m_items.clear();
    for (KVToolbarItem *item : items)
        m_items << QPointer<KVToolbarItem>(item);
}

void KVToolbar::setBackgroundImage(const Image &image)
{
    m_backgroundImage = image;
    update();
}

void KVToolbar::setupToolbar()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    m_backgroundImage = Image::named(QStringLiteral("toolbar-bg.png"));
    // Only the height changes here: it comes from the background image, replacing whatever height
    // the constructor's frame gave.
    setGeometry(x(), y(), width(), int(m_backgroundImage.height()));
    setAutoresizingMask(this, AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);

    // Items start 4 pt from the left and 3 pt from the top, with 3 pt gaps between them: two items
    // 30 pt wide sit at x 4 and x 37.
    int x = 4;
    for (KVToolbarItem *item : items()) {
        item->setParent(this);
        item->setGeometry(x, 3, item->width(), item->height());
        item->show();
        x += item->width() + 3;
    }
    update();
}

void KVToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill covers the rectangle of the toolbar's frame, taken in its own coordinates.
    m_backgroundImage.drawAsPattern(painter, QRectF(geometry()));
}
