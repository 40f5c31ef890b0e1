#include "platform/ui/WebView.h"

#include "platform/foundation/Log.h"
#include "platform/services/SystemBrowser.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <functional>
#include <utility>

namespace platform {

namespace {

// Bounds the bookkeeping lists: entries that the engine never follows up are dropped oldest
// first.
constexpr qsizetype kMaxRemembered = 32;

// How long after the user's press a page's navigation still counts as a link click.
constexpr qint64 kUserActionWindowMs = 1000;

void remember(QList<QUrl> &list, const QUrl &url)
{
    list.append(url);
    while (list.size() > kMaxRemembered)
        list.removeFirst();
}

// Whether the engine loads addresses of this scheme in the page itself. Others (mailto:, an
// application's own scheme) go to the system's handler once the delegate allows them; the engine
// announces a load for them all the same, which the view keeps to itself.
bool loadsInPage(const QUrl &url)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                        QStringLiteral("data"), QStringLiteral("about"), QStringLiteral("blob"),
                                        QStringLiteral("qrc")};
    return schemes.contains(url.scheme().toLower());
}

// Longest console message that reaches the log; the rest is cut.
constexpr qsizetype kMaxConsoleMessage = 500;

// Pages may run their scripts, but a "javascript:" address is a script that no navigation check
// sees: the engine runs it in the page without asking. A user's click on anything that leads to
// one (an HTML or SVG link, an image-map area, an SVG <use> copy of a link, a form sent by its own
// action or by its button's) does nothing. What counts is the address the browser goes to: the
// element's address resolved by the URL parser (which drops tabs and line breaks anywhere in it
// and spaces and control characters around it), not the text as written; an SVG link's address
// as an animation has set it; and the address as it stands once the page's own click and submit
// listeners have run (a listener may point the link or the form elsewhere during the click).
//
// The guard also keeps the user's forms in the view: a form sent to a new window (its target or
// its button's, or the document's <base target>) is sent to its own frame instead, as a form
// without a target is. The engine would ask for the new window with the form's address alone,
// without the method and the data.
//
// The guard lives in a world of its own that the page's scripts cannot reach: they cannot remove
// its listeners or replace what it calls, and it listens before anything of the page. Rewriting
// the document (document.open()) drops every listener of the window, this world's too; the guard
// listens again as soon as the document has been emptied, before the user can reach the new one.
// The engine gives the guard to the documents it loads, but not reliably to a blank frame
// (about:blank, also an <object>'s or an <embed>'s) that the page fills by script; the guard of
// the document that holds such a frame guards it too, when its tree changes and when the frame
// loads. An <embed> gives no handle to its frame's window: that is found among the window's
// frames.
//
// Out of its reach, for instance: a link inside a closed shadow tree; a frame filled by script
// inside a shadow tree; a <use> copy of an element of another document; a script's own click on
// a link that it points to a script during that click; and what a script does by itself, with or
// without a click (a form's submit(), setting location, a frame whose address is a script): that
// runs the page's script, which the page can do anyway. A form that a script sends to a new
// window with submit() stays a request for a new window, which carries no form data.
const char kScriptLinkGuard[] = R"JS(
(function () {
  'use strict';
  var HTML = 'http://www.w3.org/1999/xhtml';
  var SVG = 'http://www.w3.org/2000/svg';
  var XLINK = 'http://www.w3.org/1999/xlink';

  function runsScript(address, base) {
    try {
      return new URL(address, base).protocol === 'javascript:';
    } catch (e) {
      // No address the browser would go to; judged on the text the parser would keep.
      return /^javascript:/i.test(String(address).replace(/[\u0000-\u0020]/g, ''));
    }
  }

  function isLink(node) {
    return !!node && node.nodeType === 1
        && ((node.namespaceURI === HTML && (node.localName === 'a' || node.localName === 'area'))
            || (node.namespaceURI === SVG && node.localName === 'a'));
  }

  // The address that activating the link goes to, as written; null for a link without one. An
  // SVG link goes to its current address, which an animation may have changed.
  function linkAddress(node) {
    if (node.namespaceURI === SVG && node.href && typeof node.href.animVal === 'string')
      return node.href.animVal;
    if (node.hasAttribute('href'))
      return node.getAttribute('href');
    if (node.namespaceURI === SVG && node.hasAttributeNS(XLINK, 'href'))
      return node.getAttributeNS(XLINK, 'href');
    return null;
  }

  function leadsToScript(link) {
    var address = linkAddress(link);
    return address !== null && runsScript(address, link.baseURI);
  }

  function refuse(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  // The page's listeners run after the guard's, and the browser follows the address that the
  // link has once they are done. A change that one of them makes is judged as soon as it
  // returns (the observer's turn comes before the browser's), and then cancels the click.
  function watchDuringClick(event, links) {
    var observer = new MutationObserver(function () {
      for (var i = 0; i < links.length; ++i) {
        if (leadsToScript(links[i])) {
          event.preventDefault();
          observer.disconnect();
          return;
        }
      }
    });
    for (var i = 0; i < links.length; ++i)
      observer.observe(links[i], {attributes: true});
    setTimeout(function () { observer.disconnect(); }, 0);
  }

  // Whether an SVG <use> shows a copy of a link to a script: the copy is out of the click's
  // path, so any such link in the element it copies (of this document) counts.
  function copiesScriptLink(use, depth) {
    var address = use.href && typeof use.href.animVal === 'string' ? use.href.animVal : '';
    var hash = address.indexOf('#');
    if (hash < 0 || depth > 8)
      return false;
    var doc = use.ownerDocument;
    var source;
    try {
      // "#id" always means this document; a full address only when it names this document.
      if (address.trim().charAt(0) !== '#'
          && new URL(address, use.baseURI).href.split('#')[0] !== doc.URL.split('#')[0])
        return false;
      source = doc.getElementById(decodeURIComponent(address.slice(hash + 1)));
    } catch (e) {
      return false;
    }
    if (!source)
      return false;
    var nodes = [source].concat(Array.prototype.slice.call(source.getElementsByTagName('*')));
    for (var i = 0; i < nodes.length; ++i) {
      var copy = nodes[i].namespaceURI === SVG && nodes[i].localName === 'use';
      if ((isLink(nodes[i]) && leadsToScript(nodes[i])) || (copy && copiesScriptLink(nodes[i], depth + 1)))
        return true;
    }
    return false;
  }

  // A click (also a middle click, and Enter on a link, which the engine turns into a click)
  // anywhere inside a link to a script.
  function guardActivation(event) {
    var path = event.composedPath();
    var links = [];
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      var copy = !!node && node.nodeType === 1 && node.namespaceURI === SVG && node.localName === 'use';
      if (copy && copiesScriptLink(node, 0)) {
        refuse(event);
        return;
      }
      if (!isLink(path[i]))
        continue;
      if (leadsToScript(path[i])) {
        refuse(event);
        return;
      }
      links.push(path[i]);
    }
    if (links.length)
      watchDuringClick(event, links);
  }

  function isElement(node, name) {
    return !!node && node.nodeType === 1 && node.namespaceURI === HTML && node.localName === name;
  }

  // Where a form is sent: the button's own action and target when it names them, else the
  // form's; a submission without a target goes where the document's <base> says.
  function submissionAction(form, submitter) {
    return (submitter && submitter.hasAttribute('formaction') ? submitter.getAttribute('formaction')
                                                              : form.getAttribute('action')) || '';
  }

  function targetHolder(form, submitter) {
    return submitter && submitter.hasAttribute('formtarget') ? {node: submitter, name: 'formtarget'}
                                                             : {node: form, name: 'target'};
  }

  function submissionTarget(form, holder) {
    var target = holder.node.getAttribute(holder.name);
    if (target)
      return target;
    var base = form.ownerDocument.querySelector('base[target]');
    return base ? base.getAttribute('target') : '';
  }

  // Whether a frame reachable from the window (its top and the frames below) has the name.
  function framed(win, name) {
    try {
      if (win.name === name)
        return true;
    } catch (e) {
      // A frame of another origin keeps its name to itself.
    }
    for (var i = 0; i < win.frames.length; ++i) {
      if (framed(win.frames[i], name))
        return true;
    }
    return false;
  }

  // Whether sending to the target asks for a new window: "_blank", or the name of no frame.
  function opensWindow(target, win) {
    if (/^(|_self|_parent|_top)$/i.test(target))
      return false;
    return /^_blank$/i.test(target) || !framed(win.top, target);
  }

  // A form sent to a new window goes to its own frame instead, as a form without a target does:
  // the view opens no windows, and a new window's request would carry no form data. The target
  // is changed only while the browser takes the submission in (the form keeps its own after).
  function keepInPlace(form, submitter, changed) {
    if (navigator.userActivation && !navigator.userActivation.isActive)
      return; // not the user's: asking for a window opens nothing anyway
    var holder = targetHolder(form, submitter);
    if (!opensWindow(submissionTarget(form, holder), form.ownerDocument.defaultView))
      return;
    if (!changed.some(function (c) { return c.node === holder.node && c.name === holder.name; }))
      changed.push({node: holder.node, name: holder.name, value: holder.node.getAttribute(holder.name)});
    holder.node.setAttribute(holder.name, '_self');
  }

  function putBack(changed) {
    changed.forEach(function (c) {
      if (c.node.getAttribute(c.name) !== '_self')
        return; // changed again since: not the guard's to undo
      if (c.value === null)
        c.node.removeAttribute(c.name);
      else
        c.node.setAttribute(c.name, c.value);
    });
  }

  // A form about to be sent, by a button or by Enter in a field: never to a script, never to a
  // new window. The page's submit listeners run after the guard's, and the browser reads the
  // action and the target once they are done: a change that one of them makes is judged again
  // as soon as it returns, as for a link.
  function guardSubmission(event) {
    var form = event.target;
    if (!isElement(form, 'form'))
      return;
    var submitter = event.submitter || null;
    if (runsScript(submissionAction(form, submitter), form.baseURI)) {
      refuse(event);
      return;
    }
    var changed = [];
    keepInPlace(form, submitter, changed);
    var observer = new MutationObserver(function () {
      if (runsScript(submissionAction(form, submitter), form.baseURI)) {
        event.preventDefault();
        observer.disconnect();
        return;
      }
      keepInPlace(form, submitter, changed);
    });
    observer.observe(form, {attributes: true});
    if (submitter)
      observer.observe(submitter, {attributes: true});
    setTimeout(function () {
      observer.disconnect();
      putBack(changed);
    }, 0);
  }

  // The window of a frame element; an <embed> has no contentWindow, its window is the frame of
  // its document whose element it is.
  function frameWindow(frame) {
    if (frame.contentWindow)
      return frame.contentWindow;
    var win = frame.ownerDocument.defaultView;
    for (var i = 0; win && i < win.frames.length; ++i) {
      try {
        if (win.frames[i].frameElement === frame)
          return win.frames[i];
      } catch (e) {
        // A frame of another origin: not the one looked for, or out of reach anyway.
      }
    }
    return null;
  }

  // A frame has loaded: what it shows may be a document that the engine gave no guard.
  function guardLoadedFrame(event) {
    var frame = event.target;
    if (frame && frame.nodeType === 1 && /^(iframe|frame|object|embed)$/.test(frame.localName))
      guard(frameWindow(frame));
  }

  var observed = new WeakSet();

  // Listens on the window (again: a listener already there is not added twice) and guards the
  // frames of its document; a frame of another origin is out of reach here and has a guard of its
  // own. Any change of the document's tree is looked at again: a new frame, or a document
  // emptied by document.open().
  function guard(win) {
    var doc;
    try {
      doc = win.document;
      win.addEventListener('click', guardActivation, true);
      win.addEventListener('auxclick', guardActivation, true);
      win.addEventListener('submit', guardSubmission, true);
      doc.addEventListener('load', guardLoadedFrame, true);
    } catch (e) {
      return;
    }
    if (!observed.has(doc)) {
      observed.add(doc);
      new MutationObserver(function () { guard(win); }).observe(doc, {childList: true, subtree: true});
    }
    var frames = doc.querySelectorAll('iframe, frame, object, embed');
    for (var i = 0; i < frames.length; ++i)
      guard(frameWindow(frames[i]));
  }
  guard(window);
})();
)JS";

