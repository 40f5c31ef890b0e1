/*
 * Tests the application shell's window after didFinishLaunchingWithOptions. It covers the window's
 * default and configurable size; how Screen bounds, status bar orientation and bar metrics follow
 * a resize; the network activity spinner driven by NetworkActivity's counter; alerts; the root
 * view controller's appearance callbacks; navigation bar styling; and that an OpenGL widget does
 * not replace the native window. Most tests use ShellTest, which starts a loopback feed simulator
 * before each test because launching sends requests to it. Afterwards it resets Screen, Appearance
 * and the device-size environment variable, so one test's resize or option does not reach the
 * next.
 */
#include "app/AppDelegate.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace platform;
using korvane::test::spinUntil;

namespace {

// A launched application talks to a simulator on loopback.
class ShellTest : public ::testing::Test
{
protected:
    // A simulator that fails to start stops the test before anything launches against it.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
    }
    // Screen, Appearance and KORVANE_DEVICE_SIZE are process-wide, so they are reset after every
    // test that may have changed them.
    void TearDown() override
    {
        Screen::reset();
        Appearance::shared().reset();
        qunsetenv("KORVANE_DEVICE_SIZE");
    }

    // Waits until the requests of the launch have ended (on a loaded machine the whole-world
    // reply can take a while; the feed's own time-out is 20 s).
    static bool quiet()
    {
        // spinUntil returns false once 30000 ms pass with requests still counted, and callers
        // assert on that result.
        return spinUntil([] { return NetworkActivity::sharedInstance().count() == 0; }, 30000);
    }

    // Tests reach the simulator through the -> operator, for example to set a fault on one
    // endpoint.
    korvane::test::ScopedFeedSim server;
};

// Appends one entry to log for each appearance callback, so a test can count how many times the
// window delivered them.
class RecordingRoot : public ViewController
{
public:
    void viewWillAppear(bool) override { log << QStringLiteral("will appear"); }
    void viewDidAppear(bool) override { log << QStringLiteral("did appear"); }
    QStringList log;
};

// name becomes the test-name suffix; arguments follow a program name; environment is the
// KORVANE_DEVICE_SIZE value, or null to leave it unset; reported says whether the unknown-size
// warning is expected once.
struct SizeCase
{
    const char *name;
    QStringList arguments;
    const char *environment;
    QSize expected;
    bool reported;
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowSizeOption : public ShellTest, public ::testing::WithParamInterface<SizeCase>
{
};

} // namespace

TEST_F(ShellTest, WindowIsAResizablePhoneAndTheScreenFollowsIt)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    Window *window = delegate.window();
    ASSERT_NE(window, nullptr);
    // Without any size option the window opens at 390 by 844, and the screen bounds match it.
    EXPECT_EQ(window->size(), QSize(390, 844));
    EXPECT_EQ(Screen::mainBounds(), QRectF(0, 0, 390, 844));
    // Maximums above 1000 show the window can be resized well past the phone size.
    EXPECT_GT(window->maximumWidth(), 1000);
    EXPECT_GT(window->maximumHeight(), 1000);

    struct Step
    {
        QSize size;
        QRectF bounds;
        InterfaceOrientation orientation;
        BarMetrics metrics;
    };
    // In every step the bounds put the shorter side first. For example, 844 by 390 gives bounds
    // 390 by 844 and LandscapeRight. Only the small landscape size switches bar metrics to
    // LandscapePhone; 1024 by 768 is landscape but keeps Default.
    const Step steps[] = {
        {{500, 700}, {0, 0, 500, 700}, InterfaceOrientation::Portrait, BarMetrics::Default},
        {{844, 390}, {0, 0, 390, 844}, InterfaceOrientation::LandscapeRight, BarMetrics::LandscapePhone},
        {{1024, 768}, {0, 0, 768, 1024}, InterfaceOrientation::LandscapeRight, BarMetrics::Default},
        {{390, 844}, {0, 0, 390, 844}, InterfaceOrientation::Portrait, BarMetrics::Default},
    };
    for (const Step &step : steps) {
        window->resize(step.size);
        // The retrying compare waits until the new size has taken effect, so the three checks
        // after it read the settled state.
        KORVANE_TRY_COMPARE(window->size(), step.size);
        EXPECT_EQ(Screen::mainBounds(), step.bounds);
        EXPECT_EQ(Screen::statusBarOrientation(), step.orientation);
        EXPECT_EQ(Appearance::currentBarMetrics(), step.metrics);
    }
}

