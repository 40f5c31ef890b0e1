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
#include "platform/ui/NativeWindowCover.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <thread>

using namespace platform;
using korvane::test::spinUntil;

namespace {

// A launched application talks to a simulator on loopback.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
    }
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
        return spinUntil([] { return NetworkActivity::sharedInstance().count() == 0; }, 30000);
    }

    korvane::test::ScopedFeedSim server;
};

class RecordingRoot : public ViewController
{
public:
    void viewWillAppear(bool) override { log << QStringLiteral("will appear"); }
    void viewDidAppear(bool) override { log << QStringLiteral("did appear"); }
    QStringList log;
};

struct SizeCase
{
    const char *name;
    QStringList arguments;
    const char *environment;
    QSize expected;
    bool reported;
};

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
    EXPECT_EQ(window->size(), QSize(390, 844));
    EXPECT_EQ(Screen::mainBounds(), QRectF(0, 0, 390, 844));
    EXPECT_GT(window->maximumWidth(), 1000);
    EXPECT_GT(window->maximumHeight(), 1000);

    struct Step
    {
        QSize size;
        QRectF bounds;
        InterfaceOrientation orientation;
        BarMetrics metrics;
    };
    const Step steps[] = {
        {{500, 700}, {0, 0, 500, 700}, InterfaceOrientation::Portrait, BarMetrics::Default},
        {{844, 390}, {0, 0, 390, 844}, InterfaceOrientation::LandscapeRight, BarMetrics::LandscapePhone},
        {{1024, 768}, {0, 0, 768, 1024}, InterfaceOrientation::LandscapeRight, BarMetrics::Default},
        {{390, 844}, {0, 0, 390, 844}, InterfaceOrientation::Portrait, BarMetrics::Default},
    };
    for (const Step &step : steps) {
        window->resize(step.size);
        KORVANE_TRY_COMPARE(window->size(), step.size);
        EXPECT_EQ(Screen::mainBounds(), step.bounds);
        EXPECT_EQ(Screen::statusBarOrientation(), step.orientation);
        EXPECT_EQ(Appearance::currentBarMetrics(), step.metrics);
    }
}

TEST_P(WindowSizeOption, LaunchesWithTheNamedDeviceSize)
{
    const SizeCase &c = GetParam();
    if (c.environment)
        qputenv("KORVANE_DEVICE_SIZE", c.environment);
    korvane::test::ExpectWarning unknown(QStringLiteral("Unknown device size"));
    Window::configureDeviceSize(QStringList{QStringLiteral("korvane")} + c.arguments);
    EXPECT_EQ(unknown.matched(), c.reported ? 1 : 0);

    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    EXPECT_EQ(delegate.window()->size(), c.expected);
    EXPECT_EQ(Screen::mainBounds().size().toSize(), c.expected);
}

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
    ASSERT_TRUE(quiet());
    Window *window = delegate.window();
    ActivityIndicatorView *spinner = window->networkActivityIndicator();
    auto &activity = NetworkActivity::sharedInstance();
    EXPECT_FALSE(spinner->isVisibleTo(window));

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

    feedsim::FaultSpec slow;
    slow.delayMs = 300;
    server->setFault(feedsim::Endpoint::Clock, slow);
    bool finished = false;
    HttpClient client(Service::AppApi);
    auto operation = client.start(client.get(QStringLiteral("timesync.php")), HttpReplyKind::Json,
                                  [&](const HttpResult &) { finished = true; });
    EXPECT_TRUE(spinner->isVisibleTo(delegate.window()));
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_TRUE(spinUntil([&] { return !spinner->isVisibleTo(delegate.window()); }));
}

TEST_F(ShellTest, AlertsCoverTheLaunchedWindow)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    EXPECT_EQ(Window::keyWindow(), delegate.window());
    auto *alert = new AlertView(QStringLiteral("Alert"), QStringLiteral("Please enable location services"), nullptr,
                                QString(), {QStringLiteral("OK")});
    alert->show();
    EXPECT_EQ(alert->window(), delegate.window());
    EXPECT_EQ(alert->geometry(), delegate.window()->rect());
}

// The visible cover windows over a window whose native window is being replaced.
QList<QWidget *> nativeWindowCovers()
{
    QList<QWidget *> covers;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("nativeWindowCover") && widget->isVisible())
            covers << widget;
    return covers;
}

// The application's window, whose native window a test can replace the way Qt does when the first
// widget that draws into a texture (a web page) enters it. The offscreen platform has no OpenGL to
// show such a widget.
class ReplaceableWindow : public Window
{
public:
    using Window::Window;
    void replaceNativeWindow()
    {
        destroy();
        create();
    }
};

