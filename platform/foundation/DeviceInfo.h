#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// Facts about the device that the application asks the platform for. Each has a desktop
// default and can be set from the command line, from the environment or by a setter, so that
// a person or a test can exercise every branch that depends on it.
//
//   fact               option                 environment                 default
//   hardware model     --device-model NAME    KORVANE_DEVICE_MODEL        "Desktop1,1"
//   screen scale       --screen-scale N       KORVANE_SCREEN_SCALE        primary screen's ratio, else 2
//   multitasking       --no-multitasking      KORVANE_MULTITASKING=0/1    supported
//                      --multitasking
//   system version     --system-version V     KORVANE_SYSTEM_VERSION      "6.1"
//   bundle version     --bundle-version V     KORVANE_BUNDLE_VERSION      KORVANE_VERSION
//   short version      --short-version V      KORVANE_SHORT_VERSION       KORVANE_VERSION
//   language           --language L           KORVANE_PREFERRED_LANGUAGE  system locale's first UI language
//   locale identifier  --locale-identifier I  KORVANE_LOCALE_IDENTIFIER   system locale's name
//
// Options also accept the "--option=value" form. The command line wins over the environment;
// a value given by configure() or a setter stays until it is set again or reset(). Invalid
// values (a scale that is not a positive number) are ignored with a warning in the log. All
// calls are thread-safe.
class DeviceInfo
{
public:
    // Reads the environment and then the given arguments (QCoreApplication::arguments();
    // unknown arguments are ignored).
    static void configure(const QStringList &arguments);

    // The machine identifier, like "iPhone5,2", that the slow-device list is compared with.
    static QString hardwareModel();
    static void setHardwareModel(const QString &model);

    static qreal screenScale();
    static void setScreenScale(qreal scale);
    // Where the screen's own ratio is read when no scale was set (the GUI thread answers it,
    // other threads get nullopt); platform::installGuiScreenRatio() installs Qt Gui's screen.
    static void setScreenRatioSource(std::function<std::optional<qreal>()> source);

    // Whether the device offers multitasking (NO also stands for "does not offer the question").
    static bool isMultitaskingSupported();
    static void setMultitaskingSupported(bool supported);

    // The system version as text ("6.1"); systemVersionNumber() reads it as a floating-point
    // number by the value rules ("6.1" -> 6.1, "5.0.1" -> 5.0).
    static QString systemVersion();
    static double systemVersionNumber();
    static void setSystemVersion(const QString &version);

    // The application's build version and the version shown to users (both "3.4.0" by default).
    static QString bundleVersion();
    static void setBundleVersion(const QString &version);
    static QString bundleShortVersion();
    static void setBundleShortVersion(const QString &version);

    // The application's identifier ("com.quillmere.korvane").
    static QString bundleIdentifier();

    // The first of the user's preferred languages ("en", "de-DE") and the current locale's
    // identifier ("en_GB"), from the system locale unless set. A C or POSIX locale names no
    // language: the preferred language is then the one of the application's texts
    // (localizationLanguage(), English by default).
    static QString preferredLanguage();
    static void setPreferredLanguage(const QString &language);
    static QString localeIdentifier();
    static void setLocaleIdentifier(const QString &identifier);

    // Back to the defaults, forgetting configure() and the setters (tests).
    static void reset();
};

} // namespace platform
