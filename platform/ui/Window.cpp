#include "platform/ui/Window.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkActivity.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

QPointer<Window> &keyWindowStore()
{
    static QPointer<Window> window;
    return window;
}

constexpr int kBadgeSize = 28;
constexpr int kBadgeMargin = 10;

// The dark rounded plate behind the spinner, so it reads over any content.
class ActivityBadge : public QWidget
{
public:
    explicit ActivityBadge(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, QColor(40, 45, 56, 200));
    }
};

// Whether the platform composes windows with OpenGL: it makes OpenGL contexts (the one Qt makes
// at start for sharing with the web engine is valid) and shows windows on a screen. The offscreen
// platform makes contexts through a display's GLX when there is one, but composes nothing.
bool platformComposesWithOpenGL()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    return shared && shared->isValid();
}

} // namespace

Window::Window(const QSize &size, QWidget *parent) : QMainWindow(parent)
{
    // The smallest phone's screen, in either orientation.
    setMinimumSize(320, 320);
    resize(size);

    m_badge = new ActivityBadge(this);
    m_badge->resize(kBadgeSize, kBadgeSize);
    m_badge->hide();
    m_spinner = new ActivityIndicatorView(m_badge);
    m_spinner->setGeometry(4, 4, kBadgeSize - 8, kBadgeSize - 8);

    // A web page draws into a texture that Qt composes into the window with OpenGL, and Qt
    // chooses how a window is composed when it makes the window's native window. Made without
    // such a widget in it, the window would get a new native window when the first web page
    // enters it, which loses its place on screen and shows half drawn until the new one has
    // drawn. An empty texture widget that never shows makes it composed that way from the start.
    // Where the platform has no OpenGL, web pages draw without it and there is nothing to do.
    if (platformComposesWithOpenGL()) {
        auto *composition = new QOpenGLWidget(this);
        composition->setObjectName(QStringLiteral("windowComposition"));
        composition->setAttribute(Qt::WA_TransparentForMouseEvents);
        composition->hide();
    }

    auto &activity = NetworkActivity::sharedInstance();
    // The counter may switch on another thread; the window follows on its own.
    connect(&activity, &NetworkActivity::changed, this, &Window::updateActivity, Qt::AutoConnection);
    updateActivity(activity.isActive());
    updateScreen();
}

Window::~Window()
{
    if (m_root && m_root->isViewLoaded() && centralWidget() == m_root->view()) {
        // The controller keeps its view.
        takeCentralWidget()->setParent(nullptr);
    }
}

std::optional<QSize> Window::sizeForDeviceName(const QString &name)
{
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("phone"))
        return kPhoneSize;
    if (key == QLatin1String("tablet"))
        return kTabletSize;
    return std::nullopt;
}

void Window::configureDeviceSize(const QStringList &arguments)
{
    QString name = qEnvironmentVariable("KORVANE_DEVICE_SIZE");
    if (const auto option = optionValue(arguments, QStringLiteral("--device-size")))
        name = *option;
    if (name.isEmpty())
        return;
    if (const auto size = sizeForDeviceName(name))
        Screen::setMainBounds(QRectF(QPointF(0, 0), QSizeF(*size)));
    else
        logWarning(QStringLiteral("Unknown device size %@ (phone or tablet); keeping the phone size"), name);
}

void Window::setRootViewController(ViewController *controller)
{
    if (controller == m_root)
        return;
    if (m_root && m_root->isViewLoaded() && centralWidget() == m_root->view())
        takeCentralWidget()->setParent(nullptr);
    m_root = controller;
    m_rootAppeared = false;
    if (!controller)
        return;
    setCentralWidget(controller->view());
    controller->view()->show();
    m_badge->raise();
    if (isVisible())
        rootAppears();
}

void Window::rootAppears()
{
    if (m_rootAppeared || !m_root)
        return;
    m_rootAppeared = true;
    m_root->viewWillAppear(false);
    m_root->viewDidAppear(false);
}

void Window::makeKeyAndVisible()
{
    keyWindowStore() = this;
    show();
    raise();
    activateWindow();
}

Window *Window::keyWindow()
{
    return keyWindowStore().data();
}

void Window::updateScreen()
{
    const QSize s = size();
    Screen::setMainBounds(QRectF(0, 0, std::min(s.width(), s.height()), std::max(s.width(), s.height())));
    Screen::setStatusBarOrientation(s.width() > s.height() ? InterfaceOrientation::LandscapeRight
                                                           : InterfaceOrientation::Portrait);
}

void Window::updateActivity(bool active)
{
    if (active) {
        placeBadge();
        m_badge->show();
        m_badge->raise();
        m_spinner->startAnimating();
    } else {
        m_spinner->stopAnimating();
        m_badge->hide();
    }
}

void Window::placeBadge()
{
    m_badge->move(width() - kBadgeSize - kBadgeMargin, height() - kBadgeSize - kBadgeMargin);
}

void Window::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    updateScreen();
    placeBadge();
}

void Window::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    rootAppears();
}

} // namespace platform
