// The web page screen: where each navigation goes, Back and Forward, and when Close works.
#include "screens/web/WebViewController.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "tests/screens_web/WebTestSupport.h"
#include "tests/support/ScopedFeedSim.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>

using platform::ManualTimerScheduler;
using platform::ScopedTimerScheduler;
using webtest::runScript;
using webtest::waitFor;

namespace {

// The top-level widgets now, held weakly.
QList<QPointer<QWidget>> topLevelWidgetsNow()
{
    QList<QPointer<QWidget>> now;
    for (QWidget *w : QApplication::topLevelWidgets())
        now.append(w);
    return now;
}

// The top-level widgets that were not there `before`: a window the page made. Widgets that went
// meanwhile (the screen shown before, once deleted) do not count.
QWidgetList newTopLevelWidgets(const QList<QPointer<QWidget>> &before)
{
    QWidgetList added;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (std::none_of(before.begin(), before.end(), [w](const QPointer<QWidget> &b) { return b == w; }))
            added.append(w);
    }
    return added;
}

// While it lives, closes every top-level widget that was not there `before` as soon as it shows
// (a dialog that a page opened would otherwise hold the test in the dialog's own event loop)
// and keeps a line for each: its class and its title.
class WindowCatcher
{
public:
    explicit WindowCatcher(QList<QPointer<QWidget>> before) : m_before(std::move(before))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { sweep(); });
        m_timer.start(20);
    }
    QStringList seen;

private:
    void sweep()
    {
        for (QWidget *w : newTopLevelWidgets(m_before)) {
            if (!w->isVisible())
                continue;
            seen << QStringLiteral("%1 \"%2\"").arg(w->metaObject()->className(), w->windowTitle());
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
        }
    }

    QList<QPointer<QWidget>> m_before;
    QTimer m_timer;
};

// Stands in for the system's browser: records what it was handed and answers as told.
struct BrowserHook
{
    BrowserHook()
    {
        WebViewController::setOpenURLHandler([this](const QUrl &url) {
            handed << url;
            return opens;
        });
    }
    ~BrowserHook() { WebViewController::setOpenURLHandler({}); }
    bool opens = true;
    QList<QUrl> handed;
};

// Every change of a bar item's enabled state, in order ("on" / "off").
struct EnabledLog
{
    explicit EnabledLog(platform::BarButtonItem *item)
    {
        QObject::connect(item, &platform::BarButtonItem::changed, item, [this, item] {
            const QString state = item->isEnabled() ? "on" : "off";
            if (states.isEmpty() || states.last() != state)
                states << state;
        });
    }
    QStringList states;
};

class WebViewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        korvane::test::clearCapturedLog();
    }

    // A screen on the address, presented by a host screen as the callers do; its view is loaded.
    WebViewController *open(const QUrl &url, bool isHelp = false)
    {
        return open(url.toString(), isHelp);
    }
    WebViewController *open(const QString &urlString, bool isHelp = false)
    {
        host.view()->resize(320, 480);
        host.view()->show();
        auto *screen = new WebViewController;
        screen->setUrlString(urlString);
        screen->setIsHelp(isHelp);
        host.presentViewController(screen, false);
        return screen;
    }

    static bool loadedPath(WebViewController *screen, const QString &path)
    {
        return screen->webView()->url().path() == path && !screen->webView()->isLoading()
            && screen->closeButton()->isEnabled();
    }

    webtest::TestWebServer server;
    BrowserHook browser;
    std::shared_ptr<ManualTimerScheduler> clock = std::make_shared<ManualTimerScheduler>();
    ScopedTimerScheduler scopedClock{clock};
    platform::ViewController host;
};

