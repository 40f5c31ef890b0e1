/*
 * Draws a fixed-height bar split into equal-width item slots, and turns a press and a release on
 * the same slot into itemPressed(index). setItems and setSelectedIndex store state and repaint.
 * itemRect divides the current width so the slots always span it exactly, and itemAt maps a point
 * to a slot for both mouse handlers. Painting draws the bar artwork or a flat fallback colour, a
 * plate under the selected slot, then each item's icon and elided title.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/Fonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

TabBar::TabBar(QWidget *parent) : QWidget(parent)
{
    // The artwork or the fallback fill covers the whole rect on every paint, so Qt need not clear
    // the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(kHeight);
}

void TabBar::setItems(const QList<TabBarItem> &items)
{
    m_items = items;
    // A selection past the end of the new list is dropped; one still in range is kept, even if it
    // now names a different item.
    if (m_selected >= m_items.size())
        m_selected = -1;
    update();
}

void TabBar::setSelectedIndex(int index)
{
    m_selected = index >= 0 && index < m_items.size() ? index : -1;
    update();
}

QRect TabBar::itemRect(int index) const
{
    if (m_items.isEmpty() || index < 0 || index >= m_items.size())
        return {};
    const int n = int(m_items.size());
    // Integer division rounds each edge down, so slots differ by at most one pixel and the last
    // right edge equals width(): width 320 with 3 items gives edges 0, 106, 213, 320.
    const int left = width() * index / n;
    const int right = width() * (index + 1) / n;
    return QRect(left, 0, right - left, height());
}

int TabBar::itemAt(const QPoint &point) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (itemRect(i).contains(point))
            return i;
    return -1;
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Image background = Image::named(QStringLiteral("tabbar-bg.png"));
    if (!background.isNull())
        p.drawImage(rect(), background.image());
    else
        p.fillRect(rect(), QColor(50, 55, 66));
    const Image plate = Image::named(QStringLiteral("tabbar-selected-bg.png"));
    QFont font = Fonts::boldSystemFont(10);
    p.setFont(font);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        const bool selected = i == m_selected;
        if (selected) {
            const QRect plateRect = r.adjusted(2, 2, -2, -2);
            if (!plate.isNull())
                p.drawImage(plateRect, plate.image());
            else
                p.fillRect(plateRect, QColor(92, 101, 120));
        }
        const TabBarItem &item = m_items[i];
        const Image &icon = selected && !item.selectedImage.isNull() ? item.selectedImage : item.image;
        if (!icon.isNull()) {
            const QSizeF size = icon.size();
            // Icons keep their own size, centred on the slot 5 pixels from the top; the title sits
            // in a 14-pixel band starting at y 31.
            const QRectF target(r.center().x() - size.width() / 2.0 + 0.5, 5, size.width(), size.height());
            p.drawImage(target, icon.image());
        }
        p.setPen(selected ? QColor(Qt::white) : QColor(160, 167, 181));
        p.drawText(QRect(r.left() + 1, 31, r.width() - 2, 14), Qt::AlignHCenter | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(item.title, Qt::ElideRight, r.width() - 4));
    }
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    // Remembers the slot under the press, or -1 outside every slot, so the release can require the
    // same one.
    m_pressed = itemAt(event->position().toPoint());
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = itemAt(event->position().toPoint());
    // A press that slides onto another slot and is released there reports nothing.
    if (index >= 0 && index == m_pressed)
        emit itemPressed(index);
    m_pressed = -1;
}

} // namespace platform
