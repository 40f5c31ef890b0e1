#pragma once

#include <QString>

namespace platform {

// Registers the program as the desktop's handler of "kvkorvane:" addresses: a desktop entry
// ("korvane.desktop", MimeType x-scheme-handler/kvkorvane, Exec the program with the address)
// in the user's applications folder, made the scheme's default handler with
// `xdg-mime default`. The entry is written only when it is missing or differs (the program
// moved), and only then is xdg-mime run; where xdg-mime is not installed the log says so and the
// entry alone offers the program for the scheme.
class URLSchemeRegistration
{
public:
    static inline const QString kDesktopFileName = QStringLiteral("korvane.desktop");
    static inline const QString kMimeType = QStringLiteral("x-scheme-handler/kvkorvane");

    enum class Result {
        Unchanged, // the entry was there as it should be
        Installed, // the entry was written (and xdg-mime started where there is one)
        Failed,    // the entry could not be written (logged)
    };

    // `applicationsDirectory` empty: defaultApplicationsDirectory(); `xdgMime` empty: xdg-mime
    // found on PATH (none: no registration beyond the entry).
    static Result install(const QString &executablePath, const QString &applicationsDirectory = QString(),
                          const QString &xdgMime = QString());

    // The entry's text for the program at `executablePath`.
    static QString desktopEntry(const QString &executablePath);
    // $XDG_DATA_HOME/applications, or ~/.local/share/applications.
    static QString defaultApplicationsDirectory();
    // The path as one argument of a desktop entry's Exec key: quoted where needed, with the
    // escapes the desktop entry format asks for.
    static QString execArgument(const QString &path);
};

} // namespace platform
