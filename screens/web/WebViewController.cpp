#include "screens/web/WebViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/WebView.h"

#include <QKeySequence>
#include <QPalette>
#include <QShortcut>
#include <QWidget>

using namespace platform;

namespace {

constexpr int kToolbarHeight = 44;

// A toolbar button that shows a bar item: its title, its enabled state, and a press triggers it.
Button *makeBarButton(BarButtonItem *item, QWidget *parent)
{
    auto *button = new Button(parent);
    button->setTitle(item->title(), ControlStateNormal);
    button->titleLabel()->setFont(Fonts::boldSystemFont(item->title().size() == 1 ? 20 : 13));
    button->setTitleColor(QColor(70, 76, 90), ControlStateNormal);
    button->setTitleColor(Qt::white, ControlStateHighlighted);
    button->setTitleColor(QColor(160, 164, 172), ControlStateDisabled);
    button->setEnabled(item->isEnabled());
    QPointer<BarButtonItem> guard(item);
    button->addTarget(item, [guard](Button *) {
        if (guard)
            guard->trigger();
    });
    QObject::connect(item, &BarButtonItem::changed, button, [button, guard] {
        if (!guard)
            return;
        button->setTitle(guard->title(), ControlStateNormal);
        button->setEnabled(guard->isEnabled());
    });
    return button;
}

} // namespace

WebViewController::WebViewController(QObject *parent) : ViewController(parent) {}

WebViewController::~WebViewController()
{
    if (TimerPtr timer = m_buttonTimer.lock())
        timer->invalidate();
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

WebView *WebViewController::webView()
{
    view();
    return m_webView;
}

BarButtonItem *WebViewController::closeButton()
{
    view();
    return m_closeButton;
}

BarButtonItem *WebViewController::backButton()
{
    view();
    return m_backButton;
}

BarButtonItem *WebViewController::forwardButton()
{
    view();
    return m_forwardButton;
}

void WebViewController::loadView()
{
    // The page fills the screen above a toolbar with Back and Forward on the left and Close on
    // the right.
    auto *root = new QWidget;
    root->resize(320, 460);
    const int width = root->width();
    const int height = root->height();

    m_webView = new WebView(root);
    m_webView->setGeometry(0, 0, width, height - kToolbarHeight);
    setAutoresizingMask(m_webView, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_webView->setDelegate(this);

    auto *toolbar = new QWidget(root);
    toolbar->setObjectName(QStringLiteral("webToolbar"));
    toolbar->setGeometry(0, height - kToolbarHeight, width, kToolbarHeight);
    setAutoresizingMask(toolbar, AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    QPalette palette = toolbar->palette();
    palette.setColor(QPalette::Window, QColor(214, 218, 224));
    toolbar->setPalette(palette);
    toolbar->setAutoFillBackground(true);

    m_backButton = new BarButtonItem(QStringLiteral("\u2039"), BarButtonItem::Style::Plain, this, [this] { goBack(); },
                                     this);
    m_forwardButton = new BarButtonItem(QStringLiteral("\u203A"), BarButtonItem::Style::Plain, this,
                                        [this] { goForward(); }, this);
    m_closeButton = new BarButtonItem(localized(QStringLiteral("Close")), BarButtonItem::Style::Bordered, this,
                                      [this] { closePress(); }, this);

    Button *back = makeBarButton(m_backButton, toolbar);
    back->setObjectName(QStringLiteral("webBackButton"));
    back->setGeometry(5, 7, 44, 30);
    Button *forward = makeBarButton(m_forwardButton, toolbar);
    forward->setObjectName(QStringLiteral("webForwardButton"));
    forward->setGeometry(54, 7, 44, 30);
    Button *close = makeBarButton(m_closeButton, toolbar);
    close->setObjectName(QStringLiteral("webCloseButton"));
    close->setGeometry(width - 5 - 70, 7, 70, 30);
    setAutoresizingMask(close, AutoresizingFlexibleLeftMargin);

    // Escape leaves the screen as Close does, wherever the keyboard focus is in the window that
    // the screen covers (the page, the toolbar, or the screen below that opened it).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { closePress(); });

    connect(m_webView, &WebView::navigationStateChanged, this, &WebViewController::updateHistoryButtons);
    updateHistoryButtons();
    setView(root);
}

void WebViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_buttonTimer = Timer::scheduledTimer(m_isHelp ? kHelpCloseDelay : kCloseDelay, false, this,
                                          [this](Timer &) { enableButton(); });

    const QUrl url(m_urlString.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(url)) {
        log(QStringLiteral("Web page not loaded: not an http or https address (scheme \"%@\")"), url.scheme());
        return;
    }
    m_webView->loadRequest(url);
}

bool WebViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

void WebViewController::enableButton()
{
    if (m_closeButton)
        m_closeButton->setEnabled(true);
    m_buttonTimer.reset();
}

void WebViewController::closePress()
{
    if (TimerPtr timer = m_buttonTimer.lock(); timer && timer->isValid())
        timer->invalidate();
    m_buttonTimer.reset();
    // A load still running ends here: nothing of it reaches the closing screen.
    if (m_webView) {
        m_webView->setDelegate(nullptr);
        if (m_webView->isLoading())
            m_webView->stopLoading();
    }
    dismissViewController(true);
}

void WebViewController::goBack()
{
    if (m_webView)
        m_webView->goBack();
}

void WebViewController::goForward()
{
    if (m_webView)
        m_webView->goForward();
}

bool WebViewController::shouldStartLoadWithRequest(WebView &, const QUrl &url, WebViewNavigationType type)
{
    if (!isWebAddress(url)) {
        log(QStringLiteral("Web page refused a navigation: not an http or https address (scheme \"%@\")"),
            url.scheme());
        return false;
    }
    if (m_isHelp || type != WebViewNavigationType::LinkClicked)
        return true;
    // A link followed in a message page opens in the system's browser; when the system cannot
    // open it, it loads here instead.
    return !openURL(url);
}

void WebViewController::webViewDidStartLoad(WebView &)
{
    // Close stays usable while a page loads: a host that stalls must not hold the user here.
    updateHistoryButtons();
}

void WebViewController::webViewDidFinishLoad(WebView &)
{
    if (m_closeButton)
        m_closeButton->setEnabled(true);
    updateHistoryButtons();
}

void WebViewController::didFailLoadWithError(WebView &, const QString &error)
{
    // A failed load ends the load as a finished one does: Close must not stay disabled, or a
    // failure after the timer has fired would hold the user on the screen.
    log(QStringLiteral("Web page failed to load: %@"), error);
    if (m_closeButton)
        m_closeButton->setEnabled(true);
    updateHistoryButtons();
}

void WebViewController::updateHistoryButtons()
{
    if (!m_webView)
        return;
    if (m_backButton && m_backButton->isEnabled() != m_webView->canGoBack())
        m_backButton->setEnabled(m_webView->canGoBack());
    if (m_forwardButton && m_forwardButton->isEnabled() != m_webView->canGoForward())
        m_forwardButton->setEnabled(m_webView->canGoForward());
}

void WebViewController::setOpenURLHandler(OpenURLHandler handler)
{
    platform::SystemBrowser::setHandler(std::move(handler));
}

bool WebViewController::openURL(const QUrl &url)
{
    return platform::SystemBrowser::open(url);
}

bool WebViewController::isWebAddress(const QUrl &url)
{
    return platform::SystemBrowser::isWebAddress(url);
}
