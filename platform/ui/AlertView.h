#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/ui/ModalButtonPanel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace platform {

class AlertView;

// What an alert view tells the object that made it. Not owned by the alert: when the delegate is
// also a QObject (a screen), the alert notices its destruction and stops calling it; any other
// delegate must outlive the alert or clear it with setDelegate(nullptr).
class AlertViewDelegate
{
public:
    virtual ~AlertViewDelegate() = default;
    // A button was pressed; the index follows the order of the buttons (the cancel button, when
    // there is one, is index 0, then the other buttons in the order given). The alert and its
    // text field are still readable here; the alert closes right after.
    virtual void clickedButtonAtIndex(AlertView *alertView, int buttonIndex) = 0;
};

enum class AlertViewStyle {
    Default,        // title, message and buttons
    PlainTextInput, // plus one plain text field (textFieldAtIndex(0))
};

// A modal alert: a title, a message, a cancel button and other buttons, and optionally a text
// field, in a panel over a dimmed window. Title, message and button titles are always shown as
// plain text, so outside text never turns into markup.
//
// show() puts it over the key window (see AlertView::setKeyWindow) or the given window; while it
// is shown it takes every press inside that window. A press on a button (or Return for the last
// button, Escape for the cancel button) tells the delegate, emits clickedButtonAtIndex() and
// closes the alert. A shown alert belongs to the window it covers and deletes itself once it has
// closed; hold it in a QPointer to look at it after show().
class AlertView : public ModalButtonPanel
{
    Q_OBJECT
public:
    AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
              const QString &cancelButtonTitle, const QStringList &otherButtonTitles = {},
              QWidget *parent = nullptr);
    ~AlertView() override;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString message() const { return m_message; }
    void setMessage(const QString &message);

    AlertViewDelegate *delegate() const;
    void setDelegate(AlertViewDelegate *delegate);

    AlertViewStyle alertViewStyle() const { return m_style; }
    void setAlertViewStyle(AlertViewStyle style);
    // The text field of an input style (index 0), else null.
    QLineEdit *textFieldAtIndex(int index) const;

    // Adds a button after the others and returns its index.
    int addButtonWithTitle(const QString &title);
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    QString buttonTitleAtIndex(int index) const;
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return m_cancelIndex; }
    // -1 when there are no other buttons.
    int firstOtherButtonIndex() const;
    // The button widget at the index (null when out of range), for pressing it in tests.
    QAbstractButton *buttonAtIndex(int index) const;

    // Shows the alert over the key window, or over `window` when given. When there is no
    // window at all it becomes a window of its own. Showing a shown alert does nothing.
    void show(QWidget *window = nullptr);

    // Alerts shown right now, oldest first (the most recent one is in front).
    static QList<AlertView *> visibleAlertViews();

    // The window that alerts cover by default: the one set here, else the key platform::Window
    // (made key and visible at start-up), else the active window.
    static void setKeyWindow(QWidget *window);
    static QWidget *keyWindow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    int buttonCount() const override { return int(m_buttonTitles.size()); }
    void tellDelegate(int buttonIndex) override;
    void animateDismissal(std::function<void()> done) override;
    void hostResized() override;
    void willDismiss() override;

private:
    void rebuildButtons();
    void placePanel();

    int m_tag = 0;
    QString m_title;
    QString m_message;
    DelegatePointer<AlertViewDelegate> m_delegate;
    AlertViewStyle m_style = AlertViewStyle::Default;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;

    QWidget *m_panel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLineEdit *m_textField = nullptr;
    QWidget *m_buttonRow = nullptr;
    QList<QAbstractButton *> m_buttons;
};

} // namespace platform