TEST_F(WebViewControllerTest, MessagePageSendsLinksToTheBrowserAndLoadsTheRestInPlace)
{
    struct Case
    {
        const char *name;
        QString start;      // page opened
        QString click;      // element the user clicks; empty for none
        bool browserOpens;  // what the system's browser answers
        QString handed;     // path handed to the browser; empty for none
        QString landsOn;    // path shown at the end
        QString request;    // request the server must have seen; empty for none
        QString neverRequested;
    };
    const Case cases[] = {
        {"first load", "/message", "", true, "", "/message", "GET /message", ""},
        {"link to an outside page", "/message", "outside", true, "/outside",
         "/message", "", "GET /outside"},
        {"link the system cannot open", "/message", "outside", false, "/outside",
         "/outside", "GET /outside", ""},
        {"form post", "/message", "send", true, "", "/posted", "POST /posted", ""},
        {"form get", "/message", "search", true, "", "/page3", "GET /page3", ""},
        {"server redirect", "/redirect", "", true, "", "/page2", "GET /page2", ""},
        {"script navigation", "/auto", "", true, "", "/page2", "GET /page2", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        browser.handed.clear();
        browser.opens = c.browserOpens;
        WebViewController *screen = open(server.url(c.start));
        ASSERT_TRUE(waitFor([&] { return loadedPath(screen, c.start == "/message" ? "/message" : c.landsOn); }));
        if (!c.click.isEmpty()) {
            ASSERT_TRUE(webtest::clickElement(*screen->webView(), c.click));
            if (c.handed.isEmpty() || !c.browserOpens)
                ASSERT_TRUE(waitFor([&] { return loadedPath(screen, c.landsOn); }));
            else
                ASSERT_TRUE(waitFor([&] { return !browser.handed.isEmpty(); }));
        }
        QTest::qWait(200); // let a wrongly allowed load show itself
        EXPECT_EQ(screen->webView()->url().path(), c.landsOn);
        if (c.handed.isEmpty()) {
            EXPECT_TRUE(browser.handed.isEmpty());
        } else {
            ASSERT_EQ(browser.handed.size(), 1);
            EXPECT_EQ(browser.handed.first(), server.url(c.handed));
        }
        if (!c.request.isEmpty()) {
            EXPECT_TRUE(server.received(c.request));
        }
        if (!c.neverRequested.isEmpty()) {
            EXPECT_FALSE(server.received(c.neverRequested));
        }
        EXPECT_TRUE(screen->closeButton()->isEnabled());
        host.dismissViewController(false);
        waitFor([&] { return !host.presentedViewController(); });
    }
}

TEST_F(WebViewControllerTest, OnlyWebAddressesAreLoadedOrHandedOn)
{
    // Links to other schemes, on a message page and on a help page: refused, never handed on.
    for (bool isHelp : {false, true}) {
        SCOPED_TRACE(isHelp ? "help" : "message");
        WebViewController *screen = open(server.url("/message"), isHelp);
        ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/message"); }));
        EnabledLog closeStates(screen->closeButton());
        for (const char *link : {"mail", "scheme"}) {
            korvane::test::clearCapturedLog();
            ASSERT_TRUE(webtest::clickElement(*screen->webView(), link));
            EXPECT_TRUE(waitFor([] { return korvane::test::logContains("not an http or https address"); })) << link;
        }
        EXPECT_TRUE(browser.handed.isEmpty());
        EXPECT_EQ(screen->webView()->url().path(), "/message");
        EXPECT_TRUE(screen->closeButton()->isEnabled()) << closeStates.states.join(",").toStdString();
        EXPECT_TRUE(closeStates.states.isEmpty()) << "a refused link must not look like a load";
        host.dismissViewController(false);
        waitFor([&] { return !host.presentedViewController(); });
    }

    // A page address that is not a web address loads nothing; Close stays usable.
    const QString notWeb[] = {"", "javascript:alert(1)", "file:///etc/passwd", "ftp://127.0.0.1/x", "http://"};
    for (const QString &address : notWeb) {
        SCOPED_TRACE(address.toStdString());
        korvane::test::clearCapturedLog();
        WebViewController *screen = open(address);
        EXPECT_TRUE(waitFor([] { return korvane::test::logContains("Web page not loaded"); }));
        EXPECT_TRUE(screen->webView()->url().isEmpty());
        EXPECT_TRUE(screen->closeButton()->isEnabled());
        host.dismissViewController(false);
        waitFor([&] { return !host.presentedViewController(); });
    }
    EXPECT_TRUE(browser.handed.isEmpty());
}

TEST_F(WebViewControllerTest, HelpPageFollowsLinksInsideAndMovesThroughTheHistory)
{
    WebViewController *screen = open(server.url("/page2"), true);
    ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/page2"); }));
    EXPECT_FALSE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->forwardButton()->isEnabled());

    ASSERT_TRUE(webtest::clickElement(*screen->webView(), "next"));
    ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/page3"); }));
    EXPECT_TRUE(browser.handed.isEmpty());
    EXPECT_TRUE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->forwardButton()->isEnabled());

    // The buttons on the screen's toolbar drive the history.
    auto *backWidget = screen->view()->findChild<platform::Button *>("webBackButton");
    ASSERT_NE(backWidget, nullptr);
    EXPECT_TRUE(backWidget->isEnabled());
    QTest::mouseClick(backWidget, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/page2"); }));
    EXPECT_FALSE(screen->backButton()->isEnabled());
    EXPECT_TRUE(screen->forwardButton()->isEnabled());
    EXPECT_FALSE(backWidget->isEnabled());

    screen->forwardButton()->trigger();
    ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/page3"); }));
    EXPECT_TRUE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->forwardButton()->isEnabled());
}

