#pragma once

#include "platform/ui/ViewController.h"
#include "platform/ui/WebViewDelegate.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {
class BarButtonItem;
class Timer;
class WebView;
} // namespace platform

// One web page shown modally, with Close, Back and Forward buttons.
//
// Help pages (isHelp) follow every link inside the screen. Other pages (the maker's messages)
// hand the links the user follows to the system's browser and stay where they are; every other
// navigation of theirs (the first load, redirects, form posts, also to a new window, scripts)
// loads in place. Only http and https addresses are ever loaded or handed on; anything else is
// refused and logged.
//
// Close (and Escape) work at any time, also while a page load runs: closing stops the load and
// dismisses the screen, so that a host that stalls never holds the user. A one-shot timer
// scheduled when the screen loads (10 s, at once for help pages) enables Close; closing
// cancels it while it is pending.
class WebViewController : public platform::ViewController, public platform::WebViewDelegate
{
    Q_OBJECT
public:
    // Seconds after loading until the timer enables Close, for message and help pages.
    static constexpr double kCloseDelay = 10.0;
    static constexpr double kHelpCloseDelay = 0.0;

    explicit WebViewController(QObject *parent = nullptr);
    ~WebViewController() override;

    // The web view (the screen's view is loaded first).
    platform::WebView *webView();

    QString urlString() const { return m_urlString; }
    void setUrlString(const QString &urlString) { m_urlString = urlString; }
    bool isHelp() const { return m_isHelp; }
    void setIsHelp(bool isHelp) { m_isHelp = isHelp; }

    platform::BarButtonItem *closeButton();
    platform::BarButtonItem *backButton();
    platform::BarButtonItem *forwardButton();

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    // Enables Close and forgets the timer.
    void enableButton();
    // Cancels a pending timer, stops a page load that still runs and dismisses the screen,
    // animated.
    void closePress();
    void goBack();
    void goForward();

    // Web view delegate.
    bool shouldStartLoadWithRequest(platform::WebView &webView, const QUrl &url,
                                    platform::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::WebView &webView) override;
    void webViewDidFinishLoad(platform::WebView &webView) override;
    void didFailLoadWithError(platform::WebView &webView, const QString &error) override;

    // How an address is handed to the system (its default browser). The handler answers whether
    // the system took it. The default opens it with QDesktopServices; tests install their own
    // (an empty handler restores the default).
    using OpenURLHandler = std::function<bool(const QUrl &)>;
    static void setOpenURLHandler(OpenURLHandler handler);
    static bool openURL(const QUrl &url);

    // Whether an address may be loaded or handed on: http or https with a host.
    static bool isWebAddress(const QUrl &url);

private:
    void updateHistoryButtons();

    QPointer<platform::WebView> m_webView;
    QString m_urlString;
    QPointer<platform::BarButtonItem> m_closeButton;
    std::weak_ptr<platform::Timer> m_buttonTimer;
    bool m_isHelp = false;
    QPointer<platform::BarButtonItem> m_backButton;
    QPointer<platform::BarButtonItem> m_forwardButton;
};
