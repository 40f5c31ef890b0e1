#pragma once

#include <QString>
#include <QUrl>

namespace platform {

class WebView;

// What started a navigation, as the web view tells its delegate.
enum class WebViewNavigationType {
    LinkClicked,     // the user followed a link
    FormSubmitted,   // a form was sent
    BackForward,     // a move through the history
    Reload,          // the page was loaded again
    FormResubmitted, // a page made by sending a form (POST) was loaded again or revisited
    Other,           // anything else: a load from code, a redirect, a script or a refresh
};

// What the web view asks and tells its delegate. Every call has a default, so a delegate answers
// only what it needs. The delegate is not owned: clear it (setDelegate(nullptr)) before it goes.
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;

    // Whether the view may load `url`; asked for every navigation of the page and its frames.
    // A navigation refused here starts no load and reports nothing further.
    virtual bool shouldStartLoadWithRequest(WebView &, const QUrl & /*url*/, WebViewNavigationType) { return true; }
    // A page load has started (the main frame).
    virtual void webViewDidStartLoad(WebView &) {}
    // The page load has finished.
    virtual void webViewDidFinishLoad(WebView &) {}
    // The page load has failed (the address could not be reached, or the load was cut short).
    virtual void didFailLoadWithError(WebView &, const QString & /*error*/) {}
};

} // namespace platform
