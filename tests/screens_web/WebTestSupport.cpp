/*
 * Runs a small HTTP server on a loopback port, on its own thread, that serves fixed test pages:
 * links, forms, a redirect, a script redirect, a page held until released, a page that opens
 * windows, and pages added while a test runs. It also logs each request as "METHOD path" under a
 * mutex that the test thread reads through requests(). The free functions drive a
 * platform::WebView from the test thread: runScript waits for a script's result, clickElement
 * clicks an element by id with a real mouse event, and waitFor spins the event loop. start must
 * succeed before url or addPage give a usable address.
 */
#include "tests/screens_web/WebTestSupport.h"

#include "platform/ui/WebView.h"
#include "tests/support/TestSupport.h"

#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <httplib.h>

#include <chrono>
#include <optional>

namespace webtest {

namespace {

// Builds a page whose title also appears as an h1; the title and body are inserted without
// escaping.
std::string page(const std::string &title, const std::string &body)
{
    return "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

} // namespace

TestWebServer::TestWebServer() : m_server(std::make_unique<httplib::Server>()) {}

// The slow handler is released first, so a /slow request blocked in wait_for returns at once.
// Otherwise stop and join would wait up to 30 s for it.
TestWebServer::~TestWebServer()
{
    releaseSlow();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool TestWebServer::start()
{
    // Handlers run on the server's threads while requests() reads from the test thread, so every
    // append takes the mutex.
    auto record = [this](const httplib::Request &request) {
        std::lock_guard lock(m_mutex);
        m_requests << QString::fromStdString(request.method + " " + request.path);
    };
    auto html = [](httplib::Response &response, const std::string &body) {
        response.set_content(body, "text/html; charset=utf-8");
    };

    m_server->Get("/message", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        html(response, page("Message",
                            "<a id='outside' href='/outside'>outside</a> "
                            "<a id='mail' href='mailto:someone@example.com'>mail</a> "
                            "<a id='scheme' href='kvkorvane:flight=BAW1'>scheme</a> "
                            "<a id='next' href='/page2'>next</a>"
                            "<form id='post' method='post' action='/posted'><input name='q' value='1'>"
                            "<button id='send' type='submit'>send</button></form>"
                            "<form id='get' method='get' action='/page3'><input name='q' value='2'>"
                            "<button id='search' type='submit'>search</button></form>"));
    });
    m_server->Get("/page2", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        html(response, page("Page 2", "<a id='next' href='/page3'>next</a> "
                                      "<a id='mail' href='mailto:someone@example.com'>mail</a>"));
    });
    // Both paths share one handler, and the title is the path without its slash, so "/page3" gives
    // "page3".
    for (const char *path : {"/page3", "/outside"}) {
        m_server->Get(path, [=, this](const httplib::Request &request, httplib::Response &response) {
            record(request);
            html(response, page(request.path.substr(1), ""));
        });
    }
    // Echoes the raw form body, so submitting the post form shows "q=1".
    m_server->Post("/posted", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        html(response, page("Posted", "<p id='body'>" + request.body + "</p>"));
    });
    // An HTTP redirect to /page2; /auto below reaches the same page through a script instead.
    m_server->Get("/redirect", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        response.set_redirect("/page2");
    });
    m_server->Get("/auto", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        html(response, page("Auto", "<script>location.replace('/page2');</script>"));
    });
    // Blocks until releaseSlow sets m_released, or for at most 30 s. The predicate also covers a
    // release that happened before the wait began. The lock is dropped before the response is
    // built.
    m_server->Get("/slow", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        std::unique_lock lock(m_mutex);
        m_slowReleased.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        lock.unlock();
        html(response, page("Slow", ""));
    });
    // The page has a javascript: link, target=_blank links, window.open calls on click, after a
    // delay, unasked at load and into a named window, and a console message with a newline and an
    // escape sequence in it.
    m_server->Get("/hostile", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        html(response, page("Hostile",
                            "<a id='script' href='javascript:document.title=\"ran\"'>script</a> "
                            "<a id='blank' href='/page3' target='_blank'>blank</a> "
                            "<a id='blankmail' href='mailto:someone@example.com' target='_blank'>mail</a> "
                            "<button id='open' onclick='window.__opened = window.open(\"/outside\")'>open"
                            "</button> <button id='late' onclick='setTimeout(function() {"
                            " window.__late = window.open(\"/outside\"); }, 1500)'>late</button>"
                            " <a id='next' href='/page2'>next</a>"
                            "<script>document.addEventListener('mousedown', function() { window.__pressed = true; });"
                            "window.__unasked = window.open('/outside');"
                            "setTimeout(function() { window.__later = window.open('/outside', 'other'); }, 0);"
                            "console.log('first\\nkorvane: forged\\u001b[31m line');</script>"));
    });
    // matches[1] is the name after "/made/". An unknown name gets a 404. The map is locked because
    // addPage writes it from the test thread.
    m_server->Get(R"(/made/(.+))", [=, this](const httplib::Request &request, httplib::Response &response) {
        record(request);
        std::lock_guard lock(m_mutex);
        const auto made = m_made.find(request.matches[1].str());
        if (made == m_made.end())
            response.status = 404;
        else
            html(response, made->second);
    });
    // Not recorded, so the browser's icon requests never show up in requests().
    m_server->Get("/favicon.ico", [](const httplib::Request &, httplib::Response &response) { response.status = 404; });

    // One request per connection, so that stopping never waits for an idle browser connection.
    m_server->set_keep_alive_max_count(1);
    // Picks a free port on loopback only; a value of zero or less means binding failed.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    // listen_after_bind blocks while serving, so it runs on its own thread, and start waits up to
    // 20 s for the server to report it is running.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return korvane::test::spinUntil([this] { return m_server->is_running(); }, 20000);
}

