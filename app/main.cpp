#include "app/AppDelegate.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/graphics/GuiScreen.h"
#include "platform/services/Application.h"
#include "platform/services/LaunchArguments.h"
#include "platform/services/SessionBus.h"
#include "platform/services/SingleInstance.h"
#include "platform/services/URLSchemeRegistration.h"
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
    const platform::LaunchArguments launch = platform::LaunchArguments::parse(arguments);

    // One Korvane per user: a later start hands its link or push payload to the running one
    // and ends.
    platform::SingleInstance instance;
    if (instance.start({launch.url(), launch.pushPayload()}) == platform::SingleInstance::Role::HandedOver)
        return 0;
    // The window's accessibility bridge, the keychain and the screen-saver hold need the session
    // bus; where none runs yet, D-Bus starts one for the display, which takes a while. It is done
    // on a worker thread from here on, while the launch builds the window.
    platform::SessionBus::connectInBackground();
    platform::URLSchemeRegistration::install(QApplication::applicationFilePath());

    platform::ServiceAddresses::configure(arguments);
    platform::ServiceKeys::configure(arguments);
    platform::installGuiScreenRatio();
    platform::DeviceInfo::configure(arguments);
    platform::Window::configureDeviceSize(arguments);

    AppDelegate delegate;
    if (!delegate.didFinishLaunchingWithOptions(launch.launchOptions()))
        return 1;
    platform::Application &application = platform::Application::sharedInstance();
    application.listen(instance);
    // A link the program was started with is opened once it has launched.
    if (!launch.url().isEmpty())
        application.openURL(launch.url());
    return app.exec();
}
