// Every screen's navigation bar title, opened the way the application opens it, in windows from
// the narrowest phone (320 wide) to a tablet: the whole title shows, and nothing in the bar lies
// over anything else.
#include "app/KVScreenFactories.h"

#include "core/alerts/AlertObject.h"
#include "core/feed/FeedRow.h"
#include "core/model/QUILAirport.h"
#include "core/model/QUILPlane.h"
#include "detail/KVPlaneDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "screens/account/kvAuthLoginView.h"
#include "screens/account/kvAuthMenuView.h"
#include "screens/alerts/AlertEditor.h"
#include "screens/alerts/AlertTableView.h"
#include "screens/legal/KVLegalViewController.h"
#include "screens/search/QUILSearchViewController.h"
#include "screens/settings/KVSettingsViewController.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"
#include "ui/KVScreenContext.h"
#include "ui/KVScreenRouter.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Screen = KVScreenRouter::Screen;
using Presentation = KVScreenRouter::Presentation;
using korvane::test::spinUntil;

// Its registration G-EUPT is what the older flight history case expects in its title, "Flights for
// G-EUPT".
std::shared_ptr<QUILPlane> aircraft()
{
    FeedRow row;
    row.adsHex = QStringLiteral("400A0B");
    row.planeReg = QStringLiteral("G-EUPT");
    row.planeFlightNo = QStringLiteral("BAW123");
    row.planeActualFlightNo = QStringLiteral("BA123");
    row.planeType = QStringLiteral("A320");
    return QUILPlane::create(row);
}

// The window with a plain screen at its root, from which the case opens its screens as the map
// does: through the router, presented or pushed.
class Host
{
public:
    // Only the width varies between cases; the height stays 568, and the factories are registered
    // here so every open through this host has them.
    explicit Host(int width) : window(QSize(width, 568))
    {
        registerScreenFactories(router);
        window.setRootViewController(&root);
        window.show();
    }
    // root is declared after window and so destroyed before it; dismissing what it presents and
    // clearing the window's root first means the window is never left holding the root's address.
    ~Host()
    {
        if (root.presentedViewController())
            root.dismissViewController(false);
        window.setRootViewController(nullptr);
    }

    // Opens the screen of the request from the root (or from `from`) as the application does.
    platform::ViewController *open(KVScreenRouter::Request request, Presentation presentation,
                                   platform::ViewController *from = nullptr)
    {
        // Every request gets the host's context and the root as delegate, so a case sets only the
        // screen kind and its data.
        request.context = &context;
        request.delegate = &root;
        // A failed open answers null, which the tests report through ASSERT_NE.
        if (!router.open(from ? from : &root, request, presentation))
            return nullptr;
        // A pushed screen is looked up on the stack of `from`, so Push needs `from`: with none,
        // top answers null; a presented screen is looked up from the root.
        return presentation == Presentation::Push ? top(from) : shown();
    }
    static KVScreenRouter::Request request(Screen screen)
    {
        KVScreenRouter::Request r;
        r.screen = screen;
        return r;
    }

    // The screen at the top of what the root presents.
    platform::ViewController *shown() const
    {
        // A presented navigation controller is unwrapped to its top screen; anything else
        // presented is answered as it is, and null when nothing is presented.
        platform::ViewController *presented = root.presentedViewController();
        if (auto *navigation = qobject_cast<platform::NavigationController *>(presented))
            return navigation->topViewController();
        return presented;
    }
    platform::NavigationController *navigation() const
    {
        return qobject_cast<platform::NavigationController *>(root.presentedViewController());
    }
    static platform::ViewController *top(platform::ViewController *from)
    {
        // Null when `from` is null or sits in no navigation stack.
        return from && from->navigationController() ? from->navigationController()->topViewController() : nullptr;
    }

    platform::Window window;
    platform::ViewController root;
    KVScreenContext context = KVScreenContext::shared();
    KVScreenRouter router;
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;
};

