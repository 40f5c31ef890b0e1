#include "platform/foundation/AppLifecycle.h"

#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

// The life cycle is a process-wide singleton; every test runs in its own process (CTest runs
// one gtest case per process), so each starts from the Inactive launch state.

using platform::AppLifecycle;
using State = platform::AppLifecycle::State;

namespace {

// Records the life-cycle signals by name, in order.
class Recorder
{
public:
    Recorder()
    {
        AppLifecycle &life = AppLifecycle::sharedInstance();
        QObject::connect(&life, &AppLifecycle::didBecomeActive, &m_context, [this] { m_events << "active"; });
        QObject::connect(&life, &AppLifecycle::willResignActive, &m_context, [this] { m_events << "resign"; });
        QObject::connect(&life, &AppLifecycle::didEnterBackground, &m_context, [this] { m_events << "background"; });
        QObject::connect(&life, &AppLifecycle::willEnterForeground, &m_context, [this] { m_events << "foreground"; });
        QObject::connect(&life, &AppLifecycle::willTerminate, &m_context, [this] { m_events << "terminate"; });
    }

    // The events since the last call.
    QStringList take()
    {
        QStringList events = m_events;
        m_events.clear();
        return events;
    }

private:
    QObject m_context;
    QStringList m_events;
};

QStringList events(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromLatin1(name);
    return list;
}

TEST(AppLifecycle, StartsInactiveAndAWindowShownMakesItActive)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    Recorder recorder;
    EXPECT_EQ(life.applicationState(), State::Inactive);

    QWidget window;
    life.attach(&window);
    EXPECT_EQ(recorder.take(), QStringList()) << "a window not yet shown says nothing";

    window.show();
    QApplication::processEvents();
    EXPECT_EQ(recorder.take(), events({"active"})) << "a launch becomes active without entering the foreground";
    EXPECT_EQ(life.applicationState(), State::Active);
}

TEST(AppLifecycle, MinimiseIsBackgroundAndRestoreIsForeground)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    QWidget window;
    window.show();
    QApplication::processEvents();
    life.attach(&window); // attaching to a window already on screen
    EXPECT_EQ(life.applicationState(), State::Active);
    Recorder recorder;

    window.showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(recorder.take(), events({"resign", "background"}));
    EXPECT_EQ(life.applicationState(), State::Background);

    window.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(recorder.take(), events({"foreground", "active"}));
    EXPECT_EQ(life.applicationState(), State::Active);

    window.hide();
    QApplication::processEvents();
    EXPECT_EQ(recorder.take(), events({"resign", "background"}));

    window.show();
    QApplication::processEvents();
    EXPECT_EQ(recorder.take(), events({"foreground", "active"}));

    window.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(recorder.take(), QStringList()) << "maximising keeps the window in view";
}

TEST(AppLifecycle, FocusMovingToAnotherWindowChangesNothing)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    QWidget window;
    life.attach(&window);
    window.show();
    QApplication::processEvents();
    Recorder recorder;

    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    QEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&window, &focusOut);
    QApplication::processEvents();

    EXPECT_EQ(recorder.take(), QStringList());
    EXPECT_EQ(life.applicationState(), State::Active);
}

TEST(AppLifecycle, QuitClosesTheWindowIntoTheBackgroundThenTerminates)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    QWidget window;
    life.attach(&window);
    window.show();
    QApplication::processEvents();
    Recorder recorder;

    // quit() closes the application's windows before the event loop ends.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    EXPECT_EQ(recorder.take(), events({"resign", "background", "terminate"}));
    EXPECT_TRUE(life.isTerminating());
}

TEST(AppLifecycle, ExitTerminatesOnceAndFreezesTheState)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    QWidget window;
    life.attach(&window);
    window.show();
    QApplication::processEvents();
    Recorder recorder;

    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    EXPECT_EQ(recorder.take(), events({"terminate"}));
    EXPECT_TRUE(life.isTerminating());

    // Nothing follows termination, not even the window going away.
    window.hide();
    life.terminate();
    life.becomeActive();
    EXPECT_EQ(recorder.take(), QStringList());
}