TEST_F(WebViewControllerTest, CloseWorksWhileLoadingAndTheTimerIsCancelledOnClose)
{
    // A page that does not finish: Close is usable all along; the timer still runs out.
    WebViewController *screen = open(server.url("/slow"));
    EnabledLog slow(screen->closeButton());
    ASSERT_TRUE(waitFor([&] { return screen->webView()->isLoading(); }));
    EXPECT_TRUE(screen->closeButton()->isEnabled());
    EXPECT_EQ(clock->scheduledCount(), 1u);
    clock->advance(WebViewController::kCloseDelay);
    EXPECT_TRUE(screen->closeButton()->isEnabled());
    EXPECT_EQ(clock->scheduledCount(), 0u);

    // The page arrives, and a later load fails: Close never turns off.
    server.releaseSlow();
    ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/slow"); }));
    runScript(*screen->webView(), QStringLiteral("location.href = '%1'").arg(webtest::closedPortUrl().toString()));
    ASSERT_TRUE(waitFor([] { return korvane::test::logContains("Web page failed to load"); }));
    EXPECT_FALSE(screen->webView()->isLoading());
    EXPECT_FALSE(slow.states.contains("off")) << slow.states.join(",").toStdString();
    EXPECT_TRUE(browser.handed.isEmpty());
    host.dismissViewController(false);
    waitFor([&] { return !host.presentedViewController(); });

    // Closing cancels the pending timer and dismisses the screen.
    screen = open(server.url("/message"));
    ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/message"); }));
    EXPECT_EQ(clock->scheduledCount(), 1u);
    QPointer<WebViewController> closing(screen);
    screen->closeButton()->trigger();
    EXPECT_EQ(clock->scheduledCount(), 0u);
    ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
    EXPECT_EQ(host.presentedViewController(), nullptr);

    // A help page's timer is due at once.
    screen = open(server.url("/message"), true);
    EXPECT_NEAR(clock->nextDueTime(), clock->now() + WebViewController::kHelpCloseDelay, 0.001);
    clock->advance(0.001);
    EXPECT_EQ(clock->scheduledCount(), 0u);
    EXPECT_TRUE(screen->closeButton()->isEnabled());
}

