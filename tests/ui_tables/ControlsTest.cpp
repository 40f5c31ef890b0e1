// Segmented controls, switches and text fields, driven through mouse and keyboard.
#include "platform/ui/Image.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace platform;

namespace {

// A shown window holding the control under test.
template <typename T> struct Shown
{
    // Appends the window to the forwarded arguments as the last constructor argument, so T must
    // accept a trailing parent; the window then owns the control and deletes it with itself. The
    // exposure wait's result is discarded, so a window that never appears surfaces only through
    // later checks.
    template <typename... Args> explicit Shown(Args &&...args)
    {
        window.resize(390, 200);
        control = new T(std::forward<Args>(args)..., &window);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
    T *control = nullptr;
};

// Clicks at the centre of the rectangle the control reports for that segment, which is only
// meaningful once the control has been given a size, as the click tests do first.
void clickSegment(SegmentedControl *control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

// Types the text character by character, as a keyboard with every character on it would.
void type(QWidget *field, const QString &text)
{
    // Each event carries the character as its text and Qt::Key_unknown as its key, so the field
    // has only the text to act on, with no key code attached.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Collects the titles in index order so that a whole control can be compared against one list.
QStringList titles(const SegmentedControl *control)
{
    QStringList list;
    for (int i = 0; i < control->numberOfSegments(); ++i)
        list << control->titleForSegmentAtIndex(i);
    return list;
}

} // namespace

// A fresh control has no selection; the checks also cover out-of-range and negative indexes.
TEST(SegmentedControl, NoSegmentIsMinusOneUntilOneIsChosen)
{
    SegmentedControl control({QStringLiteral("Anywhere"), QStringLiteral("Location")});
    EXPECT_EQ(control.selectedSegmentIndex(), SegmentedControl::kNoSegment);
    EXPECT_EQ(SegmentedControl::kNoSegment, -1);
    control.setSelectedSegmentIndex(1);
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    // Index 2 is past the end of a two-segment control; the test expects this to clear the
    // selection rather than keep segment 1.
    control.setSelectedSegmentIndex(2);
    EXPECT_EQ(control.selectedSegmentIndex(), -1);
    control.setSelectedSegmentIndex(0);
    control.setSelectedSegmentIndex(-1);
    EXPECT_EQ(control.selectedSegmentIndex(), -1);
}

TEST(SegmentedControl, InsertingAndRemovingKeepTheSelectedSegment)
{
    SegmentedControl control({QStringLiteral("Squawk"), QStringLiteral("Type"), QStringLiteral("Airline")});
    // An index equal to the segment count (3) appends, giving the four titles checked next.
    control.insertSegmentWithTitle(QStringLiteral("Reg"), 3, false);
    EXPECT_EQ(titles(&control), (QStringList{"Squawk", "Type", "Airline", "Reg"}));
    // An index past the end appends.
    control.insertSegmentWithTitle(QStringLiteral("Last"), 99);
    EXPECT_EQ(control.titleForSegmentAtIndex(4), QStringLiteral("Last"));

    // Inserting before the selected segment moves the selection with it: "Type" goes from index 1
    // to 2 and stays selected.
    control.setSelectedSegmentIndex(1);
    control.insertSegmentWithTitle(QStringLiteral("First"), 0);
    EXPECT_EQ(control.selectedSegmentIndex(), 2);
    EXPECT_EQ(control.titleForSegmentAtIndex(2), QStringLiteral("Type"));
    // Removing "First" at index 0 moves "Type" back to 1 and the selection follows; removing the
    // selected segment itself then leaves no selection.
    control.removeSegmentAtIndex(0);
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    control.removeSegmentAtIndex(1);
    EXPECT_EQ(control.selectedSegmentIndex(), -1);

    // ASSERT stops the test here if the image file is not found, since the image checks below
    // would be meaningless.
    const Image block = Image::named(QStringLiteral("red-block.png"));
    ASSERT_FALSE(block.isNull());
    // A segment inserted with an image has an empty title.
    control.insertSegmentWithImage(block, 1);
    EXPECT_FALSE(control.imageForSegmentAtIndex(1).isNull());
    EXPECT_TRUE(control.titleForSegmentAtIndex(1).isEmpty());
}

TEST(SegmentedControl, AClickSelectsAndEmitsOnlyOnAChange)
{
    Shown<SegmentedControl> shown(QStringList{"Imperial", "Metric", "Other"});
    SegmentedControl *control = shown.control;
    // Sized to 300 x 30 so that each of the three segments has a real rectangle to click.
    control->resize(300, 30);
    QSignalSpy spy(control, &SegmentedControl::valueChanged);
    clickSegment(control, 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    // A second click on the already selected segment emits nothing; the count stays at 1.
    clickSegment(control, 1);
    EXPECT_EQ(spy.count(), 1);

    // A disabled segment cannot be chosen; setting the selection in code emits nothing.
    control->setEnabled(false, 2);
    clickSegment(control, 2);
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    control->setSelectedSegmentIndex(0);
    EXPECT_EQ(spy.count(), 1);

    // A press that leaves its segment before the release chooses nothing.
    QTest::mousePress(control, Qt::LeftButton, {}, control->segmentRect(1).center());
    // The press is on segment 1 and the release on segment 0, so neither is chosen and the
    // selection set in code (0) stands.
    QTest::mouseMove(control, control->segmentRect(0).center());
    QTest::mouseRelease(control, Qt::LeftButton, {}, control->segmentRect(0).center());
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SegmentedControl, MomentarySegmentsEmitOnEveryClick)
{
    Shown<SegmentedControl> shown(QStringList{"A", "B"});
    shown.control->resize(200, 30);
    // In momentary mode every click emits, even on the same segment, and the test expects the
    // selection to still read 0 afterwards.
    shown.control->setMomentary(true);
    QSignalSpy spy(shown.control, &SegmentedControl::valueChanged);
    clickSegment(shown.control, 0);
    clickSegment(shown.control, 0);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(shown.control->selectedSegmentIndex(), 0);
}

TEST(SegmentedControl, ArrowKeysStepOverDisabledSegments)
{
    Shown<SegmentedControl> shown(QStringList{"None", "Normal", "HiViz"});
    shown.control->setEnabled(false, 1);
    QSignalSpy spy(shown.control, &SegmentedControl::valueChanged);
    // With nothing selected, the first Right selects 0, the next skips disabled 1 and lands on 2,
    // and a Right at the last segment changes nothing and emits nothing: two signals in all.
    QTest::keyClick(shown.control, Qt::Key_Right);
    EXPECT_EQ(shown.control->selectedSegmentIndex(), 0);
    QTest::keyClick(shown.control, Qt::Key_Right);
    EXPECT_EQ(shown.control->selectedSegmentIndex(), 2);
    QTest::keyClick(shown.control, Qt::Key_Right);
    EXPECT_EQ(shown.control->selectedSegmentIndex(), 2);
    EXPECT_EQ(spy.count(), 2);
}

TEST(Switch, AClickTogglesAndEmitsOnce)
{
    Shown<Switch> shown;
    Switch *control = shown.control;
    // The frame a screen asks for does not change the switch's size.
    control->setGeometry(0, 0, 100, 30);
    // The size stays Switch::kSize whatever geometry was asked for.
    EXPECT_EQ(control->size(), Switch::kSize);

    QSignalSpy spy(control, &Switch::valueChanged);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(20, 13));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(control->isOn());

    // In code: no signal.
    control->setOn(false, true);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(spy.count(), 1);

    // Space toggles the switch like a click and emits, bringing the count to 2.
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(spy.count(), 2);
}

TEST(Switch, ADragEndsOnTheSideWhereItIsLetGo)
{
    Shown<Switch> shown;
    Switch *control = shown.control;
    QSignalSpy spy(control, &Switch::valueChanged);
    // Off: drag the thumb right past the middle.
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(12, 13));
    QTest::mouseMove(control, QPoint(30, 13));
    QTest::mouseMove(control, QPoint(60, 13));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(60, 13));
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(spy.count(), 1);
    // On: drag a little left and back: it stays on and says nothing.
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(60, 13));
    // The drag goes left to 45 and returns to 62 before the release, so the switch stays on and
    // the count stays at 1.
    QTest::mouseMove(control, QPoint(45, 13));
    QTest::mouseMove(control, QPoint(62, 13));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(62, 13));
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(spy.count(), 1);
}