TEST(AppLifecycle, DetachedWindowIsNoLongerFollowed)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    Recorder recorder;
    {
        QWidget window;
        life.attach(&window);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(recorder.take(), events({"active"}));
        life.detach();
        window.showMinimized();
        QApplication::processEvents();
        EXPECT_EQ(recorder.take(), QStringList());
        // Attaching to a minimised window puts the application in the background at once.
        life.attach(&window);
        EXPECT_EQ(recorder.take(), events({"resign", "background"}));
    }
    // The attached window was destroyed; the application holds no dangling pointer to it.
    EXPECT_EQ(life.attachedWindow(), nullptr);
    EXPECT_EQ(recorder.take(), QStringList());
}

// ---- direct transitions ------------------------------------------------------------------

enum class Step { BecomeActive, ResignActive, EnterBackground, EnterForeground };

struct TransitionRow
{
    const char *name;
    QList<Step> before; // brings the application to the starting state
    Step step;
    QStringList expected;
    State after;
};

class Transitions : public ::testing::TestWithParam<TransitionRow>
{};

void run(Step step)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    switch (step) {
    case Step::BecomeActive:
        life.becomeActive();
        break;
    case Step::ResignActive:
        life.resignActive();
        break;
    case Step::EnterBackground:
        life.simulateBackground();
        break;
    case Step::EnterForeground:
        life.enterForeground();
        break;
    }
}

const TransitionRow kTransitionRows[] = {
    {"launchBecomesActive", {}, Step::BecomeActive, {"active"}, State::Active},
    {"backgroundFromActiveResignsFirst", {Step::BecomeActive}, Step::EnterBackground, {"resign", "background"},
     State::Background},
    {"backgroundFromInactive", {}, Step::EnterBackground, {"background"}, State::Background},
    {"activeFromBackgroundEntersForeground", {Step::EnterBackground}, Step::BecomeActive, {"foreground", "active"},
     State::Active},
    {"resignOnly", {Step::BecomeActive}, Step::ResignActive, {"resign"}, State::Inactive},
    {"activeAgainAfterResign", {Step::BecomeActive, Step::ResignActive}, Step::BecomeActive, {"active"},
     State::Active},
    {"foregroundStopsAtInactive", {Step::EnterBackground}, Step::EnterForeground, {"foreground"}, State::Inactive},
    {"repeatedBackgroundIsSilent", {Step::EnterBackground}, Step::EnterBackground, {}, State::Background},
    {"repeatedActiveIsSilent", {Step::BecomeActive}, Step::BecomeActive, {}, State::Active},
    {"resignWhenInactiveIsSilent", {}, Step::ResignActive, {}, State::Inactive},
    {"foregroundWhenActiveIsSilent", {Step::BecomeActive}, Step::EnterForeground, {}, State::Active},
};

TEST_P(Transitions, EmitTheSignalsInOrder)
{
    const TransitionRow &row = GetParam();
    AppLifecycle &life = AppLifecycle::sharedInstance();
    for (Step step : row.before)
        run(step);
    Recorder recorder;
    QList<State> states;
    QObject context;
    QObject::connect(&life, &AppLifecycle::stateChanged, &context, [&states](State s) { states << s; });

    run(row.step);
    EXPECT_EQ(recorder.take(), row.expected);
    EXPECT_EQ(life.applicationState(), row.after);
    if (row.expected.isEmpty())
        EXPECT_TRUE(states.isEmpty());
    else
        EXPECT_EQ(states.last(), row.after);
}

INSTANTIATE_TEST_SUITE_P(Rows, Transitions, ::testing::ValuesIn(kTransitionRows), RowName());

TEST(AppLifecycle, StateIsCurrentWhileTheSignalsRun)
{
    AppLifecycle &life = AppLifecycle::sharedInstance();
    life.becomeActive();
    QList<State> seen;
    QObject context;
    QObject::connect(&life, &AppLifecycle::willResignActive, &context,
                     [&] { seen << life.applicationState(); });
    QObject::connect(&life, &AppLifecycle::didEnterBackground, &context,
                     [&] { seen << life.applicationState(); });
    QObject::connect(&life, &AppLifecycle::willEnterForeground, &context,
                     [&] { seen << life.applicationState(); });
    QObject::connect(&life, &AppLifecycle::didBecomeActive, &context, [&] { seen << life.applicationState(); });
    life.enterBackground();
    life.becomeActive();
    EXPECT_EQ(seen, (QList<State>{State::Active, State::Background, State::Background, State::Active}));
}

} // namespace
