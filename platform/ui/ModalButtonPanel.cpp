/*
 * Base for a button panel that covers a whole window. beginShowing() lays it over a host and keeps
 * it covering the host through an event filter on resizes. buttonPressed() passes a press to the
 * delegate, then the signal, then dismissal. Dismissal runs only once: it hides the panel, emits
 * didDismissWithButtonIndex() and schedules the panel's deletion.
 */
#include "platform/ui/ModalButtonPanel.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace platform {

ModalButtonPanel::ModalButtonPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    QWidget::hide();
}

ModalButtonPanel::~ModalButtonPanel()
{
    // m_host is a QPointer, so it is null here if the host was deleted first.
    if (m_host)
        m_host->removeEventFilter(this);
}

void ModalButtonPanel::beginShowing(QWidget *host)
{
    m_host = host;
    if (host) {
        setParent(host);
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    m_shown = true;
    m_dismissing = false;
}

void ModalButtonPanel::buttonPressed(int index)
{
    // Presses are ignored when the panel is not shown, is already closing, or the index is out of
    // range.
    if (!m_shown || m_dismissing || index < 0 || index >= buttonCount())
        return;
    // The delegate or a connected slot may delete the panel; each check on self stops the press
    // there rather than touching a deleted object.
    QPointer<ModalButtonPanel> self(this);
    tellDelegate(index);
    if (!self)
        return;
    emit clickedButtonAtIndex(index);
    if (self)
        dismissWithClickedButtonIndex(index, true);
}

void ModalButtonPanel::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (!m_shown || m_dismissing)
        return;
    // The flag is set first, so any further press or call during the closing animation returns at
    // the guard.
    m_dismissing = true;
    willDismiss();
    if (m_host)
        m_host->removeEventFilter(this);
    if (animated && m_host) {
        QPointer<ModalButtonPanel> self(this);
        animateDismissal([self, buttonIndex] {
            if (self)
                self->finishDismiss(buttonIndex);
        });
    } else {
        // Without animation the close still waits for the event loop, so
        // didDismissWithButtonIndex() is emitted after the caller returns.
        QTimer::singleShot(0, this, [this, buttonIndex] { finishDismiss(buttonIndex); });
    }
}

void ModalButtonPanel::finishDismiss(int buttonIndex)
{
    QWidget::hide();
    m_shown = false;
    emit didDismissWithButtonIndex(buttonIndex);
    deleteLater();
}

bool ModalButtonPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        setGeometry(m_host->rect());
        hostResized();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalButtonPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_host ? QColor(12, 16, 24, 110) : QColor(232, 234, 238));
}

} // namespace platform