// The first widget that draws into a texture makes Qt replace the window's native window with one
// it composes with OpenGL; the new one shows black until it has drawn its first frame. Meanwhile
// the user sees the window's last picture.
TEST(WindowNativeWindowChange, TheWindowShowsItsLastPictureUntilTheNewNativeWindowHasDrawn)
{
    ViewController root;
    root.view()->setStyleSheet(QStringLiteral("background: #2a6"));
    auto *label = new Label(root.view());
    label->setText(QStringLiteral("Before the page"));
    label->setGeometry(20, 20, 200, 30);
    ReplaceableWindow window(QSize(360, 560));
    window.setRootViewController(&root);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage before = window.grab().toImage();
    ASSERT_TRUE(nativeWindowCovers().isEmpty());
    // Its time limit out of the way, the cover can only go because the window drew.
    auto *watcher = window.findChild<NativeWindowCover *>();
    ASSERT_NE(watcher, nullptr);
    watcher->setLongestCoverMs(600000);

    window.replaceNativeWindow();
    const QList<QWidget *> covers = nativeWindowCovers();
    ASSERT_EQ(covers.size(), 1);
    QPointer<QWidget> cover = covers.first();
    EXPECT_EQ(cover->geometry(), QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    EXPECT_EQ(cover->grab().toImage().convertToFormat(before.format()), before)
        << "the cover shows what the window showed before the page came";
    EXPECT_TRUE(cover->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(cover->testAttribute(Qt::WA_ShowWithoutActivating));

    // It goes once the new native window has drawn.
    KORVANE_TRY_VERIFY_WITH_TIMEOUT(cover.isNull() || !cover->isVisible(), 20000);
    EXPECT_TRUE(nativeWindowCovers().isEmpty());
    KORVANE_TRY_VERIFY(window.isVisible() && window.windowHandle()->isExposed());

    // The cover watches the new native window too.
    window.replaceNativeWindow();
    EXPECT_EQ(nativeWindowCovers().size(), 1);
    KORVANE_TRY_VERIFY_WITH_TIMEOUT(nativeWindowCovers().isEmpty(), 20000);

    // A window that is not on screen has nothing to cover.
    window.hide();
    window.replaceNativeWindow();
    EXPECT_TRUE(nativeWindowCovers().isEmpty());
}

TEST_F(ShellTest, RootViewControllerFillsTheWindowAndAppearsOnce)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    Window *window = delegate.window();
    RecordingRoot root;
    window->setRootViewController(&root);
    EXPECT_EQ(window->rootViewController(), &root);
    EXPECT_EQ(root.log, (QStringList{QStringLiteral("will appear"), QStringLiteral("did appear")}));
    KORVANE_TRY_COMPARE(root.view()->geometry(), window->rect());
    window->resize(600, 900);
    KORVANE_TRY_COMPARE(root.view()->size(), QSize(600, 900));
    window->hide();
    window->show();
    EXPECT_EQ(root.log.size(), 2);
    window->setRootViewController(nullptr);
    EXPECT_NE(root.view(), nullptr); // the controller keeps its view
}

TEST_F(ShellTest, TheLaunchStylesTheNavigationBars)
{
    DeviceInfo::setSystemVersion(QStringLiteral("6.1"));
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());

    NavigationBar bar;
    bar.resize(390, NavigationBar::kHeight);
    bar.show();
    BarButtonItem done(QStringLiteral("Close"), BarButtonItem::Style::Bordered, nullptr, [] {});
    bar.display(QStringLiteral("Back"), QStringLiteral("Bookmarks"), nullptr, nullptr, &done);
    const Appearance &look = Appearance::shared();
    EXPECT_EQ(bar.titleLabel()->textColor(), QColor(95, 97, 102));
    EXPECT_EQ(bar.rightButton()->backgroundImageForState(ControlStateNormal).image(),
              look.barButtonBackgroundImage(ControlStateNormal, BarMetrics::Default).image());
    EXPECT_EQ(bar.backButton()->backgroundImageForState(ControlStateHighlighted).image(),
              look.backButtonBackgroundImage(ControlStateHighlighted, BarMetrics::Default).image());
    EXPECT_EQ(bar.rightButton()->titleColorForState(ControlStateHighlighted), QColor(Qt::white));

    // The bar draws our background artwork (its white top edge) and no line below it but the
    // artwork's own edge.
    QImage shot(bar.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::black);
    bar.render(&shot);
    EXPECT_EQ(QColor(shot.pixel(200, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(shot.pixel(200, NavigationBar::kHeight - 1)), QColor(0x9e, 0xa5, 0xb0));
    DeviceInfo::reset();
}