// One typing scenario: the keyboard kind and capitalisation set on the field, the characters
// typed, and the text the field should end with.
struct TypingCase
{
    const char *name;
    KeyboardType keyboard;
    AutocapitalizationType capitals;
    QString typed;
    QString expected;
};

// Gives gtest the case name to print instead of the raw bytes of the struct.
void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextFieldTyping : public testing::TestWithParam<TypingCase>
{
};

// Focus is given before typing so the field receives the key events as the focused widget.
TEST_P(TextFieldTyping, KeyboardKindsAndCapitalsShapeWhatIsTyped)
{
    const TypingCase &c = GetParam();
    Shown<TextField> shown;
    shown.control->setKeyboardType(c.keyboard);
    shown.control->setAutocapitalizationType(c.capitals);
    shown.control->setFocus();
    type(shown.control, c.typed);
    EXPECT_EQ(shown.control->text(), c.expected);
}

// The name generator uses each case's name, so names must be unique and usable as test names.
// Worked cases: a number pad keeps only digits ("7a7-0 0" to "7700"), a decimal pad keeps the
// first point only ("1.5.2x" to "1.52"), and capitalisation has no effect on a number pad.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldTyping,
    testing::Values(
        TypingCase{"defaultTakesAll", KeyboardType::Default, AutocapitalizationType::None, "a1.b2 c", "a1.b2 c"},
        TypingCase{"numberPadDigitsOnly", KeyboardType::NumberPad, AutocapitalizationType::None, "7a7-0 0", "7700"},
        TypingCase{"decimalOnePoint", KeyboardType::DecimalPad, AutocapitalizationType::None, "1.5.2x", "1.52"},
        TypingCase{"emailNoSpaces", KeyboardType::EmailAddress, AutocapitalizationType::None, "a b@c.d", "ab@c.d"},
        TypingCase{"urlNoSpaces", KeyboardType::URL, AutocapitalizationType::None, "http://a b", "http://ab"},
        TypingCase{"asciiOnly", KeyboardType::ASCIICapable, AutocapitalizationType::None,
                   QStringLiteral("caf\u00e9!"), "caf!"},
        TypingCase{"allCharactersUpper", KeyboardType::Default, AutocapitalizationType::AllCharacters, "g-abcd",
                   "G-ABCD"},
        TypingCase{"allCharactersWithNumberPad", KeyboardType::NumberPad, AutocapitalizationType::AllCharacters,
                   "77a00", "7700"},
        TypingCase{"words", KeyboardType::Default, AutocapitalizationType::Words, "new york jfk", "New York Jfk"},
        TypingCase{"sentences", KeyboardType::Default, AutocapitalizationType::Sentences, "hi. there now",
                   "Hi. There now"}),
    [](const testing::TestParamInfo<TypingCase> &info) { return std::string(info.param.name); });