TEST_P(WindowSizeOption, LaunchesWithTheNamedDeviceSize)
{
    const SizeCase &c = GetParam();
    // A null environment leaves the variable unset; TearDown unsets it after the test either way.
    if (c.environment)
        qputenv("KORVANE_DEVICE_SIZE", c.environment);
    // The watcher is created before configureDeviceSize so a warning raised inside the call is
    // counted.
    korvane::test::ExpectWarning unknown(QStringLiteral("Unknown device size"));
    // The list starts with a program name as argv does, so the option is parsed from the entries
    // after it.
    Window::configureDeviceSize(QStringList{QStringLiteral("korvane")} + c.arguments);
    // An unknown size warns exactly once; every other case warns not at all.
    EXPECT_EQ(unknown.matched(), c.reported ? 1 : 0);

    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    EXPECT_EQ(delegate.window()->size(), c.expected);
    // Each expected size is portrait, so the screen bounds equal the window size here.
    EXPECT_EQ(Screen::mainBounds().size().toSize(), c.expected);
}

// Between them the cases show the option works as two arguments or with an equals sign, in either
// letter case. The environment variable applies when no option is given, the command line wins
// over the environment, and an unknown name keeps the phone size. The lambda names each test after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSizeOption,
    ::testing::Values(
        SizeCase{"Default", {}, nullptr, Window::kPhoneSize, false},
        SizeCase{"Tablet", {QStringLiteral("--device-size"), QStringLiteral("tablet")}, nullptr, {768, 1024}, false},
        SizeCase{"TabletWithEquals", {QStringLiteral("--device-size=Tablet")}, nullptr, {768, 1024}, false},
        SizeCase{"Phone", {QStringLiteral("--device-size"), QStringLiteral("phone")}, nullptr, {390, 844}, false},
        SizeCase{"Environment", {}, "tablet", {768, 1024}, false},
        SizeCase{"CommandLineWins", {QStringLiteral("--device-size"), QStringLiteral("phone")}, "tablet", {390, 844},
                 false},
        SizeCase{"UnknownKeepsThePhone", {QStringLiteral("--device-size"), QStringLiteral("watch")}, nullptr,
                 {390, 844}, true}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

TEST_F(ShellTest, ActivityIndicatorShowsWhileTheRequestCounterIsAboveZero)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    // Waiting for the launch's requests to end brings the counter to zero, so the spinner starts
    // hidden.
    ASSERT_TRUE(quiet());
    Window *window = delegate.window();
    ActivityIndicatorView *spinner = window->networkActivityIndicator();
    auto &activity = NetworkActivity::sharedInstance();
    EXPECT_FALSE(spinner->isVisibleTo(window));

    // The spinner is visible exactly while the counter is above zero: two increments show it, one
    // decrement leaves one request and keeps it, and the second decrement hides it and stops the
    // animation.
    activity.increment();
    activity.increment();
    EXPECT_TRUE(spinner->isVisibleTo(window));
    EXPECT_TRUE(spinner->isAnimating());
    // In the lower right corner, inside the window.
    const QRect at(spinner->mapTo(window, QPoint(0, 0)), spinner->size());
    EXPECT_TRUE(window->rect().contains(at));
    EXPECT_GT(at.x(), window->width() / 2);
    EXPECT_GT(at.y(), window->height() / 2);

    activity.decrement();
    EXPECT_TRUE(spinner->isVisibleTo(window));
    activity.decrement();
    EXPECT_FALSE(spinner->isVisibleTo(window));
    EXPECT_FALSE(spinner->isAnimating());

    // A request counted on another thread shows it too.
    std::thread worker([&] { activity.increment(); });
    worker.join();
    KORVANE_TRY_VERIFY(spinner->isVisibleTo(window));
    activity.decrement();
    KORVANE_TRY_VERIFY(!spinner->isVisibleTo(window));

    // Disabled, the indicator stays away whatever runs.
    activity.setEnabled(false);
    activity.increment();
    EXPECT_FALSE(spinner->isVisibleTo(window));
    activity.decrement();
}

