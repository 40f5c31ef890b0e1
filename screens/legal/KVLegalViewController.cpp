/*
 * Builds the legal notices screen. loadView puts a web view under a white cover with a centred
 * spinner, and the cover is removed once the web engine reports that a load has finished.
 * viewDidLoad reads the shipped notice with shippedNotice and splits it with parseNotice. It then
 * hands pageHTML's markup to the web view with an empty base URL. The three static helpers need no
 * instance, so the text handling can run without any widgets.
 */
#include "screens/legal/KVLegalViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/WebView.h"

#include <QPalette>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

using namespace platform;

namespace {

// Opening markup for every page: a small sans-serif font with a little padding on a transparent
// body. pageHTML appends the heading, the paragraph and the closing tags.
const QLatin1String kPageHead("<html><head><style>body { font: 87.5% 'Helvetica Neue', Arial, Helvetica, "
                              "sans-serif; padding: 5px }</style></head><body style=\"background-color: "
                              "transparent;\">");

} // namespace

KVLegalViewController::KVLegalViewController(QObject *parent) : KVBaseViewController(parent)
{
    // The title is set at construction, so it is there before the view is loaded.
    setTitle(localized(QStringLiteral("Legal")));
}

WebView *KVLegalViewController::webView()
{
    // This call only makes sure the view exists, and with it m_webView from loadView, before the
    // pointer is returned.
    view();
    return m_webView;
}

void KVLegalViewController::loadView()
{
    auto *root = new QWidget;
    // This is only the starting size. The autoresizing masks below keep the web view and the cover
    // filling the root, and the spinner centred, as the root is resized.
    root->resize(320, 416);
    m_webView = new WebView(root);
    m_webView->setGeometry(root->rect());
    setAutoresizingMask(m_webView, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    // The web engine draws nothing (a black area) until its first page is ready, which takes
    // seconds on a first start: a plain page with a spinner covers it until then.
    m_cover = new QWidget(root);
    m_cover->setObjectName(QStringLiteral("legalCover"));
    m_cover->setGeometry(root->rect());
    QPalette palette = m_cover->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_cover->setPalette(palette);
    m_cover->setAutoFillBackground(true);
    setAutoresizingMask(m_cover, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto *spinner = new ActivityIndicatorView(m_cover);
    spinner->setObjectName(QStringLiteral("legalSpinner"));
    spinner->setColor(QColor(128, 128, 128));
    const QSize size = spinner->sizeHint();
    // Centres the spinner in the root. For example, a 20 by 20 size hint gives x = (320 - 20) / 2
    // = 150 and y = (416 - 20) / 2 = 198. The flexible margins on all four sides keep it centred
    // after later resizes.
    spinner->setGeometry((root->width() - size.width()) / 2, (root->height() - size.height()) / 2, size.width(),
                         size.height());
    setAutoresizingMask(spinner, AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin
                                     | AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
    spinner->startAnimating();
    // Keeps the cover above the web view in stacking order, so the black area never shows through.
    m_cover->raise();
    // loadFinished can fire for every load, whether it succeeded or failed. uncover therefore has
    // to tolerate being called more than once.
    connect(m_webView->engineView(), &QWebEngineView::loadFinished, this, [this] { uncover(); });
    setView(root);
}

void KVLegalViewController::uncover()
{
    // m_cover is a QPointer that becomes null once its deferred deletion has run, so later loads
    // return here.
    if (!m_cover)
        return;
    m_cover->hide();
    // hide removes the cover at once. deleteLater frees it when control returns to the event loop
    // rather than in the middle of the signal.
    m_cover->deleteLater();
}

void KVLegalViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    const Notice notice = shippedNotice();
    // If the resource is missing, the notice is empty and the page still loads with an empty
    // heading and paragraph, so the cover is still taken away.
    m_webView->loadHTMLString(pageHTML(notice.heading, notice.text), QUrl());
}

KVLegalViewController::Notice KVLegalViewController::shippedNotice()
{
    // An empty resource file is treated the same as a missing one.
    const QByteArray data = Bundle::dataForResource(QStringLiteral("legal-notices"), QStringLiteral("txt"));
    if (data.isEmpty()) {
        logWarning(QStringLiteral("Legal notices not found (legal-notices.txt)"));
        return {};
    }
    // The resource is decoded as UTF-8.
    return parseNotice(QString::fromUtf8(data));
}

KVLegalViewController::Notice KVLegalViewController::parseNotice(const QString &fileText)
{
    QString text = fileText;
    // "\r\n" is replaced before any lone "\r". The other order would turn each "\r\n" into two
    // breaks and add blank lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    Notice notice;
    // With no newline at all, the whole text becomes the heading and the text is empty. Example:
    // "Title\r\n\r\nA\r\nB\r\n" gives heading "Title" and body "\nA\nB\n", which is then trimmed
    // to "A\nB".
    notice.heading = (end < 0 ? text : text.left(end)).trimmed();
    QString body = end < 0 ? QString() : text.mid(end + 1);
    // Only '\n' characters are stripped here. Blank lines inside the body, and spaces or tabs at
    // its ends, are kept.
    while (body.startsWith(QLatin1Char('\n')))
        body.remove(0, 1);
    while (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    notice.text = body;
    return notice;
}

QString KVLegalViewController::pageHTML(const QString &heading, const QString &text)
{
    // Escape first: "<br />" added afterwards must stay markup, and "<" or "&" in the notice
    // must show as written.
    QString body = text.toHtmlEscaped();
    // Example: "a < b\nc" becomes "a &lt; b<br />c".
    body.replace(QLatin1String("\n"), QLatin1String("<br />"));
    // The heading needs no break handling, because parseNotice makes it a single trimmed line.
    return kPageHead + QLatin1String("<h2>") + heading.toHtmlEscaped() + QLatin1String("</h2><p>") + body
        + QLatin1String("</p></body></html>");
}