// A new window that a page asks for on an address that is not http or https runs nothing: the
// view would open nothing for it, but the engine makes the window's page first, and a script
// address (or the page's script written into a blank window) would run there, with the page
// that asked at hand. window.open() (and document.open() with a window's arguments, which is the
// same call) answers null for such an address, an empty one included, before any window is
// made; an http or https address is asked for as before. The page's own world owns these
// functions, so this runs there, before any script of the page: it keeps what it calls from the
// start, and the page can neither put the engine's functions back nor reach them through it.
// Out of its reach: the functions of a blank frame that the page has just made (where the engine
// does not reliably run it), which a script can call on its own window.
const char kWindowOpenGuard[] = R"JS(
(function () {
  'use strict';
  var apply = Reflect.apply;
  var defineProperty = Object.defineProperty;
  var text = String;
  var Address = URL;
  var protocol = Object.getOwnPropertyDescriptor(URL.prototype, 'protocol').get;
  var baseURI = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get;
  var openWindow = window.open;
  var openDocument = Document.prototype.open;

  // Whether the address (the text that the engine then gets: it is read from the page's value
  // once) is an http or https one, resolved as the engine resolves it.
  function opensWebAddress(url, doc) {
    if (url === '')
      return false;
    try {
      var scheme = apply(protocol, new Address(url, apply(baseURI, doc, [])), []);
      return scheme === 'http:' || scheme === 'https:';
    } catch (e) {
      return false;
    }
  }

  function withAddress(url, args) {
    return args.length > 2 ? [url, args[1], args[2]] : args.length > 1 ? [url, args[1]] : [url];
  }

  var win = window;
  var doc = document;
  defineProperty(win, 'open', {
    configurable: false, enumerable: true, writable: false,
    value: function open(url) {
      var address = url === undefined ? '' : text(url);
      if (!opensWebAddress(address, doc))
        return null;
      return apply(openWindow, this === undefined || this === null ? win : this, withAddress(address, arguments));
    }
  });
  defineProperty(Document.prototype, 'open', {
    configurable: false, enumerable: true, writable: false,
    value: function open(url) {
      if (arguments.length < 3)
        return apply(openDocument, this, arguments);
      var address = text(url);
      if (!opensWebAddress(address, this))
        return null;
      return apply(openDocument, this, withAddress(address, arguments));
    }
  });
})();
)JS";

