/*
 * Checks AlertView, an overlay that covers a window with a title, a message, buttons and an
 * optional text field. Each test builds a shown window with makeWindow, creates the alert with new
 * and never deletes it: a press or a dismissal makes the alert go on its own, which a QPointer
 * guard and KORVANE_TRY_VERIFY wait for. What the alert reports is read two ways, through
 * RecordingDelegate's lists and through QSignalSpy on its signals. Presses are made with QTest
 * clicks and keys on the real buttons and text field.
 */
#include "platform/ui/AlertView.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using platform::AlertView;
using platform::AlertViewStyle;

namespace {

// A screen-like delegate: a QObject that records what its alerts told it, including the text
// field's value at the moment of the press.
class RecordingDelegate : public QObject, public platform::AlertViewDelegate
{
public:
    // Reads the text field during the press itself, so the tests can show the delegate sees what
    // was typed before the alert goes.
    void clickedButtonAtIndex(AlertView *alertView, int buttonIndex) override
    {
        tags << alertView->tag();
        indexes << buttonIndex;
        const QLineEdit *field = alertView->textFieldAtIndex(0);
        // Alerts without a text field record the "<no field>" marker instead, so the three lists
        // stay the same length.
        texts << (field ? field->text() : QStringLiteral("<no field>"));
    }

    QList<int> tags;
    QList<int> indexes;
    QStringList texts;
};

// The window an alert covers.
std::unique_ptr<QWidget> makeWindow()
{
    // The alert is shown over this window; its 390x844 size is what the geometry checks compare
    // against.
    auto window = std::make_unique<QWidget>();
    window->resize(390, 844);
    window->show();
    return window;
}

// Looks a button up by its title; a title no button has gives nullptr.
QAbstractButton *buttonTitled(AlertView *alert, const QString &title)
{
    for (int i = 0; i < alert->numberOfButtons(); ++i)
        if (alert->buttonTitleAtIndex(i) == title)
            return alert->buttonAtIndex(i);
    return nullptr;
}

} // namespace

// Expected button layout for one parameter case: count of buttons, the cancel index (-1 when there
// is no cancel title) and the first other index (-1 when there are no others).
struct ButtonCase
{
    const char *name;
    QString cancel;
    QStringList others;
    int count;
    int cancelIndex;
    int firstOther;
};

