/*
 * A text field built on QLineEdit that turns its keyboard kind, capitalisation and secure-entry
 * settings into a validator and input method hints, adds its clear button as a trailing action
 * only while the button should show, and styles its border with a style sheet. Requests for focus
 * are stored and retried on show, window activation and enabling until they succeed. The Return
 * key first asks the delegate, and fields under the same parent can pass focus on by consecutive
 * tags.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"

#include <QAction>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QValidator>

#include <optional>

namespace platform {

namespace {

// Applies the capitals of the field as the user types and refuses characters that its keyboard
// kind does not offer.
class FieldValidator : public QValidator
{
public:
    // The Default keyboard leaves m_allowed empty, so that only capitalisation applies.
    FieldValidator(KeyboardType keyboard, AutocapitalizationType capitals, QObject *parent)
        : QValidator(parent), m_capitals(capitals)
    {
        QString allowed;
        switch (keyboard) {
        case KeyboardType::NumberPad: allowed = QStringLiteral("[0-9]*"); break;
        // Digits with at most one '.' or ',' separator: "3,5" and "3." pass, "3.5.1" does not.
        case KeyboardType::DecimalPad: allowed = QStringLiteral("[0-9]*([.,][0-9]*)?"); break;
        case KeyboardType::ASCIICapable: allowed = QStringLiteral("[\\x20-\\x7E]*"); break;
        case KeyboardType::EmailAddress:
        // Email and URL keyboards only refuse whitespace.
        case KeyboardType::URL: allowed = QStringLiteral("\\S*"); break;
        case KeyboardType::Default: break;
        }
        // anchoredPattern makes the pattern match the whole text, not a part of it.
        if (!allowed.isEmpty())
            m_allowed = QRegularExpression(QRegularExpression::anchoredPattern(allowed));
    }

    // Capitalises the text in place before matching, so the pattern sees the changed text. Invalid
    // makes QLineEdit refuse the edit; no state in between is ever returned.
    State validate(QString &input, int &) const override
    {
        capitalise(input);
        if (m_allowed && !m_allowed->match(input).hasMatch())
            return Invalid;
        return Acceptable;
    }

private:
    // Runs over the whole text on every edit and only raises letters, never lowers them: Words
    // turns "hello world" into "Hello World".
    void capitalise(QString &text) const
    {
        switch (m_capitals) {
        case AutocapitalizationType::None:
            return;
        case AutocapitalizationType::AllCharacters:
            text = text.toUpper();
            return;
        case AutocapitalizationType::Words:
            for (qsizetype i = 0; i < text.size(); ++i)
                if (i == 0 || text.at(i - 1).isSpace())
                    text[i] = text.at(i).toUpper();
            return;
        // A sentence starts at the beginning and after '.', '!' or '?', and whitespace keeps it
        // open: "hi. there" becomes "Hi. There", but in "3 apples" the digit ends the start, so
        // nothing is raised.
        case AutocapitalizationType::Sentences: {
            bool start = true;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (start && c.isLetter()) {
                    text[i] = c.toUpper();
                    start = false;
                } else if (c == u'.' || c == u'!' || c == u'?') {
                    start = true;
                } else if (!c.isSpace()) {
                    start = false;
                }
            }
            return;
        }
        }
    }

    AutocapitalizationType m_capitals;
    std::optional<QRegularExpression> m_allowed;
};

} // namespace

// The clear action is made once but only attached while it shows; textChanged keeps that up to
// date. Without the image the action has no icon.
TextField::TextField(QWidget *parent) : QLineEdit(parent)
{
    setFont(Fonts::systemFont(15));
    resize(200, 31);
    m_clearAction = new QAction(this);
    const Image clear = Image::named(QStringLiteral("text-field-clear.png"));
    if (!clear.isNull())
        m_clearAction->setIcon(QIcon(QPixmap::fromImage(clear.image())));
    connect(m_clearAction, &QAction::triggered, this, &TextField::clearByUser);
    connect(this, &QLineEdit::textChanged, this, &TextField::updateClearButton);
    updateLook();
    updateValidation();
}

TextField::~TextField() = default;

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    m_clearMode = mode;
    updateClearButton();
}

// Empty text never shows the button; for the two editing modes, focus decides.
bool TextField::isClearButtonShown() const
{
    if (text().isEmpty())
        return false;
    switch (m_clearMode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::WhileEditing: return hasFocus();
    case TextFieldViewMode::UnlessEditing: return !hasFocus();
    case TextFieldViewMode::Always: return true;
    }
    return false;
}

// The button is added while it shows and taken away otherwise, so that a hidden one leaves
// neither a trace nor a gap at the field's end.
void TextField::updateClearButton()
{
    const bool shown = isClearButtonShown();
    // Nothing to do when the action's presence already matches, which also keeps it from being
    // added twice.
    if (shown == actions().contains(m_clearAction))
        return;
    if (shown)
        addAction(m_clearAction, QLineEdit::TrailingPosition);
    else
        removeAction(m_clearAction);
}

// QLineEdit::clear() emits only textChanged, so textEdited is emitted here to report the clearing
// as the user's edit.
void TextField::clearByUser()
{
    clear();
    emit textEdited(QString());
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    // Secure entry also changes the hints, hence the call to updateValidation.
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    updateValidation();
}

void TextField::setKeyboardType(KeyboardType type)
{
    m_keyboard = type;
    updateValidation();
}

void TextField::setAutocapitalizationType(AutocapitalizationType type)
{
    m_capitals = type;
    updateValidation();
}

void TextField::setReturnKeyType(ReturnKeyType type)
{
    m_returnKey = type;
}

void TextField::updateValidation()
{
    // Only a validator this field parented is deleted; one set from outside with another parent is
    // left to its owner.
    if (const QValidator *old = validator(); old && old->parent() == this)
        delete old;
    if (m_keyboard != KeyboardType::Default || m_capitals != AutocapitalizationType::None)
        setValidator(new FieldValidator(m_keyboard, m_capitals, this));
    else
        setValidator(nullptr);

    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (m_keyboard) {
    case KeyboardType::NumberPad: hints |= Qt::ImhDigitsOnly; break;
    case KeyboardType::DecimalPad: hints |= Qt::ImhFormattedNumbersOnly; break;
    case KeyboardType::ASCIICapable: hints |= Qt::ImhLatinOnly; break;
    case KeyboardType::EmailAddress: hints |= Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase; break;
    case KeyboardType::URL: hints |= Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase; break;
    case KeyboardType::Default: break;
    }
    // Without capitalisation the input method is told not to raise letters itself, matching the
    // validator.
    if (m_capitals == AutocapitalizationType::AllCharacters)
        hints |= Qt::ImhPreferUppercase;
    else if (m_capitals == AutocapitalizationType::None)
        hints |= Qt::ImhNoAutoUppercase;
    if (m_secure)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    setInputMethodHints(hints);
}

QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Tells the input method which label to put on its return key; every other query goes to
    // QLineEdit.
    if (query == Qt::ImEnterKeyType) {
        switch (m_returnKey) {
        case ReturnKeyType::Go: return Qt::EnterKeyGo;
        case ReturnKeyType::Next: return Qt::EnterKeyNext;
        case ReturnKeyType::Done: return Qt::EnterKeyDone;
        case ReturnKeyType::Search: return Qt::EnterKeySearch;
        case ReturnKeyType::Send: return Qt::EnterKeySend;
        case ReturnKeyType::Default: return Qt::EnterKeyDefault;
        }
    }
    return QLineEdit::inputMethodQuery(query);
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_border = style;
    updateLook();
}

void TextField::updateLook()
{
    if (m_border == TextBorderStyle::RoundedRect)
        setStyleSheet(QStringLiteral(
            "QLineEdit { background: white; color: rgb(28, 30, 34); border: 1px solid rgb(196, 199, 206);"
            " border-radius: 6px; padding: 0 6px; }"
            "QLineEdit:focus { border-color: rgb(82, 152, 215); }"));
    else
        setStyleSheet(QStringLiteral(
            "QLineEdit { background: transparent; color: rgb(28, 30, 34); border: none; padding: 0; }"));
}

TextField *TextField::nextFieldByTag() const
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return nullptr;
    // findChildren searches all descendants of the parent, not only direct siblings; the first
    // match with the next tag wins, and a missing parent gives null.
    const auto fields = parent->findChildren<TextField *>();
    for (TextField *field : fields)
        if (field != this && field->tag() == m_tag + 1)
            return field;
    return nullptr;
}

bool TextField::focusNextFieldByTag()
{
    if (TextField *next = nextFieldByTag()) {
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    // With no next field the chain ends here: focus is dropped and false returned.
    resignFirstResponder();
    return false;
}

bool TextField::becomeFirstResponder()
{
    if (!isEnabled())
        return false;
    // Focus given to a widget that is not shown is lost when it is shown (or put into its place
    // in the window): the request waits for the field to be shown.
    m_focusPending = true;
    takePendingFocus();
    return true;
}

void TextField::takePendingFocus()
{
    // Called from becomeFirstResponder, showEvent and the activation and enabling changes, so a
    // request waits until all three conditions hold.
    if (!m_focusPending || !isEnabled() || !isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
    // In a window that is not active the request waits on for the window's activation.
    if (hasFocus())
        m_focusPending = false;
}

void TextField::resignFirstResponder()
{
    m_focusPending = false;
    if (hasFocus())
        clearFocus();
}

void TextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    takePendingFocus();
}

void TextField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        takePendingFocus();
    else if (event->type() == QEvent::EnabledChange && isEnabled())
        takePendingFocus();
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The delegate may delete the field in textFieldShouldReturn; the QPointer detects that
        // and leaves without touching the field or the event.
        QPointer<TextField> self(this);
        bool proceed = true;
        if (TextFieldDelegate *d = delegate())
            proceed = d->textFieldShouldReturn(this);
        if (!self)
            return;
        // A refusal consumes the key; otherwise QLineEdit handles it as usual.
        if (!proceed) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::focusInEvent(QFocusEvent *event)
{
    // Focus while hidden does not count as taking the pending request, which stays for showEvent.
    if (isVisible())
        m_focusPending = false;
    QLineEdit::focusInEvent(event);
    updateClearButton();
    if (TextFieldDelegate *d = delegate())
        d->textFieldDidBeginEditing(this);
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // WhileEditing and UnlessEditing depend on focus, so the button is rechecked on each focus
    // change.
    updateClearButton();
    if (TextFieldDelegate *d = delegate())
        d->textFieldDidEndEditing(this);
}

} // namespace platform