// The visible bars of the window: each title shows whole, and the bar's parts (buttons, title,
// title view) lie side by side. Answers the titles seen.
QStringList checkBars(QWidget *window)
{
    QStringList titles;
    for (platform::NavigationBar *bar : window->findChildren<platform::NavigationBar *>()) {
        // Bars that are hidden, such as those of stacks not on screen, are not checked.
        if (!bar->isVisible())
            continue;
        platform::Label *title = bar->titleLabel();
        // A title is checked only when visible and non-empty: it must not be cut, and its drawn
        // pixel size must not fall below kMinimumTitleSize; the message gives bar width, label
        // width and pixel size.
        if (title->isVisible() && !title->text().isEmpty()) {
            titles << title->text();
            EXPECT_FALSE(title->isTruncated())
                << title->text().toStdString() << " is cut in a bar " << bar->width() << " wide: "
                << title->width() << " wide at " << title->drawnFont().pixelSize() << " px";
            EXPECT_GE(title->drawnFont().pixelSize(), platform::NavigationBar::kMinimumTitleSize);
        }
        // Parts are the bar's visible direct children; the title label counts only when it has
        // text, so an empty title is never reported as overlapping a title view in the same place.
        QList<QWidget *> parts;
        for (QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !(child == title && title->text().isEmpty()))
                parts << child;
        // Each part must lie wholly inside the bar and no two may intersect; n parts give n(n-1)/2
        // pair checks, 3 for a back button, title and right button.
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(bar->rect().contains(parts[i]->geometry()))
                << parts[i]->metaObject()->className() << " leaves the bar";
            for (int j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                    << parts[i]->metaObject()->className() << " and " << parts[j]->metaObject()->className()
                    << " overlap";
        }
    }
    // Titles come in findChildren order; the test reads value(0), which is an empty string when no
    // bar showed a title.
    return titles;
}

// One screen the application opens, with the way to open it and what its bar should show.
struct TitleCase {
    const char *name;
    // The title shown at the end, or empty for a screen whose bar shows a view instead.
    const char *title;
    // Opens the screen; answers the screen whose title shows.
    std::function<platform::ViewController *(Host &)> open;
};

// Presses what pushes the next screen onto `from`'s stack; answers the screen pushed.
platform::ViewController *pushedFrom(platform::ViewController *from, const std::function<void()> &press)
{
    // Only a screen inside a navigation stack can push, so anything else answers null without
    // pressing.
    if (!from || !from->navigationController())
        return nullptr;
    platform::NavigationController *navigation = from->navigationController();
    // The stack size is taken before the press so the wait can tell that a push happened; a press
    // that pushes nothing ends in null once spinUntil gives up.
    const int before = int(navigation->viewControllers().size());
    press();
    if (!spinUntil([&] { return navigation->viewControllers().size() > before; }))
        return nullptr;
    return navigation->topViewController();
}

// The screen of the kind, presented in its own navigation stack as the map presents it.
template <typename T = platform::ViewController> T *modal(Host &h, Screen screen)
{
    // The cast answers null when the presented screen is not a T, which callers treat like a
    // failed open.
    return qobject_cast<T *>(h.open(Host::request(screen), Presentation::ModalInNavigation));
}

// The account menu, then the screen its press pushes.
platform::ViewController *fromMenu(Host &h, void (kvAuthMenuView::*press)())
{
    // press is a member function of the menu, called on the menu the router presented for the
    // account screen.
    auto *menu = modal<kvAuthMenuView>(h, Screen::Account);
    return menu ? pushedFrom(menu, [menu, press] { (menu->*press)(); }) : nullptr;
}

// The alert list, then the screen its press pushes.
platform::ViewController *fromAlertList(Host &h, const std::function<void(AlertTableView *)> &press)
{
    // The list is the one the router presented for the alerts screen; press gets it to push from.
    auto *list = modal<AlertTableView>(h, Screen::Alerts);
    return list ? pushedFrom(list, [list, press] { press(list); }) : nullptr;
}

