#pragma once

#include "platform/foundation/DelegatePointer.h"

#include <QLineEdit>

class QAction;

namespace platform {

class TextField;

// What a text field tells the object that handles it. Not owned (see DelegatePointer).
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    // The return key was pressed. Answering true lets the field go on as a line edit does
    // (returnPressed, editingFinished); the usual answer moves the focus on or runs the
    // screen's action.
    virtual bool textFieldShouldReturn(TextField *) { return true; }
    virtual void textFieldDidBeginEditing(TextField *) {}
    virtual void textFieldDidEndEditing(TextField *) {}
};

// The characters a field takes, as the phone's keyboards offer them. Each kind is enforced by a
// validator and passed to input methods as hints.
enum class KeyboardType {
    Default,      // anything
    ASCIICapable, // printable ASCII only
    NumberPad,    // digits only
    DecimalPad,   // digits with one decimal point (or comma)
    EmailAddress, // no white space
    URL,          // no white space
};

// Capitals applied as the user types (text set in code is left as it is).
enum class AutocapitalizationType { None, Words, Sentences, AllCharacters };

// The return key's label, passed to input methods.
enum class ReturnKeyType { Default, Go, Next, Done, Search, Send };

// When the clear button shows (never while the field is empty).
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

enum class TextBorderStyle { None, RoundedRect };

// A one-line text field as the phone has it, on QLineEdit (placeholderText, maxLength, text and
// its signals are QLineEdit's): a clear button, secure entry, keyboard kinds, capitals as typed,
// a return key that asks the delegate, and a tag by which the return key can move the focus to
// the next field.
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextField(QWidget *parent = nullptr);
    ~TextField() override;

    TextFieldDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TextFieldDelegate *delegate) { m_delegate.reset(delegate); }

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    TextFieldViewMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(TextFieldViewMode mode);

    // Secure entry shows dots instead of the characters and keeps the text from input methods'
    // memories.
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);

    KeyboardType keyboardType() const { return m_keyboard; }
    void setKeyboardType(KeyboardType type);
    AutocapitalizationType autocapitalizationType() const { return m_capitals; }
    void setAutocapitalizationType(AutocapitalizationType type);
    ReturnKeyType returnKeyType() const { return m_returnKey; }
    void setReturnKeyType(ReturnKeyType type);

    TextBorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(TextBorderStyle style);

    // The text field whose tag is one more than this one's, among the views under this field's
    // parent view; null when there is none.
    TextField *nextFieldByTag() const;
    // Moves the focus to nextFieldByTag() and answers true; without one, gives up the focus (the
    // keyboard closes) and answers false.
    bool focusNextFieldByTag();

    // Takes the keyboard focus. A field that is not shown yet (a screen asks in its
    // viewWillAppear) keeps the request and takes the focus as it is shown, or as its window
    // becomes active; answers false only for a disabled field.
    bool becomeFirstResponder();
    // Gives up the focus, and a kept request with it.
    void resignFirstResponder();
    // Whether a request to take the focus waits for the field to be shown.
    bool isFirstResponderPending() const { return m_focusPending; }

    // Whether the clear button shows now.
    bool isClearButtonShown() const;
    // Clears the text as the clear button does (textEdited is emitted).
    void clearByUser();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateValidation();
    void updateClearButton();
    void updateLook();
    void takePendingFocus();

    DelegatePointer<TextFieldDelegate> m_delegate;
    int m_tag = 0;
    TextFieldViewMode m_clearMode = TextFieldViewMode::Never;
    bool m_secure = false;
    KeyboardType m_keyboard = KeyboardType::Default;
    AutocapitalizationType m_capitals = AutocapitalizationType::None;
    ReturnKeyType m_returnKey = ReturnKeyType::Default;
    TextBorderStyle m_border = TextBorderStyle::RoundedRect;
    QAction *m_clearAction = nullptr;
    bool m_focusPending = false;
};

} // namespace platform
