#pragma once

#include <QEvent>
#include <QPointF>

namespace platform {

// A tap handed by a scroll view to the view under it: a press and release without a drag in
// between (a press that only stopped a gliding scroll is no tap). `tapCount` is 1 for a single
// tap and 2 for the second tap of a double tap; `position` is in the receiver's coordinates.
// A view that handles it accepts it; otherwise it goes on to the view's parent, up to the
// scroll view.
class TapEvent : public QEvent
{
public:
    static QEvent::Type eventType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    TapEvent(const QPointF &position, int tapCount) : QEvent(eventType()), m_position(position), m_tapCount(tapCount)
    {
        setAccepted(false);
    }

    QPointF position() const { return m_position; }
    int tapCount() const { return m_tapCount; }

private:
    QPointF m_position;
    int m_tapCount;
};

} // namespace platform
