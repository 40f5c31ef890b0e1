#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace platform {
class WebView;
}

namespace webtest {

// Pages for the web tests, served on a free loopback port from a thread of its own:
//   /message   links to an outside page (/outside), to "mailto:" and "kvkorvane:" addresses and
//              to /page2, a POST form to /posted and a GET form to /page3
//   /page2     a link on to /page3;  /page3, /outside: plain pages
//   /posted    (POST) the page a form post makes
//   /redirect  a server redirect to /page2;  /auto: a script that moves on to /page2
//   /slow      held until releaseSlow() (or the server stops)
//   /hostile   a "javascript:" link, target="_blank" links to /page3 and to a "mailto:"
//              address, a button that opens a window on /outside (window.__opened), one that
//              opens it 1.5 s after the click (window.__late), a link to /page2; opens windows on /outside by itself while it loads (window.__unasked,
//              window.__later); logs a line with a line break and an escape character to the
//              console; sets window.__pressed on a mouse press
//   /made/NAME a page the test made with addPage()
// Every request is recorded as "METHOD /path".
class TestWebServer
{
public:
    TestWebServer();
    ~TestWebServer();

    bool start();
    int port() const { return m_port; }
    QUrl url(const QString &path) const;

    // Serves the HTML text at /made/NAME from now on; answers its address.
    QUrl addPage(const QString &name, const QString &html);

    QStringList requests() const;
    bool received(const QString &request) const { return requests().contains(request); }
    void releaseSlow();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_slowReleased;
    bool m_released = false;
    QStringList m_requests;
    std::map<std::string, std::string> m_made;
};

// A loopback address that refuses connections (a port that was free a moment ago).
QUrl closedPortUrl();

// Runs a script in the web view's page and answers its result (invalid after 20 s without one).
QVariant runScript(platform::WebView &view, const QString &script);

// Clicks the element with the id as the user does (a mouse press and release at its centre, so
// the page sees a user gesture). The element may also be in a frame of the page's own origin.
// Answers whether the element was found.
bool clickElement(platform::WebView &view, const QString &id);

// Spins the event loop until `done`, long enough for the web engine to start.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000);

} // namespace webtest