TEST(TextField, SecureEntryHidesTheTextFromScreenAndInputMethods)
{
    Shown<TextField> shown;
    shown.control->setSecureTextEntry(true);
    // keyClicks is used here instead of type(); the stored text stays the real text while the
    // displayed text differs.
    QTest::keyClicks(shown.control, QStringLiteral("s3cret"));
    EXPECT_EQ(shown.control->text(), QStringLiteral("s3cret"));
    // Secure entry must also mark the field's input-method hints as hidden and sensitive, and
    // turning it off shows the text again.
    EXPECT_NE(shown.control->displayText(), QStringLiteral("s3cret"));
    EXPECT_TRUE(shown.control->inputMethodHints() & Qt::ImhHiddenText);
    EXPECT_TRUE(shown.control->inputMethodHints() & Qt::ImhSensitiveData);
    shown.control->setSecureTextEntry(false);
    EXPECT_EQ(shown.control->displayText(), QStringLiteral("s3cret"));
}

TEST(TextField, TheClearButtonShowsByItsModeAndClearsAsAnEdit)
{
    QWidget window;
    window.resize(390, 200);
    auto *field = new TextField(&window);
    // A second field gives the focus somewhere to go, so the field can be checked both while
    // focused and while not.
    auto *other = new TextField(&window);
    other->move(0, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window is activated so that the setFocus calls actually move focus between the two
    // fields.
    window.activateWindow();
    other->setFocus();
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setText(QStringLiteral("BAW"));
    // WhileEditing hides the button while the field lacks focus even though it has text; focus
    // shows it and losing focus hides it again.
    EXPECT_FALSE(field->isClearButtonShown());
    field->setFocus();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(field->isClearButtonShown());
    other->setFocus();
    EXPECT_FALSE(field->isClearButtonShown());
    // UnlessEditing shows the button while the field is not focused.
    field->setClearButtonMode(TextFieldViewMode::UnlessEditing);
    EXPECT_TRUE(field->isClearButtonShown());

    QSignalSpy edits(field, &QLineEdit::textEdited);
    // clearByUser empties the text and emits textEdited exactly once, as typed edits do; with the
    // text gone the button is hidden even under UnlessEditing.
    field->clearByUser();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(edits.count(), 1);
    EXPECT_FALSE(field->isClearButtonShown());
}

TEST(TextField, ReturnFollowsTheTagChainAndRunsTheActionAtItsEnd)
{
    // A login form: e-mail (tag 1) and password (tag 2) in one view, as the account screens have.
    struct Form : QObject, TextFieldDelegate
    {
        // Moves the focus to the next field by tag; only when there is none does it count an
        // action. Returning false is paired with the expectation below that returnPressed is not
        // emitted.
        bool textFieldShouldReturn(TextField *field) override
        {
            if (!field->focusNextFieldByTag())
                ++actions;
            return false;
        }
        int actions = 0;
    } form;
    QWidget window;
    window.resize(390, 200);
    // The e-mail and password fields share a parent box, while the tag-3 field sits directly in
    // the window.
    auto *box = new QWidget(&window);
    auto *email = new TextField(box);
    auto *password = new TextField(box);
    auto *unrelated = new TextField(&window);
    email->setTag(1);
    password->setTag(2);
    unrelated->setTag(3);
    // Only the two form fields get the delegate.
    for (TextField *field : {email, password})
        field->setDelegate(&form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QSignalSpy returns(email, &QLineEdit::returnPressed);

    email->setFocus();
    // Return in the e-mail field moves focus to the password field without counting an action.
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_TRUE(password->hasFocus());
    EXPECT_EQ(form.actions, 0);
    EXPECT_EQ(returns.count(), 0);
    EXPECT_EQ(email->nextFieldByTag(), password);
    // The field with tag 3 lies outside the password's parent view: the chain ends.
    EXPECT_EQ(password->nextFieldByTag(), nullptr);
    // Return in the last field of the chain runs the action once, and the password field is
    // expected to lose focus.
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(form.actions, 1);
    EXPECT_FALSE(password->hasFocus());
}

TEST(TextField, TheReturnKeyKindReachesInputMethods)
{
    TextField field;
    // The field is never shown here; the enter-key query and hints are read straight from the
    // field.
    EXPECT_EQ(field.inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyDefault));
    field.setReturnKeyType(ReturnKeyType::Next);
    EXPECT_EQ(field.inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyNext));
    field.setKeyboardType(KeyboardType::NumberPad);
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhDigitsOnly);
    // A maximum length of 4 cuts "770012" to "7700".
    field.setMaxLength(4);
    QTest::keyClicks(&field, QStringLiteral("770012"));
    EXPECT_EQ(field.text(), QStringLiteral("7700"));
}