WebViewNavigationType navigationType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return WebViewNavigationType::LinkClicked;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return WebViewNavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return WebViewNavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return WebViewNavigationType::Reload;
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeRedirect:
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return WebViewNavigationType::Other;
}

// Notes the main-frame requests sent as POST, so that a later reload or history move to such a
// page can be told apart as a form resubmission. Runs on the main thread.
class PostRecorder : public QWebEngineUrlRequestInterceptor
{
public:
    explicit PostRecorder(std::function<void(const QUrl &)> onPost, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_onPost(std::move(onPost))
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && info.requestMethod().compare("POST", Qt::CaseInsensitive) == 0)
            m_onPost(info.requestUrl());
    }

private:
    std::function<void(const QUrl &)> m_onPost;
};

} // namespace

// The engine page: every navigation request goes to the web view's delegate.
class WebViewPage : public QWebEnginePage
{
public:
    WebViewPage(WebView *owner, QObject *parent) : QWebEnginePage(parent), m_owner(owner) {}

    void detach() { m_owner = nullptr; }

protected:
    // Pages open no windows or tabs: the engine then offers the request as newWindowRequested,
    // which the view answers in its own page (or not at all).
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    // A page's console output is outside text: escaped (by log()) and cut, so that it cannot
    // break or forge a log line.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override
    {
        const char *levels[] = {"info", "warning", "error"};
        const int index = std::clamp(int(level), 0, 2);
        log(QStringLiteral("Web page console %@ (%@:%@): %@"), QString::fromLatin1(levels[index]),
            sourceID.left(200), lineNumber, message.left(kMaxConsoleMessage));
    }

