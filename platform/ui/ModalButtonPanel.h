#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {

// What the alert view and the action sheet share: a widget laid over the whole of a window,
// dimming it and taking its presses, that shows buttons and closes after one of them. A press
// tells the panel's delegate, then emits clickedButtonAtIndex(), then closes the panel (with
// its own animation), which emits didDismissWithButtonIndex() and deletes itself.
class ModalButtonPanel : public QWidget
{
    Q_OBJECT
public:
    ~ModalButtonPanel() override;

    // Closes the panel as if the button had been pressed, without telling the delegate.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    bool isShown() const { return m_shown; }

signals:
    void clickedButtonAtIndex(int buttonIndex);
    // The panel has closed; it is deleted right after.
    void didDismissWithButtonIndex(int buttonIndex);

protected:
    explicit ModalButtonPanel(QWidget *parent = nullptr);

    // Marks the panel shown over the host: it covers the host's area and follows its size. A
    // null host means the panel is a window of its own.
    void beginShowing(QWidget *host);
    QWidget *host() const { return m_host; }
    bool isDismissing() const { return m_dismissing; }
    // A button was pressed: the delegate hears first, then the signal, then the panel closes.
    void buttonPressed(int index);

    virtual int buttonCount() const = 0;
    virtual void tellDelegate(int buttonIndex) = 0;
    // Runs the closing animation over a host, then `done`.
    virtual void animateDismissal(std::function<void()> done) = 0;
    // The host's size changed; the panel covers it again already.
    virtual void hostResized() {}
    // The panel starts to close.
    virtual void willDismiss() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Dims the host; a panel without a host fills its window in light grey.
    void paintEvent(QPaintEvent *event) override;

private:
    void finishDismiss(int buttonIndex);

    QPointer<QWidget> m_host;
    bool m_shown = false;
    bool m_dismissing = false;
};

} // namespace platform
