// The platform web view: what it tells its delegate about each kind of navigation.
#include "platform/ui/WebView.h"
#include "tests/screens_web/WebTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

using platform::WebView;
using platform::WebViewNavigationType;
using webtest::runScript;
using webtest::waitFor;

namespace {

QString typeName(WebViewNavigationType type)
{
    switch (type) {
    case WebViewNavigationType::LinkClicked: return QStringLiteral("link");
    case WebViewNavigationType::FormSubmitted: return QStringLiteral("form");
    case WebViewNavigationType::BackForward: return QStringLiteral("backforward");
    case WebViewNavigationType::Reload: return QStringLiteral("reload");
    case WebViewNavigationType::FormResubmitted: return QStringLiteral("resubmit");
    case WebViewNavigationType::Other: return QStringLiteral("other");
    }
    return QString();
}

// Records every question and report as a line: "ask link /page2", "start", "finish", "fail".
class RecordingDelegate : public platform::WebViewDelegate
{
public:
    bool shouldStartLoadWithRequest(WebView &, const QUrl &url, WebViewNavigationType type) override
    {
        events << QStringLiteral("ask %1 %2").arg(typeName(type), url.path());
        return !refusedPaths.contains(url.path());
    }
    void webViewDidStartLoad(WebView &) override { events << QStringLiteral("start"); }
    void webViewDidFinishLoad(WebView &) override { events << QStringLiteral("finish"); }
    void didFailLoadWithError(WebView &, const QString &) override { events << QStringLiteral("fail"); }

    qsizetype ends() const { return events.count("finish") + events.count("fail"); }

    QStringList events;
    QStringList refusedPaths;
};

class WebViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        view.resize(320, 400);
        view.setDelegate(&delegate);
        view.show();
    }
    void TearDown() override { view.setDelegate(nullptr); }

    // Runs the step and waits until `loads` page loads have ended; answers the events it caused.
    QStringList step(const std::function<void()> &action, int loads = 1)
    {
        delegate.events.clear();
        action();
        EXPECT_TRUE(waitFor([&] { return delegate.ends() >= loads; })) << delegate.events.join(", ").toStdString();
        return delegate.events;
    }

    // Clicks the element and answers the events once the delegate has been asked and a wrongly
    // allowed load has had time to show itself.
    QStringList clickAndSettle(const QString &id)
    {
        delegate.events.clear();
        EXPECT_TRUE(webtest::clickElement(view, id)) << id.toStdString();
        EXPECT_TRUE(waitFor([&] { return !delegate.events.isEmpty(); }));
        QTest::qWait(300);
        return delegate.events;
    }

    webtest::TestWebServer server;
    RecordingDelegate delegate;
    WebView view;
};