// A screen asks for the keyboard as it is about to appear, before its field is shown: the field
// takes the focus once it shows, so that typing at once goes into it.
TEST(TextField, AFieldAskedForTheFocusBeforeItShowsTakesItWhenShown)
{
    // One scenario: its trace name, what is done to the field while its holder is still hidden,
    // and whether the field should end up focused.
    struct Case {
        const char *name;
        // What happens between the request and the holding view being shown.
        std::function<void(QWidget *holder, TextField *field)> meanwhile;
        bool focused;
    };
    const Case cases[] = {
        {"shown as it is", [](QWidget *, TextField *) {}, true},
        {"put into its place before it shows",
         [](QWidget *holder, TextField *field) {
             auto *bar = new QWidget(holder);
             field->setParent(bar);
             field->show();
         },
         true},
        {"disabled and enabled again", [](QWidget *, TextField *field) {
             field->setEnabled(false);
             field->setEnabled(true);
         },
         true},
        {"given up before it shows", [](QWidget *, TextField *field) { field->resignFirstResponder(); }, false},
    };
    // Each case builds its own window and widgets, so no focus or pending state carries over
    // between cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(390, 200);
        auto *elsewhere = new QLineEdit(&window);
        auto *holder = new QWidget(&window);
        // The holder starts hidden, so the field cannot take focus when asked.
        holder->hide();
        auto *field = new TextField(holder);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus is placed in another line edit first, so typed keys have somewhere else to go when
        // the field does not take focus.
        elsewhere->setFocus();
        ASSERT_TRUE(elsewhere->hasFocus());

        // The request is accepted (true) even though the field cannot take focus yet.
        EXPECT_TRUE(field->becomeFirstResponder());
        EXPECT_FALSE(field->hasFocus());
        c.meanwhile(holder, field);
        holder->show();
        EXPECT_EQ(field->hasFocus(), c.focused);
        // No request is left pending once the holder shows, whether the field took the focus or
        // gave the request up.
        EXPECT_FALSE(field->isFirstResponderPending());
        // Typing goes to whichever widget holds focus, showing where the keyboard input actually
        // lands.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7700"));
        EXPECT_EQ(field->text(), c.focused ? QStringLiteral("7700") : QString());
        EXPECT_EQ(elsewhere->text(), c.focused ? QString() : QStringLiteral("7700"));
    }
}

TEST(TextField, ADisabledFieldDoesNotTakeTheFocus)
{
    QWidget window;
    window.resize(390, 200);
    auto *field = new TextField(&window);
    field->setEnabled(false);
    // A disabled field refuses the request and leaves nothing pending, so showing the window does
    // not focus it.
    EXPECT_FALSE(field->becomeFirstResponder());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(field->isFirstResponderPending());
}
