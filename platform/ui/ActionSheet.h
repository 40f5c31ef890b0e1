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

namespace platform {

class ActionSheet;

// What an action sheet tells the object that showed it. Not owned (see DelegatePointer).
class ActionSheetDelegate
{
public:
    virtual ~ActionSheetDelegate() = default;
    // A button was pressed (or the sheet was cancelled: the cancel button's index). The sheet
    // closes right after.
    virtual void clickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) = 0;
};

// Default: light buttons on a light sheet. BlackTranslucent: light text on a dark, slightly
// see-through sheet.
enum class ActionSheetStyle { Default, BlackTranslucent };

// A sheet of buttons that slides up from the bottom of the window over a dimmed screen: an
// optional title, a red destructive button, other buttons and a cancel button set apart at the
// bottom. Button indexes follow the platform's order: the destructive button first, then the
// other buttons in the order given, then the cancel button; buttons added later follow.
//
// A press on a button (Escape or a press on the dimmed area for the cancel button, when there is
// one) tells the delegate, emits clickedButtonAtIndex() and closes the sheet, which then deletes
// itself. Titles are always plain text.
class ActionSheet : public ModalButtonPanel
{
    Q_OBJECT
public:
    // Null titles mean no such button.
    ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                const QString &destructiveButtonTitle, const QStringList &otherButtonTitles = {});
    ~ActionSheet() override;

    QString title() const { return m_title; }
    ActionSheetDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ActionSheetDelegate *delegate) { m_delegate.reset(delegate); }
    ActionSheetStyle actionSheetStyle() const { return m_style; }
    void setActionSheetStyle(ActionSheetStyle style);

    int addButtonWithTitle(const QString &title);
    int numberOfButtons() const { return int(m_titles.size()); }
    QString buttonTitleAtIndex(int index) const;
    // -1 when there is no such button.
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    int firstOtherButtonIndex() const;
    // The button at the index, for pressing it in tests; null out of range.
    QAbstractButton *buttonAtIndex(int index) const;

    // Shows the sheet over the window that holds the view. Showing a shown sheet does nothing.
    void showInView(QWidget *view);
    // The sheet itself (the buttons' panel) within the covered window.
    QRect sheetRect() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    int buttonCount() const override { return int(m_titles.size()); }
    void tellDelegate(int buttonIndex) override;
    void animateDismissal(std::function<void()> done) override;
    void hostResized() override;

private:
    void rebuild();
    int sheetHeight() const;
    QRect restingRect() const;
    QRect layoutSheet();

    QString m_title;
    DelegatePointer<ActionSheetDelegate> m_delegate;
    ActionSheetStyle m_style = ActionSheetStyle::Default;
    QStringList m_titles;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    QWidget *m_sheet = nullptr;
    QLabel *m_titleLabel = nullptr;
    QList<QAbstractButton *> m_buttons;
};

} // namespace platform
