/*
 * Serves as the popover's view: it draws the menu's frame from image slices, with a tip over the
 * popover's anchorPoint, and watches events across the application. A press anywhere in its window
 * is tested with pointInside, which asks the popover to close when the press is outside. The
 * filter always lets the press continue. Escape in the same window closes the menu and is consumed
 * there. The view starts transparent, and KVPopover fades it in and out.
 */
#include "ui/KVPopoverContainerView.h"

#include "platform/ui/Image.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace platform;

KVPopoverContainerView::KVPopoverContainerView(const QRect &frame, KVPopover *popover, QWidget *parent)
    : QWidget(parent), m_popover(popover)
{
    setGeometry(frame);
    // Invisible until KVPopover::showPopover fades it in.
    setAlpha(this, 0);
    setAutoresizingMask(this, AutoresizingFlexibleRightMargin | AutoresizingFlexibleBottomMargin);
    setAttribute(Qt::WA_TranslucentBackground);
    // Presses anywhere in the application pass by here first, so one outside the menu can
    // close it without being taken from the widget it was meant for.
    qApp->installEventFilter(this);
}

KVPopoverContainerView::~KVPopoverContainerView()
{
    // Pairs with the filter installed in the constructor.
    qApp->removeEventFilter(this);
}

void KVPopoverContainerView::setPopover(KVPopover *popover)
{
    m_popover = popover;
}

bool KVPopoverContainerView::pointInside(const QPoint &point)
{
    // The point is in this view's coordinates, so rect() is the menu's area. A press on an item is
    // inside, which leaves closing to the item's own signal.
    const bool inside = rect().contains(point);
    if (!inside && m_popover)
        m_popover->hidePopover();
    return inside;
}

bool KVPopoverContainerView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape in this view's window closes the open menu and goes no further.
        auto *target = qobject_cast<QWidget *>(watched);
        // An Escape while the menu is already closing is not consumed and reaches its target as
        // usual.
        if (target && isVisible() && target->window() == window() && m_popover && !m_popover->isClosing()) {
            m_popover->hidePopover();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // Every widget in this view's window that a press reaches; the popover closes only once
        // however often the press is passed on.
        auto *target = qobject_cast<QWidget *>(watched);
        // Only widgets in this view's window count; presses in other windows leave the menu open.
        if (target && isVisible() && target->window() == window()) {
            const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
            // The global position is mapped into this view so pointInside can test it against
            // rect().
            pointInside(mapFromGlobal(global.toPoint()));
        }
    }
    // Returning false lets every event, including the press that closes the menu, reach its
    // target.
    return false;
}

void KVPopoverContainerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal W = width();
    const qreal H = height();
    // With no popover, the tip sits at the top centre.
    const QPointF anchor = m_popover ? m_popover->anchorPoint() : QPointF(W / 2, 0);
    auto image = [](const char *name) { return Image::named(QString::fromLatin1(name)); };

    const Image tip = image("tip.png");
    const Image topLeft = image("top-left-corner.png");
    const Image topMiddle = image("top-middle.png");
    const Image topRight = image("top-right-corner.png");
    const Image leftEdge = image("middle-left-edge.png");
    const Image rightEdge = image("middle-right-edge.png");
    const Image middle = image("middle-bg.png");
    const Image gradientLeft = image("middle-gradient-left-edge.png");
    const Image gradientMiddle = image("middle-gradient-bg.png");
    const Image gradientRight = image("middle-gradient-right-edge.png");
    const Image bottomLeft = image("bottom-left-corner.png");
    const Image bottomMiddle = image("bottom-middle.png");
    const Image bottomRight = image("bottom-right-corner.png");

    // The tip is centred on the anchor's x. For anchorPoint x 78 and a tip 20 wide, it spans 68 to
    // 88, and the top-middle pattern fills from the top-left corner to 68, then again from 88 to
    // the top-right corner.
    const qreal tipLeft = anchor.x() - tip.width() / 2;
    topLeft.drawAtPoint(painter, QPointF(0, 0));
    topMiddle.drawAsPattern(painter, QRectF(topLeft.width(), 0, tipLeft - topLeft.width(), topMiddle.height()));
    // The tip is drawn at anchorPoint's y, which position() sets to 0, the top edge.
    tip.drawAtPoint(painter, QPointF(tipLeft, anchor.y()));
    topMiddle.drawAsPattern(painter, QRectF(tipLeft + tip.width(), 0, W - topRight.width() - (tipLeft + tip.width()),
                                            topMiddle.height()));
    topRight.drawAtPoint(painter, QPointF(W - topRight.width(), 0));
    // The side edges and middle stop above the bottom corners and the gradient band, which are
    // drawn separately below them.
    leftEdge.drawAsPattern(painter, QRectF(0, topLeft.height(), leftEdge.width(),
                                           H - topLeft.height() - bottomLeft.height() - gradientLeft.height()));
    middle.drawInRect(painter, QRectF(leftEdge.width(), topLeft.height(), W - rightEdge.width() - leftEdge.width(),
                                      H - topLeft.height() - bottomLeft.height() - gradientMiddle.height()));
    rightEdge.drawInRect(painter, QRectF(W - rightEdge.width(), topRight.height(), rightEdge.width(),
                                         H - topRight.height() - bottomRight.height() - gradientRight.height()));
    // The gradient band sits directly above the bottom row.
    gradientLeft.drawAtPoint(painter, QPointF(0, H - bottomLeft.height() - gradientLeft.height()));
    gradientMiddle.drawInRect(painter, QRectF(gradientLeft.width(), H - bottomLeft.height() - gradientMiddle.height(),
                                              W - gradientLeft.width() - gradientRight.width(), gradientMiddle.height()));
    gradientRight.drawAtPoint(painter, QPointF(W - gradientRight.width(), H - bottomLeft.height() - gradientLeft.height()));
    // The bottom row: two corners with a stretched middle between them.
    bottomLeft.drawAtPoint(painter, QPointF(0, H - bottomLeft.height()));
    bottomMiddle.drawInRect(painter, QRectF(bottomLeft.width(), H - bottomMiddle.height(),
                                            W - bottomLeft.width() - bottomRight.width(), bottomMiddle.height()));
    bottomRight.drawAtPoint(painter, QPointF(W - bottomRight.width(), H - bottomRight.height()));
}
