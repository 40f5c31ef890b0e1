/*
 * Builds a left-button drag from synthetic mouse events delivered straight to the target.
 * mouseDrag fixes the start point in screen terms and advances a timestamp counter shared by every
 * drag in the process, and send maps each screen point back into the target's local coordinates at
 * the moment that event is delivered.
 */
#include "tests/support/MouseDrag.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

namespace korvane::test {

namespace {

// The events' clock, well apart from QTest's own.
quint64 g_dragClock = 1u << 30;

void send(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons)
{
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    event.setTimestamp(g_dragClock);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

void mouseDrag(QWidget *target, QPoint from, QPoint by, int steps, int msPerStep)
{
    const QPoint start = target->mapToGlobal(from);
    g_dragClock += 1000;
    send(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        g_dragClock += quint64(msPerStep);
        // Integer division spreads the offset over the steps. For example, by.x() = 100 with steps
        // = 3 gives 33, 66 and 100, so the last move lands exactly on from + by.
        send(target, QEvent::MouseMove, start + QPoint(by.x() * i / steps, by.y() * i / steps), Qt::LeftButton);
    }
    g_dragClock += quint64(msPerStep);
    send(target, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
}

} // namespace korvane::test