TEST_F(ShellTest, ActivityIndicatorShowsWhileARealRequestRuns)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    ASSERT_TRUE(quiet());
    ActivityIndicatorView *spinner = delegate.window()->networkActivityIndicator();

    // A 300 ms delay on the clock endpoint keeps the request in flight long enough for the
    // visibility check right after start.
    feedsim::FaultSpec slow;
    slow.delayMs = 300;
    server->setFault(feedsim::Endpoint::Clock, slow);
    bool finished = false;
    HttpClient client(Service::AppApi);
    // Keeping the returned handle in a variable keeps it in scope until the request has finished
    // and been checked.
    auto operation = client.start(client.get(QStringLiteral("timesync.php")), HttpReplyKind::Json,
                                  [&](const HttpResult &) { finished = true; });
    EXPECT_TRUE(spinner->isVisibleTo(delegate.window()));
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    // Hiding may come after the completion callback, so this waits instead of checking once.
    EXPECT_TRUE(spinUntil([&] { return !spinner->isVisibleTo(delegate.window()); }));
}

TEST_F(ShellTest, AlertsCoverTheLaunchedWindow)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    // The launched window is the key window, which is where the alert is expected to land.
    EXPECT_EQ(Window::keyWindow(), delegate.window());
    auto *alert = new AlertView(QStringLiteral("Alert"), QStringLiteral("Please enable location services"), nullptr,
                                QString(), {QStringLiteral("OK")});
    alert->show();
    // The alert is placed inside the key window and covers its whole rectangle.
    EXPECT_EQ(alert->window(), delegate.window());
    EXPECT_EQ(alert->geometry(), delegate.window()->rect());
}

// Counts the ends of a widget's native windows and the new ones Qt makes for it.
class NativeWindowWatch : public QObject
{
public:
    // The widget and its QWindow are both watched. WinIdChange is checked only on the widget,
    // while a surface-destruction event from either one counts. windowHandle must already exist,
    // so construct this only after the window is shown.
    explicit NativeWindowWatch(QWidget *window) : m_window(window)
    {
        window->installEventFilter(this);
        window->windowHandle()->installEventFilter(this);
    }
    // Number of native windows that were replaced or about to be destroyed since the watch began.
    int replaced = 0;

protected:
    // Counts a WinIdChange on the widget, or a SurfaceAboutToBeDestroyed from either watched
    // object. Returning false lets every event continue to its target.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched == m_window && event->type() == QEvent::WinIdChange)
            || (event->type() == QEvent::PlatformSurface
                && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                       == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed))
            ++replaced;
        return false;
    }

private:
    QWidget *m_window;
};

// A web page draws into a texture that Qt composes into the window with OpenGL, and Qt chooses how
// a window is composed when it makes its native window. Where the platform draws with OpenGL the
// window is composed that way from the start, so the first widget that draws into a texture keeps
// its native window: its place on screen, its size and its picture. Without OpenGL (the offscreen
// platform without a display) such widgets cannot be made, web pages draw without it, and the
// window stays as it was made.
TEST(WindowComposition, AWidgetDrawingIntoATextureKeepsTheNativeWindow)
{
    ViewController root;
    // A solid background lets the final pixel check tell that the window still paints its widgets.
    root.view()->setStyleSheet(QStringLiteral("background: #2a6"));
    Window window(QSize(360, 560));
    window.setRootViewController(&root);
    window.move(40, 30);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Handle, native id and geometry are recorded before the texture widget exists, to be compared
    // after it is created.
    QWindow *const handle = window.windowHandle();
    const WId id = window.winId();
    const QRect geometry = window.geometry();
    NativeWindowWatch watch(&window);

    // (The offscreen platform makes OpenGL contexts where there is a display, but composes nothing.)
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    // OpenGL composition is assumed only off the offscreen platform and with a valid global share
    // context.
    const bool openGL =
        QGuiApplication::platformName() != QLatin1String("offscreen") && shared && shared->isValid();
    // The surface type is fixed when the native window is made, so it shows at once which kind of
    // composition the window got.
    EXPECT_EQ(handle->surfaceType(), openGL ? QSurface::OpenGLSurface : QSurface::RasterSurface);
    if (!openGL) {
        // The run on an X server (see CMakeLists.txt) asks for the OpenGL half.
        ASSERT_FALSE(qEnvironmentVariableIsSet("KORVANE_TEST_REQUIRE_OPENGL"))
            << "no OpenGL composition on " << QGuiApplication::platformName().toStdString();
        std::cout << "No OpenGL composition on this platform: no widget can draw into a texture here.\n";
        return;
    }
    auto *texture = new QOpenGLWidget(root.view());
    texture->setGeometry(20, 20, 120, 80);
    texture->show();
    // isValid turns true once the widget has its context, so the check retries until then.
    KORVANE_TRY_VERIFY(texture->isValid());

    EXPECT_EQ(window.windowHandle(), handle);
    EXPECT_EQ(window.winId(), id);
    // None of the handle, the id or the geometry changed, and the watch saw no replacement.
    EXPECT_EQ(watch.replaced, 0);
    EXPECT_EQ(window.geometry(), geometry);
    // The window still draws its widgets.
    const QImage picture = window.grab().toImage();
    // The pixel at 300, 500 lies outside the texture widget's 20 to 140 by 20 to 100 area, so it
    // shows the stylesheet's background, #2a6 written out in full.
    EXPECT_EQ(QColor(picture.pixel(300, 500)), QColor(0x22, 0xaa, 0x66));
}

