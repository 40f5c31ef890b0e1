#include "screens/legal/KVLegalViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/WebView.h"

#include <QUrl>
#include <QWidget>

using namespace platform;

namespace {

const QLatin1String kPageHead("<html><head><style>body { font: 87.5% 'Helvetica Neue', Arial, Helvetica, "
                              "sans-serif; padding: 5px }</style></head><body style=\"background-color: "
                              "transparent;\">");

} // namespace

KVLegalViewController::KVLegalViewController(QObject *parent) : KVBaseViewController(parent)
{
    setTitle(localized(QStringLiteral("Legal")));
}

WebView *KVLegalViewController::webView()
{
    view();
    return m_webView;
}

void KVLegalViewController::loadView()
{
    auto *root = new QWidget;
    root->resize(320, 416);
    m_webView = new WebView(root);
    m_webView->setGeometry(root->rect());
    setAutoresizingMask(m_webView, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(root);
}

void KVLegalViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    const Notice notice = shippedNotice();
    m_webView->loadHTMLString(pageHTML(notice.heading, notice.text), QUrl());
}

KVLegalViewController::Notice KVLegalViewController::shippedNotice()
{
    const QByteArray data = Bundle::dataForResource(QStringLiteral("legal-notices"), QStringLiteral("txt"));
    if (data.isEmpty()) {
        logWarning(QStringLiteral("Legal notices not found (legal-notices.txt)"));
        return {};
    }
    return parseNotice(QString::fromUtf8(data));
}

KVLegalViewController::Notice KVLegalViewController::parseNotice(const QString &fileText)
{
    QString text = fileText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    Notice notice;
    notice.heading = (end < 0 ? text : text.left(end)).trimmed();
    QString body = end < 0 ? QString() : text.mid(end + 1);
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
    body.replace(QLatin1String("\n"), QLatin1String("<br />"));
    return kPageHead + QLatin1String("<h2>") + heading.toHtmlEscaped() + QLatin1String("</h2><p>") + body
        + QLatin1String("</p></body></html>");
}