    // A page's dialogs open no window: the page has its answer at once, as when the user closes
    // the dialog, so that no page can hold the user with dialog after dialog. An alert is
    // dismissed, confirm() answers false and prompt() gives no text. The engine asks the
    // question before a page is left as a confirm in its own words: that one lets the page go,
    // so that the user's navigation goes on.
    void javaScriptAlert(const QUrl &, const QString &message) override
    {
        log(QStringLiteral("Web page alert dismissed without a window: %@"), message.left(kMaxConsoleMessage));
    }

    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        if (message == leaveQuestion()) {
            log(QStringLiteral("Web page asked before it is left: left without a window"));
            return true;
        }
        log(QStringLiteral("Web page confirm answered no without a window: %@"), message.left(kMaxConsoleMessage));
        return false;
    }

    bool javaScriptPrompt(const QUrl &, const QString &message, const QString &, QString *) override
    {
        log(QStringLiteral("Web page prompt cancelled without a window: %@"), message.left(kMaxConsoleMessage));
        return false;
    }

    // No page needs an upload: a file input gets no file, and no file dialog opens.
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        log(QStringLiteral("Web page asked for files: none given"));
        return {};
    }

    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!m_owner)
            return false;
        if (type == NavigationTypeTyped && isMainFrame && !m_owner->m_approvedNewWindow.isEmpty()) {
            // The load that answers a new-window request: the delegate has been asked already.
            const QUrl approved = std::exchange(m_owner->m_approvedNewWindow, QUrl());
            if (approved == url)
                return true;
        }
        WebViewNavigationType mapped = navigationType(type);
        if (mapped == WebViewNavigationType::LinkClicked && !m_owner->takeUserAction())
            mapped = WebViewNavigationType::Other;
        else if (mapped == WebViewNavigationType::FormSubmitted)
            m_owner->takeUserAction();
        if ((mapped == WebViewNavigationType::Reload || mapped == WebViewNavigationType::BackForward)
            && m_owner->m_posted.contains(url))
            mapped = WebViewNavigationType::FormResubmitted;
        return m_owner->askDelegate(url, mapped, isMainFrame);
    }