const std::vector<TitleCase> &titleCases()
{
    // Built once and shared by every width; each lambda opens its screen from the fresh Host it is
    // given.
    static const std::vector<TitleCase> cases = {
        {"account menu", "Quillmere ID", [](Host &h) { return modal(h, Screen::Account); }},
        {"login", "Login", [](Host &h) { return fromMenu(h, &kvAuthMenuView::pressedLogin); }},
        {"create account", "Create Account",
         [](Host &h) { return fromMenu(h, &kvAuthMenuView::pressedCreateNewAccount); }},
        {"forgotten password from the menu", "Forgotten password",
         [](Host &h) { return fromMenu(h, &kvAuthMenuView::pressedForgottenPassword); }},
        {"forgotten password from the login", "Forgotten password",
         [](Host &h) -> platform::ViewController * {
             // Two pushes deep: the menu pushes the login, and the login pushes its forgotten
             // password screen.
             auto *login = qobject_cast<kvAuthLoginView *>(fromMenu(h, &kvAuthMenuView::pressedLogin));
             return login ? pushedFrom(login, [login] { login->pressedForgottenPassword(); }) : nullptr;
         }},
        {"settings", "Settings", [](Host &h) { return modal(h, Screen::Settings); }},
        {"search", "", [](Host &h) { return modal(h, Screen::Search); }},
        {"plane list over the search", "Plane List",
         [](Host &h) {
             // The plane list goes onto the search's own stack through the router, with the search
             // as `from`.
             platform::ViewController *search = modal(h, Screen::Search);
             return search ? h.open(Host::request(Screen::PlaneList), Presentation::Push, search) : nullptr;
         }},
        {"older search", "Search", [](Host &h) { return modal(h, Screen::OlderSearch); }},
        {"bookmarks", "Bookmarks", [](Host &h) { return modal(h, Screen::Bookmarks); }},
        {"filters", "Filters", [](Host &h) { return modal(h, Screen::Filters); }},
        {"alerts", "Alerts", [](Host &h) { return modal(h, Screen::Alerts); }},
        {"alert creator", "Create alert",
         [](Host &h) { return fromAlertList(h, [](AlertTableView *list) { list->addPress(); }); }},
        {"alert editor", "Edit alert",
         [](Host &h) {
             return fromAlertList(h, [](AlertTableView *list) {
                 // The editor is made by hand and pushed straight onto the list's stack with the
                 // list's context and an alert whose four bounds are 180 and -180; pushedFrom sees
                 // the stack grow and answers it.
                 auto *editor = new AlertEditor;
                 editor->setContext(list->context());
                 AlertObject alert;
                 alert.alertid = QStringLiteral("1");
                 alert.alerttype = QStringLiteral("3");
                 alert.alertvalue = QStringLiteral("7700");
                 alert.maxlat = alert.maxlon = QStringLiteral("180");
                 alert.minlat = alert.minlon = QStringLiteral("-180");
                 editor->setThisAlert(alert);
                 list->navigationController()->pushViewController(editor, true);
             });
         }},
        {"alerts from the settings", "Alerts",
         [](Host &h) -> platform::ViewController * {
             // The alert list is pushed onto the settings stack by hand, with the shared context,
             // not through the router.
             platform::ViewController *settings = modal(h, Screen::Settings);
             if (!settings)
                 return nullptr;
             return pushedFrom(settings, [settings] {
                 auto *list = new AlertTableView;
                 list->setContext(KVScreenContext::shared());
                 settings->navigationController()->pushViewController(list, true);
             });
         }},
        {"chart list", "Charts",
         [](Host &h) {
             // The cross-dissolve presentation is not Push, so open finds the chart list from the
             // root's presented controller like a modal.
             return h.open(Host::request(Screen::ChartList), Presentation::CrossDissolveInNavigation);
         }},
        {"airport board", "Inbound",
         [](Host &h) {
             KVScreenRouter::Request r = Host::request(Screen::AirportBoard);
             // The airport board needs an airport on the request; its bar must read "Inbound".
             r.airport = QUILAirport::create(
                 {"London Heathrow Airport", "London", "United Kingdom", "LHR", "EGLL", 51.47, -0.45});
             return h.open(r, Presentation::ModalInNavigation);
         }},
        {"legal", "Legal",
         [](Host &h) -> platform::ViewController * {
             // Presented by the root itself in a new navigation controller, bypassing the router;
             // the answer is the legal screen, not its navigation controller.
             auto *legal = new KVLegalViewController;
             h.root.presentViewController(new platform::NavigationController(legal), false);
             return legal;
         }},
        {"older flight history", "Flights for G-EUPT",
         [](Host &h) {
             // The older history screen is made only when the request carries a plane.
             KVScreenRouter::Request r = Host::request(Screen::OlderHistory);
             r.plane = aircraft();
             return h.open(r, Presentation::ModalInNavigation);
         }},
    };
    return cases;
}

