/*
 * Implements a drop-down menu controller. Its constructor lays the items out in a grid inside a
 * KVPopoverContainerView, places that view under the anchor widget and fades it in. Pressing an
 * item, or pressing outside the view, calls hidePopover, which fades out once and then tells the
 * delegate. position computes the frame and anchorPoint; the container reads anchorPoint to draw
 * the tip over the anchor's centre. A rotation reruns position and animates to the new frame.
 */
#include "ui/KVPopover.h"

#include "platform/ui/Screen.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVPopoverContainerView.h"
#include "ui/KVPopoverDelegate.h"
#include "ui/KVPopoverItem.h"
#include "ui/UIViewExtensions.h"

#include <cmath>

using namespace platform;

namespace {
constexpr double kFadeDuration = 0.3;
}

KVPopover::KVPopover(const QList<KVPopoverItem *> &items, int columns, QWidget *anchor, QObject *parent)
    : ViewController(parent)
{
    setItems(items);
    m_anchor = anchor;
    // The container starts with the bounds of a plain controller view: the screen.
    m_container = new KVPopoverContainerView(Screen::mainBounds().toRect(), this);
    setView(m_container);
    // Columns are set before setupPopover because layoutItems wraps rows at m_numberOfColumns.
    setNumberOfColumns(columns);
    // A chosen item has done its work: the menu closes after the item's own action. Not as a
    // second action of the item, which would record the press a second time.
    for (KVPopoverItem *item : this->items())
        connect(item, &Button::touchUpInside, this, &KVPopover::hidePopover);
    setupPopover();
}

KVPopover::~KVPopover()
{
    // The container's back pointer is cleared so it no longer calls this popover.
    if (m_container)
        m_container->setPopover(nullptr);
    m_anchor = nullptr;
    m_delegate = nullptr;
    m_delegateObject = nullptr;
    m_items.clear();
}

QList<KVPopoverItem *> KVPopover::items() const
{
    // Items deleted since setItems are skipped, so the list may be shorter than the one passed in.
    QList<KVPopoverItem *> list;
    for (const auto &item : m_items)
        if (item)
            list << item.data();
    return list;
}

void KVPopover::setItems(const QList<KVPopoverItem *> &items)
{
    m_items.clear();
    for (KVPopoverItem *item : items)
        m_items << QPointer<KVPopoverItem>(item);
}

KVPopoverDelegate *KVPopover::delegate() const
{
    // A QObject delegate that has been destroyed reads as null through the guard; a delegate that
    // is not a QObject is returned as stored.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void KVPopover::setDelegate(KVPopoverDelegate *delegate)
{
    m_delegate = delegate;
    // dynamic_cast finds whether the delegate is also a QObject; only then can its destruction be
    // noticed.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = !m_delegateObject.isNull();
}

void KVPopover::setupPopover()
{
    // layoutItems reads the first and last items, so it runs only when there is at least one; an
    // empty menu still fades in.
    if (!items().isEmpty()) {
        layoutItems();
        layoutForOrientation(Screen::statusBarOrientation());
    }
    showPopover();
}

void KVPopover::layoutItems()
{
    const QList<KVPopoverItem *> list = items();
    // Items start 5 from the left and 20 from the top, 5 apart within a row, with 10 between rows.
    qreal x = 5;
    qreal y = 20;
    int column = 0;
    qreal width = 0;
    for (KVPopoverItem *item : list) {
        item->setGeometry(int(x), int(y), item->width(), item->height());
        item->setParent(nullptr);
        item->setParent(m_container);
        // Reparenting a widget hides it in Qt, so show() follows.
        item->show();
        x += item->width() + 5;
        ++column;
        if (column == m_numberOfColumns) {
            // width ends as the widest row's right edge plus its trailing 5. Three 70 x 85 items
            // in two columns: the rows end at 155 and 80, so width is 155, and the third item sits
            // at (5, 115).
            width = std::max(width, x);
            y += item->height() + 10;
            x = 5;
            column = 0;
        }
    }
    if (column != 0)
        width = std::max(width, x);
    const KVPopoverItem *first = list.first();
    const KVPopoverItem *last = list.last();
    // Spans the first item's top to the last item's bottom, plus 20, then 10 more: floor(115 + 85
    // + 20 - 20) + 10 = 210 in the example.
    const int height = int(std::floor(last->y() + last->height() + 20 - first->y())) + 10;
    m_container->setGeometry(m_container->x(), m_container->y(), int(std::floor(width)), height);
}

void KVPopover::position(InterfaceOrientation orientation)
{
    if (!m_container)
        return;
    const QRectF screen = getScreenBoundsForOrientation(orientation);
    const QRectF anchor = m_anchor ? QRectF(m_anchor->geometry()) : QRectF();
    const qreal menuWidth = m_container->width();
    // Centres the menu under the anchor's centre and 25 below it, then pulls it in to 5 from
    // either screen edge. An anchor at (100, 10) sized 40 x 30, under a 155-wide menu, gives x =
    // floor(120 - 77.5 - 0.5) = 42 and y = 50.
    qreal x = std::floor(anchor.x() + anchor.width() / 2 - menuWidth / 2 - 0.5);
    const qreal y = std::floor(anchor.y() + anchor.height() / 2 + 25);
    if (x < 0)
        x = 5;
    if (x + menuWidth > screen.width())
        x = screen.width() - menuWidth - 5;
    // anchorPoint is the anchor's centre in the menu's coordinates, 120 - 42 = 78 in the example;
    // the container draws the tip there.
    m_anchorPoint = QPointF(anchor.x() + anchor.width() / 2 - x, 0);
    m_container->setGeometry(int(x), int(y), m_container->width(), m_container->height());
}

void KVPopover::layoutForOrientation(InterfaceOrientation orientation)
{
    position(orientation);
    if (m_container)
        m_container->update();
}

void KVPopover::showPopover()
{
    // The container starts at alpha 0, so this is the fade-in.
    animateAlpha(m_container, 1, kFadeDuration);
}

void KVPopover::hidePopover()
{
    // m_closing is never reset, so when both an outside press and an item's signal arrive, only
    // the first starts the fade.
    if (m_closing || !m_container)
        return;
    m_closing = true;
    // The guard lets the completion skip the delegate if the popover is deleted during the fade.
    QPointer<KVPopover> self(this);
    animateAlpha(m_container, 0, kFadeDuration, [self](bool) {
        if (!self)
            return;
        if (KVPopoverDelegate *d = self->delegate())
            d->popoverDidClose(self);
    });
}

bool KVPopover::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

void KVPopover::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double)
{
    if (!m_container)
        return;
    const QRect from = m_container->geometry();
    position(orientation);
    const QRect to = m_container->geometry();
    // The new frame is computed, the old one restored, and the view animated to the new frame over
    // the fade duration.
    m_container->setGeometry(from);
    animateFrame(m_container, to, kFadeDuration);
    m_container->update();
}