private:
    // The engine's own words for its question before a page is left (translated as it does).
    static QString leaveQuestion()
    {
        return QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    }

    WebView *m_owner;
};

WebView::WebView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_engine = new QWebEngineView(this);
    // The engine's input goes to a child widget that it makes (and may remake); watch them all.
    m_engine->installEventFilter(this);
    for (QWidget *child : m_engine->findChildren<QWidget *>())
        child->installEventFilter(this);
    m_page = new WebViewPage(this, m_engine);
    // Remote pages: no new windows, no reach into local files, no insecure content.
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // Both guards run in every frame as soon as its document is made, before the page's scripts.
    const auto insertGuard = [this](const QString &name, const char *source, quint32 world) {
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(QString::fromLatin1(source));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(world);
        script.setRunsOnSubFrames(true);
        m_page->scripts().insert(script);
    };
    insertGuard(QStringLiteral("korvaneScriptLinkGuard"), kScriptLinkGuard, QWebEngineScript::ApplicationWorld);
    insertGuard(QStringLiteral("korvaneWindowOpenGuard"), kWindowOpenGuard, QWebEngineScript::MainWorld);
    m_page->setUrlRequestInterceptor(new PostRecorder([this](const QUrl &url) { rememberPost(url); }, m_page));
    m_engine->setPage(m_page);
    layout->addWidget(m_engine);

    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebView::onLoadingChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebView::navigationStateChanged);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &WebView::onNewWindowRequested);
}

