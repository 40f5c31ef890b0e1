#include "platform/services/SystemBrowser.h"

#include <QDesktopServices>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

QMutex &browserHandlerMutex()
{
    static QMutex mutex;
    return mutex;
}

SystemBrowser::Handler &browserHandler()
{
    static SystemBrowser::Handler handler;
    return handler;
}

} // namespace

void SystemBrowser::setHandler(Handler handler)
{
    QMutexLocker lock(&browserHandlerMutex());
    browserHandler() = std::move(handler);
}

bool SystemBrowser::open(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    Handler handler;
    {
        QMutexLocker lock(&browserHandlerMutex());
        handler = browserHandler();
    }
    return handler ? handler(url) : QDesktopServices::openUrl(url);
}

bool SystemBrowser::isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace platform