TEST_F(WebViewControllerTest, CloseAndEscapeLeaveAPageWhoseHostStalls)
{
    // The help page of the simulator's web host, held back far longer than the test runs.
    korvane::test::ScopedFeedSim sim;
    ASSERT_TRUE(sim.start());
    feedsim::FaultSpec stall;
    stall.delayMs = 600000;
    sim->setFault(feedsim::Endpoint::Help, stall);
    const QString help = sim.baseUrl() + QStringLiteral("apphelp/faq.php?lang=en");

    enum class Way { CloseButton, EscapeInPage, EscapeOnToolbar, EscapeWithoutFocus };
    for (Way way : {Way::CloseButton, Way::EscapeInPage, Way::EscapeOnToolbar, Way::EscapeWithoutFocus}) {
        SCOPED_TRACE(int(way));
        WebViewController *screen = open(help, true);
        ASSERT_TRUE(waitFor([&] { return screen->webView()->isLoading(); }));
        auto *closeWidget = screen->view()->findChild<platform::Button *>("webCloseButton");
        ASSERT_NE(closeWidget, nullptr);
        EXPECT_TRUE(closeWidget->isEnabled());

        // The engine reports the stopped load once the screen has gone.
        bool stopped = false;
        QObject::connect(screen->webView()->engineView()->page(), &QWebEnginePage::loadingChanged, &host,
                         [&stopped](const QWebEngineLoadingInfo &info) {
                             stopped = stopped || info.status() == QWebEngineLoadingInfo::LoadStoppedStatus;
                         });
        QPointer<WebViewController> closing(screen);
        switch (way) {
        case Way::CloseButton:
            QTest::mouseClick(closeWidget, Qt::LeftButton);
            break;
        case Way::EscapeInPage: {
            QWidget *page = screen->webView()->engineView()->focusProxy();
            ASSERT_NE(page, nullptr);
            page->setFocus();
            QTest::keyClick(page, Qt::Key_Escape);
            break;
        }
        case Way::EscapeOnToolbar:
            closeWidget->setFocus();
            QTest::keyClick(closeWidget, Qt::Key_Escape);
            break;
        case Way::EscapeWithoutFocus:
            // As after a press on the screen below opened this one: the focus is not in it.
            host.view()->setFocus();
            QTest::keyClick(host.view()->window(), Qt::Key_Escape);
            break;
        }
        ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
        EXPECT_EQ(host.presentedViewController(), nullptr);
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(korvane::test::logContains("Web page failed to load"));
    }
}

TEST_F(WebViewControllerTest, PagesRunNoScriptLinksAndOpenNoWindows)
{
    for (bool isHelp : {true, false}) {
        SCOPED_TRACE(isHelp ? "help" : "message");
        WebViewController *screen = open(server.url("/hostile"), isHelp);
        ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/hostile"); }));
        platform::WebView &view = *screen->webView();

        // A "javascript:" link: the press reaches the page, the script does not run.
        ASSERT_TRUE(webtest::clickElement(view, "script"));
        ASSERT_TRUE(waitFor([&] { return runScript(view, "window.__pressed === true").toBool(); }));
        QTest::qWait(300); // let a wrongly run script show itself
        EXPECT_EQ(runScript(view, "document.title").toString(), "Hostile");

        // The windows that the page opens by itself, as it loads and a moment later, open
        // nothing and load nothing.
        for (const char *opened : {"window.__unasked", "window.__later"}) {
            EXPECT_TRUE(waitFor([&] {
                return runScript(view, QStringLiteral("%1 === null || (%1 !== undefined && %1.closed)").arg(opened))
                    .toBool();
            })) << opened;
        }
        QTest::qWait(300);
        EXPECT_FALSE(server.received("GET /outside"));
        EXPECT_EQ(view.url().path(), "/hostile");
        EXPECT_TRUE(browser.handed.isEmpty());

        // A page cannot read local files.
        runScript(view, "window.__file = 'pending'; fetch('file:///etc/hostname').then("
                        "function() { window.__file = 'read'; }, function() { window.__file = 'refused'; });");
        ASSERT_TRUE(waitFor([&] { return runScript(view, "window.__file !== 'pending'").toBool(); }));
        EXPECT_EQ(runScript(view, "window.__file").toString(), "refused");

        // An ordinary link still works.
        ASSERT_TRUE(webtest::clickElement(view, "next"));
        if (isHelp)
            EXPECT_TRUE(waitFor([&] { return loadedPath(screen, "/page2"); }));
        else
            EXPECT_TRUE(waitFor([&] { return browser.handed == QList<QUrl>{server.url("/page2")}; }));
        browser.handed.clear();
        host.dismissViewController(false);
        waitFor([&] { return !host.presentedViewController(); });
    }
}