TEST_F(WebViewTest, TellsTheDelegateWhatStartedEachNavigation)
{
    struct Step
    {
        const char *name;
        std::function<void()> action;
        QStringList expected;
        QString landsOn;
        int loads = 1;
    };
    const Step steps[] = {
        {"load from code", [&] { view.loadRequest(server.url("/message")); },
         {"ask other /message", "start", "finish"}, "/message"},
        {"link", [&] { webtest::clickElement(view, "next"); },
         {"ask link /page2", "start", "finish"}, "/page2"},
        {"back", [&] { view.goBack(); }, {"ask backforward /message", "start", "finish"}, "/message"},
        {"forward", [&] { view.goForward(); }, {"ask backforward /page2", "start", "finish"}, "/page2"},
        {"reload", [&] { view.reload(); }, {"ask reload /page2", "start", "finish"}, "/page2"},
        {"back to the form", [&] { view.goBack(); }, {"ask backforward /message", "start", "finish"}, "/message"},
        {"form post", [&] { webtest::clickElement(view, "send"); },
         {"ask form /posted", "start", "finish"}, "/posted"},
        {"reload of a posted page", [&] { view.reload(); }, {"ask resubmit /posted", "start", "finish"}, "/posted"},
        {"script navigation after the load", [&] { runScript(view, "location.href = '/page3'"); },
         {"ask other /page3", "start", "finish"}, "/page3"},
        {"server redirect", [&] { view.loadRequest(server.url("/redirect")); },
         {"ask other /redirect", "start", "ask other /page2", "finish"}, "/page2"},
        {"script navigation", [&] { view.loadRequest(server.url("/auto")); },
         {"ask other /auto", "start", "ask other /page2", "finish"}, "/page2"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(step(s.action, s.loads), s.expected);
        EXPECT_EQ(view.url().path(), s.landsOn);
    }
    EXPECT_TRUE(server.received("POST /posted"));
}

TEST_F(WebViewTest, RefusedNavigationStaysSilentAndFailuresAreReported)
{
    step([&] { view.loadRequest(server.url("/message")); });
    EXPECT_FALSE(view.canGoBack());

    // Refused: asked once, nothing loads, nothing is reported, the page stays.
    delegate.refusedPaths << "/outside";
    // A later load shows that the refusal reported nothing in between.
    EXPECT_EQ(step([&] {
                  ASSERT_TRUE(webtest::clickElement(view, "outside"));
                  ASSERT_TRUE(waitFor([&] { return !delegate.events.isEmpty(); }));
                  ASSERT_TRUE(webtest::clickElement(view, "next"));
              }),
              (QStringList{"ask link /outside", "ask link /page2", "start", "finish"}));
    EXPECT_FALSE(server.received("GET /outside"));
    EXPECT_TRUE(view.canGoBack());
    EXPECT_FALSE(view.canGoForward());

    // An address that cannot be reached fails.
    const QUrl gone = webtest::closedPortUrl();
    EXPECT_EQ(step([&] { view.loadRequest(gone); }), (QStringList{"ask other /gone", "start", "fail"}));
    EXPECT_FALSE(view.isLoading());

    // Loading an HTML text with no base address.
    step([&] { view.loadHTMLString("<p id='x'>hello &amp; bye</p>"); });
    EXPECT_EQ(delegate.events.last(), "finish");
    EXPECT_EQ(runScript(view, "document.getElementById('x').textContent").toString(), "hello & bye");
}

// A new window that the user's click asks for is asked about as a link and loads in the view;
// one that the page asks for by itself is not even asked about.
TEST_F(WebViewTest, NewWindowOfAClickIsAskedAsALinkAndLoadsInTheView)
{
    // The page's own windows, as it loads and just after.
    EXPECT_EQ(step([&] { view.loadRequest(server.url("/hostile")); }),
              (QStringList{"ask other /hostile", "start", "finish"}));
    ASSERT_TRUE(waitFor([&] { return runScript(view, "window.__later !== undefined").toBool(); }));
    // A window that a click's handler opens well after the click (the engine may still count it
    // as the user's).
    delegate.events.clear();
    ASSERT_TRUE(webtest::clickElement(view, "late"));
    ASSERT_TRUE(waitFor([&] { return runScript(view, "window.__late !== undefined").toBool(); }));
    QTest::qWait(300); // let a wrongly allowed window show itself
    EXPECT_TRUE(delegate.events.isEmpty()) << delegate.events.join(", ").toStdString();

    // Refused: asked once, nothing loads.
    delegate.refusedPaths << "/page3";
    EXPECT_EQ(clickAndSettle("blank"), QStringList{"ask link /page3"});
    EXPECT_EQ(view.url().path(), "/hostile");
    EXPECT_FALSE(server.received("GET /page3"));
    EXPECT_FALSE(server.received("GET /outside"));

    // Allowed: asked once, loads here.
    delegate.refusedPaths.clear();
    EXPECT_EQ(step([&] { ASSERT_TRUE(webtest::clickElement(view, "blank")); }),
              (QStringList{"ask link /page3", "start", "finish"}));
    EXPECT_EQ(view.url().path(), "/page3");
    EXPECT_TRUE(view.canGoBack());
}

// A form sent to a new window by the user is asked about as a form and sent in this view with its
// data; refused, it leaves the page and the form as they were. A page that sends such a form by
// itself gets no window and no load.
TEST_F(WebViewTest, FormSentToANewWindowIsSentInTheView)
{
    const QUrl page = server.addPage(
        "blankform", "<html><body><form id='f' method='post' action='/posted' target='_blank'>"
                     "<input name='q' value='1'><button id='go'>send</button></form>"
                     "<form id='unasked' method='post' action='/posted' target='_blank'><input name='q' value='2'>"
                     "</form><script>addEventListener('load', function() {"
                     " document.getElementById('unasked').requestSubmit(); });</script></body></html>");
    EXPECT_EQ(step([&] { view.loadRequest(page); }), (QStringList{"ask other /made/blankform", "start", "finish"}));
    QTest::qWait(300); // let the page's own submission show itself
    EXPECT_EQ(delegate.events, (QStringList{"ask other /made/blankform", "start", "finish"}));
    EXPECT_FALSE(server.received("POST /posted"));
    EXPECT_EQ(runScript(view, "document.getElementById('unasked').getAttribute('target')").toString(), "_blank");

    // Refused: asked once, nothing loads, the form keeps its target.
    delegate.refusedPaths << "/posted";
    EXPECT_EQ(clickAndSettle("go"), QStringList{"ask form /posted"});
    EXPECT_EQ(view.url(), page);
    EXPECT_EQ(runScript(view, "document.getElementById('f').getAttribute('target')").toString(), "_blank");
    EXPECT_FALSE(server.received("POST /posted"));

    // Allowed: sent here, with its data.
    delegate.refusedPaths.clear();
    EXPECT_EQ(step([&] { ASSERT_TRUE(webtest::clickElement(view, "go")); }),
              (QStringList{"ask form /posted", "start", "finish"}));
    EXPECT_EQ(view.url().path(), "/posted");
    EXPECT_EQ(runScript(view, "document.getElementById('body').textContent").toString(), "q=1");
    EXPECT_TRUE(view.canGoBack());
}

// Every way an element can lead a page to an address: a "javascript:" address runs nothing,
// whatever its text looks like (the address the browser parses is what counts), and the same
// elements with a web address still go there.
TEST_F(WebViewTest, NoElementOfAPageRunsAScriptAddress)
{
    struct Case
    {
        const char *name;
        QString body;  // the user clicks its element "go"; RUN stands for a script that sets top.__ran
        bool enter;    // then presses Enter in it
        QString asked; // what the delegate is asked; empty when nothing may happen
        int runs = 1;  // how often it is tried (a case that the engine lets through only now and then)
    };
    const QString gif =
        QStringLiteral("data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    const QString svgLink = QStringLiteral("<svg width='160' height='40' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                                           "<a id='go' %1><rect width='160' height='40' fill='#4a8'/></a></svg>");
    // An animation gives the link the script's address once the page has loaded.
    const QString svgAnimated =
        QStringLiteral("<svg width='160' height='40' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                       "<a id='go' %1><set attributeName='%2' to='javascript:RUN'/>"
                       "<rect width='160' height='40' fill='#4a8'/></a></svg>");
    const QString mapArea = QStringLiteral("<img id='go' src='%1' width='160' height='40' usemap='#m'><map name='m'>"
                                           "<area shape='rect' coords='0,0,160,40' href='%2'></map>");
    const Case cases[] = {
        {"plain", "<a id='go' href='javascript:RUN'>go</a>", false, ""},
        {"mixed case", "<a id='go' href='JaVaScRiPt:RUN'>go</a>", false, ""},
        {"leading space", "<a id='go' href=' javascript:RUN'>go</a>", false, ""},
        {"leading control characters", "<a id='go' href='&#1;&#x1f; &#8;javascript:RUN'>go</a>", false, ""},
        {"tab in the scheme", "<a id='go' href='java\tscript:RUN'>go</a>", false, ""},
        {"line breaks in the scheme", "<a id='go' href='java&#10;scr&#13;ipt:RUN'>go</a>", false, ""},
        {"entities", "<a id='go' href='&#106;&#x61;vascript&colon;RUN'>go</a>", false, ""},
        {"inside the link", "<a href='javascript:RUN'><b><span id='go'>go</span></b></a>", false, ""},
        {"svg href", svgLink.arg("href='javascript:RUN'"), false, ""},
        {"svg xlink:href", svgLink.arg("xlink:href='java&#9;script:RUN'"), false, ""},
        {"image map area", mapArea.arg(gif, " JavaScript:RUN"), false, ""},
        {"form action", "<form action='javascript:RUN'><button id='go'>send</button></form>", false, ""},
        {"button formaction",
         "<form action='/page2'><button id='go' formaction='java&#10;script:RUN'>send</button></form>", false, ""},
        {"submit input formaction",
         "<form action='/page2'><input type='submit' id='go' formaction='JAVASCRIPT:RUN'></form>", false, ""},
        {"image input formaction",
         QStringLiteral("<form action='/page2'><input type='image' id='go' src='%1' width='80' height='30' alt='send'"
                        " formaction='javascript:RUN'></form>")
             .arg(gif),
         false, ""},
        {"enter in a field", "<form action='&#x20;javascript:RUN'><input id='go' name='q' value='1'></form>", true, ""},
        // The page's own submit listeners point the form, or its button, to a script.
        {"form pointed at a script by its submit listener",
         "<form action='/page2' onsubmit=\"this.setAttribute('action', 'javascript:RUN')\"><button id='go'>send"
         "</button></form>",
         false, ""},
        {"button pointed at a script by a later submit listener",
         "<form action='/page2'><button id='go' formaction='/page2'>send</button></form><script>"
         "addEventListener('submit', function(e) { e.submitter.formAction = 'javascript:RUN'; });</script>",
         false, ""},
        {"svg href animated", svgAnimated.arg("href='/page2'", "href"), false, ""},
        {"svg xlink:href animated", svgAnimated.arg("xlink:href='/page2'", "xlink:href"), false, ""},
        {"svg copy of a link", "<svg width='160' height='40'><defs><a id='l' href='javascript:RUN'><rect width='160'"
                               " height='40' fill='#4a8'/></a></defs><use id='go' href='#l'/></svg>",
         false, ""},
        // The page's own listener points the link to a script during the click.
        {"link pointed at a script by its listener",
         "<a id='go' href='/page2' onclick=\"this.setAttribute('href', 'javascript:RUN')\">go</a>", false, ""},
        {"link given a script address by a later listener",
         "<a id='go'>go</a><script>document.body.addEventListener('click', function(e) {"
         " e.stopPropagation(); document.getElementById('go').href = 'javascript:RUN'; });</script>",
         false, ""},
        {"link in a frame",
         "<iframe width='200' height='60' srcdoc=\"<script>addEventListener('mousedown', function() {"
         " top.__pressed = 1; }, true)</script><a id='go' href='javascript:RUN'>go</a>\"></iframe>",
         false, ""},
        {"open shadow tree",
         "<div id='go' style='display: inline-block'></div><script>document.getElementById('go')"
         ".attachShadow({mode: 'open'}).innerHTML = \"<a href='javascript:RUN'>shadow link</a>\";</script>",
         false, ""},
        // A blank frame that the page fills by script once it has loaded: the engine does not
        // reliably give the frame's document a guard of its own.
        {"link in a blank frame the page fills",
         "<iframe id='f' src='about:blank' width='200' height='60'></iframe><script>addEventListener('load',"
         " function() { setTimeout(function() { var w = document.getElementById('f').contentWindow;"
         " w.addEventListener('mousedown', function() { top.__pressed = 1; }, true);"
         " w.document.body.innerHTML = \"<a id='go' href='javascript:RUN'>go</a>\"; }, 0); });</script>",
         false, ""},
        {"link in a blank object frame the page fills",
         "<object id='f' data='about:blank' width='200' height='60'></object><script>addEventListener('load',"
         " function() { setTimeout(function() { var w = document.getElementById('f').contentWindow;"
         " w.addEventListener('mousedown', function() { top.__pressed = 1; }, true);"
         " w.document.body.innerHTML = \"<a id='go' href='javascript:RUN'>go</a>\"; }, 0); });</script>",
         false, ""},
        // An <embed> gives the page no handle to its frame's window other than window.frames.
        {"link in a blank embed frame the page fills",
         "<embed id='f' type='text/html' src='about:blank' width='200' height='60'><script>addEventListener('load',"
         " function() { setTimeout(function() { var w = frames[0];"
         " w.addEventListener('mousedown', function() { top.__pressed = 1; }, true);"
         " w.document.body.innerHTML = \"<a id='go' href='javascript:RUN'>go</a>\"; }, 0); });</script>",
         false, "", 20},
        {"link in an embed frame without an address the page fills",
         "<embed id='f' type='text/html' width='200' height='60'><script>addEventListener('load',"
         " function() { setTimeout(function() { var w = frames[0];"
         " w.addEventListener('mousedown', function() { top.__pressed = 1; }, true);"
         " w.document.body.innerHTML = \"<a id='go' href='javascript:RUN'>go</a>\"; }, 0); });</script>",
         false, "", 20},
        // An <object> that gets its address from a script once the page has loaded makes its
        // frame then, with no change of the page's tree after it: only its load (or the engine,
        // when it gives the frame a guard after all) is there to see the frame.
        {"link in an object frame the page gives an address and fills once it has loaded",
         "<object id='f' width='200' height='60'></object><script>addEventListener('load', function() {"
         " setTimeout(function() { var o = document.getElementById('f');"
         " o.addEventListener('load', function() { var w = o.contentWindow;"
         " w.addEventListener('mousedown', function() { top.__pressed = 1; }, true);"
         " w.document.body.innerHTML = \"<a id='go' href='javascript:RUN'>go</a>\"; });"
         " o.data = 'about:blank'; }, 0); });</script>",
         false, "", 12},
        {"link in a blank frame the page writes",
         "<iframe id='f' src='about:blank' width='200' height='60'></iframe><script>addEventListener('load',"
         " function() { setTimeout(function() { var d = document.getElementById('f').contentDocument;"
         " d.open(); d.write(\"<script>addEventListener('mousedown', function() { top.__pressed = 1; }, true)"
         "<\\/script><a id='go' href='javascript:RUN'>go</a>\"); d.close(); }, 0); });</script>",
         false, ""},
        // document.open() drops the window's listeners.
        {"rewritten document",
         "<script>addEventListener('load', function() { setTimeout(function() { document.open();"
         " document.write(\"<script>addEventListener('mousedown', function() { top.__pressed = 1; }, true)"
         "<\\/script><a id='go' href='javascript:RUN'>go</a><p><a id='next' href='/page3'>next</a>\");"
         " document.close(); }, 0); });</script>",
         false, ""},
        // The same elements with a web address.
        {"web link", "<a id='go' href=' /page2'>go</a>", false, "ask link /page2"},
        {"web svg link", svgLink.arg("xlink:href='/page2'"), false, "ask link /page2"},
        {"web image map area", mapArea.arg(gif, "/page2"), false, "ask link /page2"},
        {"web svg link animated", svgLink.arg("href='javascript:RUN'><set attributeName='href' to='/page2'/"), false,
         "ask link /page2"},
        {"web svg copy of a link", "<svg width='160' height='40'><defs><a id='l' href='/page2'><rect width='160'"
                                   " height='40' fill='#4a8'/></a></defs><use id='go' href='#l'/></svg>",
         false, "ask link /page2"},
        {"web button formaction",
         "<form action='javascript:RUN'><button id='go' formaction='/page2'>send</button></form>", false,
         "ask form /page2"},
        {"web form by enter", "<form action='/page2'><input id='go' name='q' value='1'></form>", true,
         "ask form /page2"},
        {"web form to a new window", "<form action='/page2' target='_blank'><button id='go'>send</button></form>",
         false, "ask form /page2"},
    };
    int made = 0;
    for (const Case &c : cases) {
        for (int run = 1; run <= c.runs; ++run) {
            SCOPED_TRACE(QStringLiteral("%1, run %2").arg(c.name).arg(run).toStdString());
            QString body = c.body;
            body.replace(QStringLiteral("RUN"), QStringLiteral("void(top.__ran=1)"));
            const QUrl page = server.addPage(
                QString::number(++made),
                QStringLiteral("<html><head><title>Elements</title><script>"
                               "addEventListener('mousedown', function() { top.__pressed = 1; }, true);"
                               "addEventListener('keydown', function() { top.__keyed = 1; }, true);</script></head>"
                               "<body>%1<p><a id='next' href='/page3'>next</a></p></body></html>")
                    .arg(body));
            step([&] { view.loadRequest(page); });
            delegate.events.clear();

            // (An element that a script makes is clicked once it is there.)
            ASSERT_TRUE(waitFor([&] { return webtest::clickElement(view, "go"); }));
            // The press (and the key) reached the page, unless the page has already been left for
            // another: the last of them goes to the web address of a case that names one.
            const bool leaves = !c.asked.isEmpty();
            if (!(leaves && !c.enter)) {
                ASSERT_TRUE(waitFor([&] { return runScript(view, "top.__pressed === 1").toBool(); }));
            }
            if (c.enter) {
                QTest::keyClick(view.engineView()->focusProxy(), Qt::Key_Return);
                if (!leaves) {
                    ASSERT_TRUE(waitFor([&] { return runScript(view, "top.__keyed === 1").toBool(); }));
                }
            }
            if (!c.asked.isEmpty()) {
                EXPECT_TRUE(waitFor([&] { return delegate.ends() >= 1; })) << delegate.events.join(", ").toStdString();
                EXPECT_EQ(delegate.events.value(0), c.asked);
                EXPECT_EQ(view.url().path(), "/page2");
                continue;
            }
            QTest::qWait(300); // let a wrongly run script show itself
            EXPECT_EQ(runScript(view, "typeof top.__ran").toString(), "undefined");
            EXPECT_TRUE(delegate.events.isEmpty()) << delegate.events.join(", ").toStdString();
            // The page is still there, and its ordinary links work.
            EXPECT_EQ(view.url(), page);
            EXPECT_EQ(step([&] { ASSERT_TRUE(webtest::clickElement(view, "next")); }),
                      (QStringList{"ask link /page3", "start", "finish"}));
        }
    }
}

TEST_F(WebViewTest, APagesConsoleReachesTheLogEscaped)
{
    korvane::test::clearCapturedLog();
    step([&] { view.loadRequest(server.url("/hostile")); });
    ASSERT_TRUE(waitFor([] { return korvane::test::logContains("Web page console"); }));
    bool found = false;
    for (const QString &line : korvane::test::capturedLog()) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QChar(0x1b))) << line.toStdString();
        found = found || line.contains(QStringLiteral("first\\nkorvane: forged\\x1b[31m line"));
    }
    EXPECT_TRUE(found) << korvane::test::capturedLog().join(" | ").toStdString();
}

} // namespace
