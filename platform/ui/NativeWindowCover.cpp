#include "platform/ui/NativeWindowCover.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// The window's picture, in a window of its own above it.
class CoverPicture : public QWidget
{
public:
    explicit CoverPicture(const QPixmap &picture)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                               | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
          m_picture(picture)
    {
        setObjectName(QStringLiteral("nativeWindowCover"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

NativeWindowCover::NativeWindowCover(QWidget *window) : QObject(window), m_window(window)
{
    Q_ASSERT(window && window->isWindow());
    // The widget hears of a new native window and gets the requests to draw (the repaint manager
    // posts them to the top-level widget); its window object reports the end of its native window.
    window->installEventFilter(this);
    if (QWindow *handle = window->windowHandle())
        handle->installEventFilter(this);
}

NativeWindowCover::~NativeWindowCover()
{
    delete m_cover;
}

bool NativeWindowCover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return false;
    switch (event->type()) {
    case QEvent::PlatformSurface:
        if (watched == m_window->windowHandle()
            && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                   == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            coverWindow();
        break;
    case QEvent::WinIdChange:
        // Qt makes a new window object with the new native window: watch that one from now on.
        if (watched == m_window && m_window->windowHandle()) {
            m_window->windowHandle()->installEventFilter(this);
            if (m_cover) {
                // The new native window is made above the others: keep the cover above it.
                m_replaced = true;
                m_cover->raise();
            }
        }
        break;
    case QEvent::Expose:
        // The widgets draw a window that comes on screen while this event is handled.
        if (m_cover && watched == m_window->windowHandle()) {
            m_cover->raise();
            if (m_window->windowHandle()->isExposed())
                uncoverAfterFirstFrame();
        }
        break;
    case QEvent::UpdateRequest:
        if (m_cover && watched == m_window)
            uncoverAfterFirstFrame();
        break;
    default:
        break;
    }
    return false;
}

void NativeWindowCover::coverWindow()
{
    if (m_cover || QGuiApplication::closingDown() || !m_window->isVisible() || m_window->isMinimized()
        || !m_window->windowHandle()->isExposed())
        return;
    // A Wayland compositor places windows itself: a cover could not be put over the window.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    auto *cover = new CoverPicture(m_window->grab());
    cover->setGeometry(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()));
    cover->show();
    m_cover = cover;
    m_replaced = false;
    m_drawn = false;
    QTimer::singleShot(m_longestCoverMs, cover, [this] { uncover(); });
}

void NativeWindowCover::uncoverAfterFirstFrame()
{
    // Only a frame drawn into the new native window counts.
    if (!m_replaced || m_drawn)
        return;
    m_drawn = true;
    QTimer::singleShot(kAfterFirstFrameMs, m_cover, [this] { uncover(); });
}

void NativeWindowCover::uncover()
{
    if (!m_cover)
        return;
    m_cover->hide();
    m_cover->deleteLater();
    m_cover = nullptr;
    m_replaced = false;
    m_drawn = false;
}

} // namespace platform