// A link or a click that asks for a new window goes where a link in the same page goes: a
// message page hands it to the browser, a help page loads it in place. No window ever opens.
TEST_F(WebViewControllerTest, NewWindowRequestsOfAClickGoWhereTheLinksOfThePageGo)
{
    struct Case
    {
        const char *name;
        bool isHelp;
        QString click;
        bool browserOpens;
        QString handed;  // path handed to the browser; empty for none
        QString landsOn; // path shown at the end
    };
    const Case cases[] = {
        {"message page, target=_blank link", false, "blank", true, "/page3", "/hostile"},
        {"message page, window opened by a click", false, "open", true, "/outside", "/hostile"},
        {"message page, link the system cannot open", false, "blank", false, "/page3", "/page3"},
        {"message page, link to another scheme", false, "blankmail", true, "", "/hostile"},
        {"help page, target=_blank link", true, "blank", true, "", "/page3"},
        {"help page, window opened by a click", true, "open", true, "", "/outside"},
        {"help page, link to another scheme", true, "blankmail", true, "", "/hostile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        korvane::test::clearCapturedLog();
        browser.handed.clear();
        browser.opens = c.browserOpens;
        const QStringList before = server.requests();
        WebViewController *screen = open(server.url("/hostile"), c.isHelp);
        ASSERT_TRUE(waitFor([&] { return loadedPath(screen, "/hostile"); }));
        platform::WebView &view = *screen->webView();
        const auto windows = topLevelWidgetsNow();
        ASSERT_TRUE(webtest::clickElement(view, c.click));
        if (c.landsOn != "/hostile")
            ASSERT_TRUE(waitFor([&] { return loadedPath(screen, c.landsOn); }));
        else if (!c.handed.isEmpty())
            ASSERT_TRUE(waitFor([&] { return !browser.handed.isEmpty(); }));
        else
            ASSERT_TRUE(waitFor([] { return korvane::test::logContains("not http or https"); }));
        QTest::qWait(300); // let a wrongly allowed load or window show itself
        EXPECT_EQ(view.url().path(), c.landsOn);
        EXPECT_EQ(browser.handed, c.handed.isEmpty() ? QList<QUrl>() : QList<QUrl>{server.url(c.handed)});
        // What went to the browser was never fetched here.
        if (!c.handed.isEmpty() && c.browserOpens) {
            EXPECT_EQ(server.requests().mid(before.size()), QStringList{"GET /hostile"});
        }
        // A page loaded in place is one step of the screen's history.
        EXPECT_EQ(screen->backButton()->isEnabled(), c.landsOn != "/hostile");
        EXPECT_TRUE(newTopLevelWidgets(windows).isEmpty());
        host.dismissViewController(false);
        waitFor([&] { return !host.presentedViewController(); });
    }
}


// A form that the user sends to a new window is sent in place, with its data, as a form without
// a target is: on a message page and on a help page alike. No window opens and nothing goes to
// the browser; a form sent into a frame of the page still goes into that frame.
TEST_F(WebViewControllerTest, FormPostedToANewWindowLoadsInPlaceWithItsData)
{
    struct Case
    {
        const char *name;
        QString body;  // the user clicks its element "go" (then presses Enter when `enter`)
        bool enter;
        QString sent;  // the form data that must arrive with the POST
        bool inFrame;  // sent into the page's frame "f": the page stays
    };
    const Case cases[] = {
        {"form target", "<form method='post' action='/posted' target='_blank'><input name='q' value='a b'>"
                        "<button id='go'>send</button></form>", false, "q=a+b", false},
        {"button formtarget", "<form method='post' action='/posted'><input name='q' value='2'>"
                              "<button id='go' formtarget='_BLANK'>send</button></form>", false, "q=2", false},
        {"window that does not exist", "<form method='post' action='/posted' target='elsewhere'>"
                                       "<input name='q' value='3'><button id='go'>send</button></form>",
         false, "q=3", false},
        {"base target, sent by Enter", "<base target='_blank'><form method='post' action='/posted'>"
                                       "<input id='go' name='q' value='4'></form>", true, "q=4", false},
        {"frame of the page", "<iframe name='f' width='200' height='60'></iframe><form method='post'"
                              " action='/posted' target='f'><input name='q' value='5'><button id='go'>send"
                              "</button></form>", false, "q=5", true},
    };
    int made = 0;
    for (bool isHelp : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(isHelp ? "help" : "message", c.name).toStdString());
            browser.handed.clear();
            const QUrl page = server.addPage(QStringLiteral("form%1").arg(++made),
                                             QStringLiteral("<html><body>%1</body></html>").arg(c.body));
            const qsizetype posts = server.requests().count("POST /posted");
            WebViewController *screen = open(page, isHelp);
            ASSERT_TRUE(waitFor([&] { return loadedPath(screen, page.path()); }));
            platform::WebView &view = *screen->webView();
            const auto windows = topLevelWidgetsNow();

            ASSERT_TRUE(webtest::clickElement(view, "go"));
            if (c.enter)
                QTest::keyClick(view.engineView()->focusProxy(), Qt::Key_Return);
            const QString shown = c.inFrame ? "frames.f.document.getElementById('body')"
                                            : "document.getElementById('body')";
            EXPECT_TRUE(waitFor([&] { return server.requests().count("POST /posted") > posts; }))
                << server.requests().join(", ").toStdString();
            EXPECT_TRUE(waitFor([&] {
                return loadedPath(screen, c.inFrame ? page.path() : "/posted")
                    && runScript(view, shown + " !== null").toBool();
            }));
            QTest::qWait(300); // let a wrongly opened window or a second load show itself
            EXPECT_EQ(runScript(view, shown + ".textContent").toString(), c.sent);
            EXPECT_EQ(view.url().path(), c.inFrame ? page.path() : "/posted");
            EXPECT_EQ(screen->backButton()->isEnabled(), !c.inFrame);
            EXPECT_TRUE(browser.handed.isEmpty()) << browser.handed.value(0).toString().toStdString();
            EXPECT_FALSE(server.received("GET /posted"));
            EXPECT_TRUE(newTopLevelWidgets(windows).isEmpty());
            host.dismissViewController(false);
            waitFor([&] { return !host.presentedViewController(); });
        }
    }
}

