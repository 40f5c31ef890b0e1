// The platform web view: what it tells its delegate about each kind of navigation.
#include "platform/ui/WebView.h"
#include "tests/screens_web/WebTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QStringList>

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