// Names the case in test listings.
inline void PrintTo(const ButtonCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlertViewButtons : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(AlertViewButtons, IndexesFollowTheCancelButtonThenTheOthers)
{
    const ButtonCase &c = GetParam();
    auto window = makeWindow();
    RecordingDelegate delegate;
    // The cancel button, when given, takes index 0 and the others follow in order: CancelAndTwo
    // gives Cancel 0, View 1, Share 2, so count 3 and firstOther 1.
    auto *alert = new AlertView(QStringLiteral("Title"), QStringLiteral("Message"), &delegate, c.cancel, c.others);
    alert->show(window.get());
    EXPECT_EQ(alert->numberOfButtons(), c.count);
    EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
    EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOther);

    // Pressing the last button reports its index.
    QPointer<AlertView> guard(alert);
    // The last button is at count - 1; in OnlyCancel that is the cancel button itself, at 0.
    QTest::mouseClick(alert->buttonAtIndex(c.count - 1), Qt::LeftButton);
    EXPECT_EQ(delegate.indexes, QList<int>{c.count - 1});
    // Any press dismisses the alert, which then deletes itself; the guard turns null once that has
    // happened.
    KORVANE_TRY_VERIFY(guard.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertViewButtons,
    ::testing::Values(ButtonCase{"CancelAndOk", QStringLiteral("Cancel"), {QStringLiteral("OK")}, 2, 0, 1},
                      ButtonCase{"OnlyCancel", QStringLiteral("Cancel"), {}, 1, 0, -1},
                      ButtonCase{"NoCancel", QString(), {QStringLiteral("OK")}, 1, -1, 0},
                      ButtonCase{"CancelAndTwo", QStringLiteral("Cancel"),
                                 {QStringLiteral("View"), QStringLiteral("Share")}, 3, 0, 1}),
    [](const ::testing::TestParamInfo<ButtonCase> &info) { return std::string(info.param.name); });

TEST(AlertView, BookmarkPromptReportsItsTagButtonAndTypedName)
{
    auto window = makeWindow();
    RecordingDelegate delegate;
    auto *alert = new AlertView(QStringLiteral("Location Bookmark"), QStringLiteral("Name this location"), &delegate,
                                QStringLiteral("Cancel"), {QStringLiteral("OK")});
    // The tag is handed back to the delegate with the press, which is how one delegate tells its
    // alerts apart.
    alert->setTag(98);
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    QSignalSpy clicked(alert, &AlertView::clickedButtonAtIndex);
    QSignalSpy dismissed(alert, &AlertView::didDismissWithButtonIndex);
    alert->show(window.get());

    // Over the whole window, in front, and listed as shown.
    EXPECT_EQ(alert->parentWidget(), window.get());
    // The alert is sized to the whole of its parent's rectangle.
    EXPECT_EQ(alert->geometry(), window->rect());
    EXPECT_EQ(AlertView::visibleAlertViews(), QList<AlertView *>{alert});
    ASSERT_NE(alert->textFieldAtIndex(0), nullptr);
    // The plain text style gives exactly one field: index 0 exists, index 1 does not.
    EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);

    QTest::keyClicks(alert->textFieldAtIndex(0), QStringLiteral("Heathrow 27L"));
    QTest::mouseClick(buttonTitled(alert, QStringLiteral("OK")), Qt::LeftButton);

    EXPECT_EQ(delegate.tags, QList<int>{98});
    // OK is at index 1 because Cancel, given, holds index 0.
    EXPECT_EQ(delegate.indexes, QList<int>{1});
    EXPECT_EQ(delegate.texts, QStringList{QStringLiteral("Heathrow 27L")});
    EXPECT_EQ(clicked.size(), 1);
    // The alert leaves the visible list as soon as it is pressed, though it still exists while it
    // fades.
    EXPECT_TRUE(AlertView::visibleAlertViews().isEmpty());

    // A second press while it fades out changes nothing; then it goes.
    QPointer<AlertView> guard(alert);
    // This press on Cancel comes after OK: the delegate still has one entry, and the one dismissal
    // signal carries OK's index 1.
    QTest::mouseClick(buttonTitled(alert, QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(delegate.indexes.size(), 1);
    KORVANE_TRY_VERIFY(guard.isNull());
    ASSERT_EQ(dismissed.size(), 1);
    EXPECT_EQ(dismissed.at(0).at(0).toInt(), 1);
}

TEST(AlertView, KeyboardPressesTheDefaultAndCancelButtons)
{
    struct Case
    {
        Qt::Key key;
        int expected;
    };
    // Return presses the default button, OK at 1, and Escape the cancel button at 0; in both the
    // typed text reaches the delegate.
    for (const Case c : {Case{Qt::Key_Return, 1}, Case{Qt::Key_Escape, 0}}) {
        auto window = makeWindow();
        RecordingDelegate delegate;
        auto *alert = new AlertView(QStringLiteral("Location Bookmark"), QString(), &delegate,
                                    QStringLiteral("Cancel"), {QStringLiteral("OK")});
        alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
        alert->show(window.get());
        QTest::keyClicks(alert->textFieldAtIndex(0), QStringLiteral("Home"));
        QTest::keyClick(alert->textFieldAtIndex(0), c.key);
        EXPECT_EQ(delegate.indexes, QList<int>{c.expected}) << "key " << c.key;
        EXPECT_EQ(delegate.texts, QStringList{QStringLiteral("Home")});
    }
}

TEST(AlertView, OutsideTextIsShownLiterally)
{
    auto window = makeWindow();
    const QString title = QStringLiteral("<b>Alert</b> & <i>more</i>");
    const QString message = QStringLiteral("<a href=\"http://example.invalid\">tap</a><br>&amp; <img src=x>");
    // A null delegate is allowed; the alert is only shown here, never pressed.
    auto *alert = new AlertView(title, message, nullptr, QStringLiteral("Cancel"), {QStringLiteral("<u>OK</u>")});
    alert->show(window.get());

    QStringList shown;
    for (const QLabel *label : alert->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(alert))
            continue;
        // Every visible label must show its text as plain text and open no links, so markup in the
        // title or message is never interpreted.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_FALSE(label->openExternalLinks());
        shown << label->text();
    }
    EXPECT_TRUE(shown.contains(title));
    EXPECT_TRUE(shown.contains(message));
    // Button titles keep their markup as written too.
    EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("<u>OK</u>"));

    // The label's own layout of the text is that of plain text: as wide as the literal markup.
    const QLabel *titleLabel = nullptr;
    for (const QLabel *label : alert->findChildren<QLabel *>())
        if (label->text() == title)
            titleLabel = label;
    ASSERT_NE(titleLabel, nullptr);
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(titleLabel->font());
    plain.setText(title);
    QLabel rich;
    rich.setTextFormat(Qt::RichText);
    rich.setFont(titleLabel->font());
    rich.setText(title);
    // Shown as plain text the tags are drawn as characters, so the plain layout is wider than the
    // rich one that hides them; the alert's title font must give that difference.
    EXPECT_GT(plain.sizeHint().width(), rich.sizeHint().width());
}