TEST_F(ShellTest, RootViewControllerFillsTheWindowAndAppearsOnce)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    Window *window = delegate.window();
    RecordingRoot root;
    window->setRootViewController(&root);
    EXPECT_EQ(window->rootViewController(), &root);
    // Installing the root calls will-appear and then did-appear, once each, in that order.
    EXPECT_EQ(root.log, (QStringList{QStringLiteral("will appear"), QStringLiteral("did appear")}));
    // The retrying compare waits for the root's view to take the window's full rectangle and then
    // to follow a resize.
    KORVANE_TRY_COMPARE(root.view()->geometry(), window->rect());
    window->resize(600, 900);
    KORVANE_TRY_COMPARE(root.view()->size(), QSize(600, 900));
    // Hiding and showing the window adds no callbacks; the log stays at two entries.
    window->hide();
    window->show();
    EXPECT_EQ(root.log.size(), 2);
    window->setRootViewController(nullptr);
    EXPECT_NE(root.view(), nullptr); // the controller keeps its view
}

TEST_F(ShellTest, TheLaunchStylesTheNavigationBars)
{
    // The system version is set before the delegate exists, so the launch's styling runs with it.
    DeviceInfo::setSystemVersion(QStringLiteral("6.1"));
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());

    NavigationBar bar;
    bar.resize(390, NavigationBar::kHeight);
    bar.show();
    BarButtonItem done(QStringLiteral("Close"), BarButtonItem::Style::Bordered, nullptr, [] {});
    // Shows a back title, a title and the Close item on the right, so each button kind can be
    // compared with the shared appearance.
    bar.display(QStringLiteral("Back"), QStringLiteral("Bookmarks"), nullptr, nullptr, &done);
    const Appearance &look = Appearance::shared();
    EXPECT_EQ(bar.titleLabel()->textColor(), QColor(95, 97, 102));
    // The button images are compared with the images Appearance holds for the same state and
    // metrics.
    EXPECT_EQ(bar.rightButton()->backgroundImageForState(ControlStateNormal).image(),
              look.barButtonBackgroundImage(ControlStateNormal, BarMetrics::Default).image());
    EXPECT_EQ(bar.backButton()->backgroundImageForState(ControlStateHighlighted).image(),
              look.backButtonBackgroundImage(ControlStateHighlighted, BarMetrics::Default).image());
    EXPECT_EQ(bar.rightButton()->titleColorForState(ControlStateHighlighted), QColor(Qt::white));

    // The bar draws our background artwork (its white top edge) and no line below it but the
    // artwork's own edge.
    QImage shot(bar.size(), QImage::Format_ARGB32_Premultiplied);
    // A black fill marks any pixel the bar does not paint.
    shot.fill(Qt::black);
    bar.render(&shot);
    // The top row is white, and the bottom row has the colour checked next, with no extra line
    // drawn under the artwork.
    EXPECT_EQ(QColor(shot.pixel(200, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(shot.pixel(200, NavigationBar::kHeight - 1)), QColor(0x9e, 0xa5, 0xb0));
    // ShellTest's TearDown does not reset DeviceInfo, so the system version is cleared here.
    DeviceInfo::reset();
}
