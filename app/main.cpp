#include "app/AppDelegate.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/ui/Window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));

    const QStringList arguments = QApplication::arguments();
    platform::ServiceAddresses::configure(arguments);
    platform::ServiceKeys::configure(arguments);
    platform::DeviceInfo::configure(arguments);
    platform::Window::configureDeviceSize(arguments);

    AppDelegate delegate;
    if (!delegate.didFinishLaunchingWithOptions())
        return 1;
    return app.exec();
}