// The parameter is the window width; each test runs with the feed simulator started and table
// animations off.
class ScreenTitles : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // Without a running feed simulator the test stops here.
        ASSERT_TRUE(sim.start());
        // A static switch: turned off for each test and back on in TearDown, so it stays on for
        // any other test.
        platform::TableView::setAnimationsEnabled(false);
    }
    void TearDown() override { platform::TableView::setAnimationsEnabled(true); }

    korvane::test::ScopedFeedSim sim;
};

TEST_P(ScreenTitles, EveryScreenShowsItsWholeTitle)
{
    const int width = GetParam();
    // A fresh Host for each case, so its destructor dismisses the case's screens before the next
    // case opens.
    for (const TitleCase &c : titleCases()) {
        SCOPED_TRACE(c.name);
        Host host(width);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
        platform::ViewController *screen = c.open(host);
        ASSERT_NE(screen, nullptr);
        // The title belongs to the bar of the stack holding the screen, so the screen must be in
        // one.
        platform::NavigationController *navigation = screen->navigationController();
        ASSERT_NE(navigation, nullptr);
        // Until the screen is on top and its bar shows its title.
        ASSERT_TRUE(spinUntil([&] {
            return navigation->topViewController() == screen && navigation->navigationBar()->isVisible()
                && navigation->navigationBar()->titleLabel()->text() == QString::fromLatin1(c.title);
        }));
        // For the search case the expected title is empty, so the first reported title must be
        // empty too: no visible bar may show title text.
        EXPECT_EQ(checkBars(&host.window).value(0), QString::fromLatin1(c.title));
    }
}

// The detail screen's tabs, each in its own navigation stack with "Close" and its own buttons.
TEST_P(ScreenTitles, EveryDetailTabShowsItsWholeTitle)
{
    const int width = GetParam();
    Host host(width);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    KVScreenRouter::Request r = Host::request(Screen::PlaneDetail);
    r.plane = aircraft();
    // The detail screen is presented plainly, not in a stack; each of its tabs holds its own
    // navigation stack.
    auto *detail = qobject_cast<KVPlaneDetailViewController *>(host.open(r, Presentation::Modal));
    ASSERT_NE(detail, nullptr);
    platform::TabBarController *tabs = detail->tabBarController();
    ASSERT_NE(tabs, nullptr);
    // Compared only after every tab was seen, so a tab order differing from this list does not
    // matter.
    const QStringList expected = KVPlaneDetailViewController::builtTitles();
    QStringList seen;
    for (int i = 0; i < int(tabs->viewControllers().size()); ++i) {
        // Each tab in turn; the wait is for that tab's bar to show the title of the screen on top
        // of its stack.
        tabs->setSelectedIndex(i);
        auto *navigation = qobject_cast<platform::NavigationController *>(tabs->selectedViewController());
        ASSERT_NE(navigation, nullptr);
        const QString title = navigation->topViewController()->title();
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(spinUntil([&] {
            return navigation->navigationBar()->isVisible()
                && navigation->navigationBar()->titleLabel()->text() == title;
        }));
        // The titles of every visible bar are collected, so an expected title counts as seen if it
        // showed on any tab.
        seen << checkBars(&host.window);
    }
    for (const QString &title : expected)
        EXPECT_TRUE(seen.contains(title)) << title.toStdString();
}

// Three widths, from the narrowest phone to a tablet, named in the test output as Width320,
// Width390 and Width768.
INSTANTIATE_TEST_SUITE_P(Widths, ScreenTitles, ::testing::Values(320, 390, 768),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Width" + std::to_string(info.param);
                         });

} // namespace