// A page's dialogs open no window and cannot hold the user: alerts are dismissed, a confirm or
// a prompt is cancelled, the question before the page is left lets the user leave, and a file
// input gets no file. The page's script runs on to its end, and Close works.
TEST_F(WebViewControllerTest, PagesAnswerTheirDialogsWithoutAWindowAndGetNoFiles)
{
    const QUrl page = server.addPage(
        "dialogs", "<html><head><title>Dialogs</title></head><body><input type='file' id='file'>"
                   " <a id='next' href='/page2'>next</a><script>window.__alerts = 0;"
                   "for (var i = 0; i < 50; ++i) { alert('trapped ' + i); ++window.__alerts; }"
                   "window.__answers = JSON.stringify([confirm('Stay?'), prompt('Name?', 'someone')]);"
                   "document.getElementById('file').addEventListener('change', function(e) {"
                   " window.__picked = e.target.files.length; });"
                   "addEventListener('beforeunload', function(e) { e.preventDefault(); e.returnValue = 'Stay'; });"
                   "window.__done = true;</script></body></html>");
    for (bool isHelp : {true, false}) {
        SCOPED_TRACE(isHelp ? "help" : "message");
        korvane::test::clearCapturedLog();
        browser.handed.clear();
        host.view()->resize(320, 480);
        host.view()->show();
        WindowCatcher catcher(topLevelWidgetsNow());
        WebViewController *screen = open(page, isHelp);
        ASSERT_TRUE(waitFor([&] { return loadedPath(screen, page.path()); }));
        platform::WebView &view = *screen->webView();

        // The page's script ran to its end, each dialog answered at once.
        ASSERT_TRUE(waitFor([&] { return runScript(view, "window.__done === true").toBool(); }));
        EXPECT_EQ(runScript(view, "window.__alerts").toInt(), 50);
        EXPECT_EQ(runScript(view, "window.__answers").toString(), "[false,null]");
        EXPECT_TRUE(korvane::test::logContains("Web page alert"));

        // A click on the file input gives the page no file.
        ASSERT_TRUE(webtest::clickElement(view, "file"));
        ASSERT_TRUE(waitFor([&] {
            return korvane::test::logContains("Web page asked for files") || !catcher.seen.isEmpty();
        }));
        QTest::qWait(300); // let a wrongly given file reach the page
        EXPECT_EQ(runScript(view, "typeof window.__picked").toString(), "undefined");
        EXPECT_EQ(runScript(view, "document.getElementById('file').files.length").toInt(), 0);

        // The page's question before it is left does not keep the user: the link goes where the
        // links of the page go.
        ASSERT_TRUE(webtest::clickElement(view, "next"));
        if (isHelp)
            EXPECT_TRUE(waitFor([&] { return loadedPath(screen, "/page2"); }));
        else
            EXPECT_TRUE(waitFor([&] { return browser.handed == QList<QUrl>{server.url("/page2")}; }));
        EXPECT_TRUE(korvane::test::logContains("Web page asked before it is left"));
        EXPECT_TRUE(catcher.seen.isEmpty()) << catcher.seen.join(", ").toStdString();

        // Close, through the screen.
        auto *closeWidget = screen->view()->findChild<platform::Button *>("webCloseButton");
        ASSERT_NE(closeWidget, nullptr);
        QPointer<WebViewController> closing(screen);
        QTest::mouseClick(closeWidget, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
        EXPECT_EQ(host.presentedViewController(), nullptr);
        EXPECT_TRUE(catcher.seen.isEmpty()) << catcher.seen.join(", ").toStdString();
    }
}

// A new window that a click asks for on an address that is not http or https runs nothing, not
// even in a page that the view would drop at once: nothing it would do to the page that asked
// happens, and no window appears.
TEST_F(WebViewControllerTest, NewWindowOnAnotherKindOfAddressRunsNothing)
{
    const QString ran = QStringLiteral("opener.document.title = \\'ran\\'");
    const QUrl page = server.addPage(
        "openers",
        QStringLiteral("<html><head><title>Openers</title></head><body>"
                       "<button id='script' onclick=\"window.__w = window.open('javascript:%1')\">script</button>"
                       " <button id='spaced' onclick=\"window.__w = window.open(' JavaScript:%1', '_blank')\">"
                       "spaced</button> <button id='named' onclick=\"window.__w = window.open('java\\tscript:%1',"
                       " 'other')\">named</button> <button id='blank' onclick=\"var w = window.__w ="
                       " window.open('about:blank'); if (w) w.document.write('<script>%1<\\/script>')\">blank"
                       "</button> <button id='empty' onclick=\"var w = window.__w = window.open();"
                       " if (w) w.document.write('<script>%1<\\/script>')\">empty</button> <button id='document'"
                       " onclick=\"window.__w = document.open('javascript:%1', '_blank', '')\">document</button>"
                       "</body></html>")
            .arg(ran));
    for (bool isHelp : {true, false}) {
        for (const char *button : {"script", "spaced", "named", "blank", "empty", "document"}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(isHelp ? "help" : "message", button).toStdString());
            browser.handed.clear();
            WebViewController *screen = open(page, isHelp);
            ASSERT_TRUE(waitFor([&] { return loadedPath(screen, page.path()); }));
            platform::WebView &view = *screen->webView();
            const auto windows = topLevelWidgetsNow();
            ASSERT_TRUE(webtest::clickElement(view, button));
            ASSERT_TRUE(waitFor([&] { return runScript(view, "window.__w !== undefined").toBool(); }));
            QTest::qWait(300); // let a wrongly run script show itself
            EXPECT_EQ(runScript(view, "document.title").toString(), "Openers");
            EXPECT_TRUE(runScript(view, "window.__w === null").toBool());
            EXPECT_EQ(view.url(), page);
            EXPECT_TRUE(browser.handed.isEmpty());
            EXPECT_TRUE(newTopLevelWidgets(windows).isEmpty());
            host.dismissViewController(false);
            waitFor([&] { return !host.presentedViewController(); });
        }
    }
}

} // namespace