QUrl TestWebServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

// A page added under an existing name replaces the old one; the page is served at /made/<name>.
QUrl TestWebServer::addPage(const QString &name, const QString &html)
{
    std::lock_guard lock(m_mutex);
    m_made[name.toStdString()] = html.toStdString();
    return url(QStringLiteral("/made/") + name);
}

QStringList TestWebServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// The flag is set under the lock and never cleared, so every later /slow request answers at once.
void TestWebServer::releaseSlow()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_slowReleased.notify_all();
}

// Takes a free port from the system, then closes it, so the returned URL names a port that nothing
// here listens on any more.
QUrl closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/gone").arg(port));
}

QVariant runScript(platform::WebView &view, const QString &script)
{
    // The result lives in a shared_ptr because the callback may still arrive after this function
    // has timed out and returned.
    auto result = std::make_shared<std::optional<QVariant>>();
    view.engineView()->page()->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    waitFor([result] { return result->has_value(); }, 20000);
    // Gives an invalid QVariant if no result arrived within 20 s.
    return result->value_or(QVariant());
}

bool clickElement(platform::WebView &view, const QString &id)
{
    // Input reaches a page only once it has been laid out and painted: wait for two frames.
    runScript(view, QStringLiteral("window.__kvPainted = false; requestAnimationFrame(function() {"
                                   " requestAnimationFrame(function() { window.__kvPainted = true; }); });"));
    // Runs the check script again on each pass until the second animation frame has set the flag.
    waitFor([&] { return runScript(view, QStringLiteral("window.__kvPainted === true")).toBool(); }, 20000);
    // The centre of the element in the view, through the frames that hold it.
    const QVariant rect = runScript(view, QStringLiteral("(function() {"
                                                         " function find(win) {"
                                                         "  var e = win.document.getElementById('%1');"
                                                         "  for (var i = 0; !e && i < win.frames.length; ++i)"
                                                         "   try { e = find(win.frames[i]); } catch (x) {}"
                                                         "  return e; }"
                                                         " var e = find(window);"
                                                         " if (!e) return null;"
                                                         " e.scrollIntoView();"
                                                         " var r = e.getBoundingClientRect();"
                                                         " var x = r.left + r.width / 2, y = r.top + r.height / 2;"
                                                         " for (var w = e.ownerDocument.defaultView; w !== window;"
                                                         "      w = w.parent) {"
                                                         "  var f = w.frameElement, b = f.getBoundingClientRect();"
                                                         "  x += b.left + f.clientLeft; y += b.top + f.clientTop; }"
                                                         " return [x, y]; })()")
                                              .arg(id));
    // The script searches the page and its frames by id, skipping frames that throw on access. It
    // scrolls the element into view and adds each enclosing frame's offset and border to the
    // element's centre. It returns null when nothing is found, and that gives an empty list here
    // and false.
    const QVariantList centre = rect.toList();
    if (centre.size() != 2)
        return false;
    // The mouse event goes to the view's focus proxy when there is one, and otherwise to the view
    // itself.
    QWidget *target = view.engineView()->focusProxy();
    if (!target)
        target = view.engineView();
    // The centre comes back as fractional coordinates and is rounded to the nearest pixel.
    const QPoint point(qRound(centre[0].toDouble()), qRound(centre[1].toDouble()));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

// Shared by the tests and the helpers above, so that every wait uses the same spin loop.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return korvane::test::spinUntil(done, timeoutMs);
}

} // namespace webtest
