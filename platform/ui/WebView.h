#pragma once

#include "platform/ui/WebViewDelegate.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineView;

namespace platform {

class WebViewPage;

// The platform's web view, on Qt WebEngine: loads an address or an HTML text, asks its delegate
// before every navigation (with what started it) and tells it when the page load starts,
// finishes or fails, and moves back and forward through its history.
//
// A navigation that the delegate refuses reports no start and no end, as if it had never been
// asked for. Without a delegate every navigation loads.
//
// The engine calls every navigation that a page starts a link click, also one that a script
// starts on its own; the view reports a link click only when the user pressed a mouse button or
// a key in it within the last second (one press, one navigation), and Other for the rest.
//
// The view never opens a window. When the user's press makes the page ask for one (a link with
// target="_blank", a middle click, a window.open() in a click handler) for an http or https
// address, the delegate is asked as for a link click, and the address loads in this view when it
// allows it. A new window that a page asks for without the user, or for another kind of address,
// opens nothing. A form that the user sends to a new window is sent in this view instead, with
// its data, and the delegate is asked as for any form.
class WebView : public QWidget
{
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    void setDelegate(WebViewDelegate *delegate) { m_delegate = delegate; }
    WebViewDelegate *delegate() const { return m_delegate; }

    // Starts loading the address (an empty or invalid address loads nothing).
    void loadRequest(const QUrl &url);
    // Shows the HTML text; relative addresses in it resolve against baseUrl (none when empty).
    void loadHTMLString(const QString &html, const QUrl &baseUrl = QUrl());
    void stopLoading();
    void reload();

    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();

    // Whether a page load runs now (between a reported start and its end).
    bool isLoading() const { return m_loading; }
    // The address of the page shown (or being loaded).
    QUrl url() const;

    // The engine's view, for code that needs the engine itself (scripts in tests, printing).
    QWebEngineView *engineView() const { return m_engine; }

signals:
    // The history or the address changed (canGoBack/canGoForward may answer differently).
    void navigationStateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class WebViewPage;
    // Whether the user pressed in the page within the last second; a press counts for one
    // navigation only.
    bool takeUserAction();
    bool askDelegate(const QUrl &url, WebViewNavigationType type, bool isMainFrame);
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void onNewWindowRequested(QWebEngineNewWindowRequest &request);
    void rememberPost(const QUrl &url);

    WebViewDelegate *m_delegate = nullptr;
    QWebEngineView *m_engine = nullptr;
    WebViewPage *m_page = nullptr;
    bool m_loading = false;
    QElapsedTimer m_lastUserInput; // since the user's last press in the page
    // Main-frame navigations the delegate refused, whose start (and then end) the engine still
    // announces; those announcements are kept from the delegate.
    QList<QUrl> m_refused;
    QList<QUrl> m_silenced;
    // The address of a new-window request that the delegate allowed, until its load is asked for.
    QUrl m_approvedNewWindow;
    // Addresses whose page was made by a POST: loading them again resends the form.
    QList<QUrl> m_posted;
};

} // namespace platform
