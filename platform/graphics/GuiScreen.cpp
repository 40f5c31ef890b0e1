/*
 * Connects DeviceInfo's screen-ratio query to Qt Gui's primary screen. The installed callback
 * answers only on the application object's thread and returns nullopt otherwise.
 */
#include "platform/graphics/GuiScreen.h"

#include "platform/foundation/DeviceInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace platform {

void installGuiScreenRatio()
{
    DeviceInfo::setScreenRatioSource([]() -> std::optional<qreal> {
        // Only safe on the GUI thread; other threads use the ratio remembered there.
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread())
            return std::nullopt;
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        const qreal ratio = screen->devicePixelRatio();
        // The negated test also rejects NaN, not only zero and negative ratios.
        if (!(ratio > 0.0))
            return std::nullopt;
        return ratio;
    });
}

} // namespace platform
