#include "app/AppDelegate.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/ServiceKeys.h"
#include "platform/graphics/GuiScreen.h"
#include "platform/services/Application.h"
#include "platform/services/LaunchArguments.h"
#include "platform/services/ProgramOptions.h"
#include "platform/services/SessionBus.h"
#include "platform/services/SingleInstance.h"
#include "platform/services/URLSchemeRegistration.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // The web page screens run Chromium, whose sandbox refuses to start as root (containers,
    // CI machines). Only then is it switched off; an explicit setting is left as it is.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // --help and --version answer, and an option that is neither Korvane's nor Qt's is refused,
    // before anything else runs: no display is needed, nothing is written to the user's folders
    // and no running Korvane is handed anything.
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("korvane");
    auto refuse = [&program](const QString &message) {
        print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(program, message));
        return 2;
    };
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw.append(QString::fromLocal8Bit(argv[i]));
        const platform::ProgramOptions::Outcome early =
            platform::ProgramOptions::check(raw, platform::ProgramOptions::QtOptions::Present);
        if (early.action == platform::ProgramOptions::Action::Help) {
            print(stdout, platform::ProgramOptions::usage(program));
            return 0;
        }
        if (early.action == platform::ProgramOptions::Action::Version) {
            print(stdout, QStringLiteral("Korvane %1\n").arg(QStringLiteral(KORVANE_VERSION)));
            return 0;
        }
        if (early.action == platform::ProgramOptions::Action::Refuse)
            return refuse(early.message);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));

    // QApplication has taken out the options of Qt that it uses; what is left must be Korvane's.
    const QStringList arguments = QApplication::arguments();
    const platform::ProgramOptions::Outcome outcome = platform::ProgramOptions::check(arguments);
    if (outcome.action == platform::ProgramOptions::Action::Refuse)
        return refuse(outcome.message);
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