TEST(AlertView, AGoneDelegateIsNotCalled)
{
    auto window = makeWindow();
    auto delegate = std::make_unique<RecordingDelegate>();
    auto *alert = new AlertView(QStringLiteral("Alert"), QStringLiteral("Gone"), delegate.get(),
                                QStringLiteral("Cancel"), {QStringLiteral("View")});
    alert->setTag(99);
    QSignalSpy clicked(alert, &AlertView::clickedButtonAtIndex);
    alert->show(window.get());
    EXPECT_EQ(alert->delegate(), delegate.get());
    // The delegate is destroyed while the alert is up; delegate() then reports nullptr, and a
    // press still emits clickedButtonAtIndex.
    delegate.reset();
    EXPECT_EQ(alert->delegate(), nullptr);
    QTest::mouseClick(alert->buttonAtIndex(1), Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
}

TEST(AlertView, DismissingInCodeDoesNotTellTheDelegate)
{
    auto window = makeWindow();
    RecordingDelegate delegate;
    auto *alert = new AlertView(QStringLiteral("Message"), QStringLiteral("Chart"), &delegate,
                                QStringLiteral("Cancel"), {QStringLiteral("OK")});
    QSignalSpy dismissed(alert, &AlertView::didDismissWithButtonIndex);
    alert->show(window.get());
    // A dismissal from code, not animated, emits didDismissWithButtonIndex but does not call the
    // delegate's clickedButtonAtIndex.
    alert->dismissWithClickedButtonIndex(0, false);
    // The signal may come from the event loop, so the spy is polled until it has one entry.
    KORVANE_TRY_COMPARE(dismissed.size(), 1);
    EXPECT_TRUE(delegate.indexes.isEmpty());
}

TEST(AlertView, CoversTheKeyWindowWhenNoneIsGiven)
{
    auto window = makeWindow();
    // The key window is process-wide, so it is set back to nullptr at the end to keep it from
    // other tests.
    AlertView::setKeyWindow(window.get());
    auto *alert = new AlertView(QStringLiteral("Alert"), QStringLiteral("Please enable location services"), nullptr,
                                QString(), {QStringLiteral("OK")});
    // With no window given, show() uses the key window as the parent.
    alert->show();
    EXPECT_EQ(alert->parentWidget(), window.get());
    EXPECT_TRUE(alert->isVisible());

    // It follows the window's size.
    window->resize(600, 500);
    // The alert's geometry tracks the parent's resize, here to 600x500.
    EXPECT_EQ(alert->geometry(), QRect(0, 0, 600, 500));
    AlertView::setKeyWindow(nullptr);
}
