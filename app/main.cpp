#include "app/AppDelegate.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/graphics/GuiScreen.h"
#include "platform/ui/Window.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // The web page screens run Chromium, whose sandbox refuses to start as root (containers,
    // CI machines). Only then is it switched off; an explicit setting is left as it is.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));

    const QStringList arguments = QApplication::arguments();
    platform::ServiceAddresses::configure(arguments);
    platform::ServiceKeys::configure(arguments);
    platform::installGuiScreenRatio();
    platform::DeviceInfo::configure(arguments);
    platform::Window::configureDeviceSize(arguments);

    AppDelegate delegate;
    if (!delegate.didFinishLaunchingWithOptions())
        return 1;
    return app.exec();
}