WebView::~WebView()
{
    m_delegate = nullptr;
    m_page->detach();
    disconnect(m_page, nullptr, this, nullptr);
    // The page goes before the engine view that shows it (the view lets go of a deleted page).
    delete m_page;
    m_page = nullptr;
}

void WebView::loadRequest(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return;
    m_page->load(url);
}

void WebView::loadHTMLString(const QString &html, const QUrl &baseUrl)
{
    m_page->setHtml(html, baseUrl);
}

void WebView::stopLoading()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

void WebView::reload()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

bool WebView::canGoBack() const
{
    return m_page->history()->canGoBack();
}

bool WebView::canGoForward() const
{
    return m_page->history()->canGoForward();
}

void WebView::goBack()
{
    if (canGoBack())
        m_page->triggerAction(QWebEnginePage::Back);
}

void WebView::goForward()
{
    if (canGoForward())
        m_page->triggerAction(QWebEnginePage::Forward);
}

QUrl WebView::url() const
{
    return m_page->url();
}

bool WebView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_engine) {
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        m_lastUserInput.start();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool WebView::takeUserAction()
{
    const bool recent = m_lastUserInput.isValid() && m_lastUserInput.elapsed() <= kUserActionWindowMs;
    m_lastUserInput.invalidate();
    return recent;
}

bool WebView::askDelegate(const QUrl &url, WebViewNavigationType type, bool isMainFrame)
{
    if (!m_delegate)
        return true;
    const bool allowed = m_delegate->shouldStartLoadWithRequest(*this, url, type);
    if (!allowed && isMainFrame)
        remember(m_refused, url);
    return allowed;
}

void WebView::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    // Left unanswered, the request opens nothing and the page's new window closes at once.
    const QUrl url = request.requestedUrl();
    if (!request.isUserInitiated() || !takeUserAction()) {
        log(QStringLiteral("Web page asked for a new window without the user: nothing opened"));
        return;
    }
    if (!SystemBrowser::isWebAddress(url)) {
        log(QStringLiteral("Web page asked for a new window on an address that is not http or https: nothing "
                           "opened (scheme \"%@\")"),
            url.scheme());
        return;
    }
    // Not a main-frame question: a refusal here leaves no load of the page's to keep quiet.
    if (!askDelegate(url, WebViewNavigationType::LinkClicked, false))
        return;
    m_approvedNewWindow = url;
    m_page->load(url);
}

void WebView::rememberPost(const QUrl &url)
{
    if (!m_posted.contains(url))
        remember(m_posted, url);
}

void WebView::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    const QUrl url = info.url();
    if (!url.isEmpty() && !loadsInPage(url)) {
        m_refused.removeOne(url);
        return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        if (m_refused.removeOne(url)) {
            remember(m_silenced, url);
            return;
        }
        m_loading = true;
        emit navigationStateChanged();
        if (m_delegate)
            m_delegate->webViewDidStartLoad(*this);
        return;
    }
    if (m_silenced.removeOne(url))
        return;
    m_loading = false;
    emit navigationStateChanged();
    if (!m_delegate)
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_delegate->webViewDidFinishLoad(*this);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_delegate->didFailLoadWithError(*this, QStringLiteral("cancelled"));
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_delegate->didFailLoadWithError(*this, info.errorString().isEmpty() ? QStringLiteral("failed")
                                                                            : info.errorString());
        break;
    case QWebEngineLoadingInfo::LoadStartedStatus:
        break;
    }
}

} // namespace platform
