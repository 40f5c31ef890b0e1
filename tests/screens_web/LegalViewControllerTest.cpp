// The legal page: the shipped notice, its HTML, and what the web view shows of it.
#include "screens/legal/KVLegalViewController.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"
#include "tests/screens_web/WebTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QPalette>
#include <QPointer>

#include <gtest/gtest.h>

using webtest::runScript;
using webtest::waitFor;

namespace {

// The head that pageHTML puts before every page. The tests compare whole strings, so any change to
// its style or font has to be made here as well.
const QString kHead = QStringLiteral(
    "<html><head><style>body { font: 87.5% 'Helvetica Neue', Arial, Helvetica, sans-serif; padding: 5px }"
    "</style></head><body style=\"background-color: transparent;\">");

// Heading and text are HTML-escaped and each "\n" becomes its own "<br />", including repeated and
// trailing ones, so "a\n\nb\n" gives three breaks. Percent signs come through unchanged, which
// shows that no argument substitution is applied.
TEST(LegalPage, HtmlShowsTheTextAsWrittenWithItsLineBreaks)
{
    struct Case
    {
        const char *name;
        QString heading;
        QString text;
        QString body;
    };
    const Case cases[] = {
        {"plain", "Map data", "one\ntwo", "<h2>Map data</h2><p>one<br />two</p>"},
        {"markup in the text is shown, not obeyed", "A & B", "x < y & <b>z</b>\n\"q\"",
         "<h2>A &amp; B</h2><p>x &lt; y &amp; &lt;b&gt;z&lt;/b&gt;<br />&quot;q&quot;</p>"},
        {"blank lines and a trailing break", "H", "a\n\nb\n", "<h2>H</h2><p>a<br /><br />b<br /></p>"},
        {"percent signs stay", "100%", "%1 %@ %s", "<h2>100%</h2><p>%1 %@ %s</p>"},
        {"empty", "", "", "<h2></h2><p></p>"},
    };
    for (const Case &c : cases) {
        // Labels any failure with the case's name, because all the cases share one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KVLegalViewController::pageHTML(c.heading, c.text), kHead + c.body + "</body></html>");
    }
}

TEST(LegalPage, ShippedNoticeNamesEverySourceAndLicence)
{
    // With CRLF input, the first line becomes the heading with its trailing space trimmed. The
    // blank line after it is dropped, the text lines are joined with "\n", and the trailing blank
    // lines are removed.
    const auto parsed = KVLegalViewController::parseNotice("Heading \r\n\r\nline 1\r\nline 2\r\n\r\n");
    EXPECT_EQ(parsed.heading, "Heading");
    EXPECT_EQ(parsed.text, "line 1\nline 2");

    const auto notice = KVLegalViewController::shippedNotice();
    EXPECT_FALSE(notice.heading.isEmpty());
    // Each name is checked as a plain substring of the shipped text, and the streamed name
    // identifies which one is missing.
    for (const char *name : {"Natural Earth", "Public domain", "OpenFlights", "ODbL", "GeoNames", "CC BY 4.0",
                             "flag-icons", "MIT"})
        EXPECT_TRUE(notice.text.contains(QLatin1String(name))) << name;
}

TEST(LegalPage, WebViewShowsTheHeadingAndEveryLine)
{
    // The root screen is pushed first, so the legal page is second in the stack; the back-item
    // checks at the end rely on this.
    auto *root = new KVBaseViewController;
    platform::NavigationController navigation(root);
    navigation.view()->resize(320, 480);
    navigation.view()->show();
    auto *legal = new KVLegalViewController;
    EXPECT_EQ(legal->title(), "Legal");
    navigation.pushViewController(legal, false);

    // Until the engine has the page, a plain white page with a spinner covers the web view.
    QPointer<QWidget> cover = legal->view()->findChild<QWidget *>("legalCover");
    // A QPointer becomes null when the cover is deleted, and the later wait relies on that to see
    // the cover go.
    ASSERT_FALSE(cover.isNull());
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), legal->view()->rect());
    EXPECT_EQ(cover->palette().color(QPalette::Window), QColor(Qt::white));
    auto *spinner = cover->findChild<platform::ActivityIndicatorView *>("legalSpinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    // The spinner's centre must be within 2 pixels (Manhattan distance) of the view's centre.
    EXPECT_LE((spinner->geometry().center() - legal->view()->rect().center()).manhattanLength(), 2);

    const auto notice = KVLegalViewController::shippedNotice();
    platform::WebView *web = legal->webView();
    ASSERT_NE(web, nullptr);
    // Waits until loading has finished and the heading exists in the DOM. Only then do the later
    // script queries read the finished page.
    ASSERT_TRUE(waitFor([&] {
        return !web->isLoading() && runScript(*web, "document.querySelector('h2') !== null").toBool();
    }));
    EXPECT_TRUE(waitFor([&] { return cover.isNull(); })) << "the cover goes once the page is there";
    EXPECT_EQ(runScript(*web, "document.querySelector('h2').textContent").toString(), notice.heading);
    // There is one br per newline, so "a\nb\nc" would give 2.
    EXPECT_EQ(runScript(*web, "document.querySelectorAll('p br').length").toInt(), notice.text.count('\n'));
    // The text reads as written: the paragraph's text is the notice without its line breaks.
    QString flat = notice.text;
    flat.remove('\n');
    // textContent leaves out the br elements, so it equals the notice's text with its newlines
    // removed.
    EXPECT_EQ(runScript(*web, "document.querySelector('p').textContent").toString(), flat);
    EXPECT_EQ(runScript(*web, "document.body.style.backgroundColor").toString(), "transparent");
    // Second in its stack, the page gives the screens above it a "Back" item.
    ASSERT_NE(legal->navigationItem()->backBarButtonItem(), nullptr);
    EXPECT_EQ(legal->navigationItem()->backBarButtonItem()->title(), "Back");
    // The root screen, first in the stack, is expected to have no back item of its own.
    EXPECT_EQ(root->navigationItem()->backBarButtonItem(), nullptr);
}

} // namespace
