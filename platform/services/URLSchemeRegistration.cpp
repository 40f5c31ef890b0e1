/*
 * Registers this program as the handler of its URL scheme by writing a desktop entry into the
 * user's applications folder and asking xdg-mime to make it the default. install() refuses a
 * program path with control characters, leaves an identical entry untouched, writes a changed one
 * atomically through QSaveFile, and then starts xdg-mime detached, without learning its result.
 */
#include "platform/services/URLSchemeRegistration.h"

#include "platform/foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

QString URLSchemeRegistration::defaultApplicationsDirectory()
{
    // A relative XDG_DATA_HOME is ignored like an unset one, falling back to ~/.local/share.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(dataHome).filePath(QStringLiteral("applications"));
}

QString URLSchemeRegistration::execArgument(const QString &path)
{
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; then the value as a whole
    // doubles every backslash, and '%' is written "%%" (field codes start with '%').
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Quotes are added only when a reserved character occurs; a plain path such as /usr/bin/app is
    // written unchanged.
    bool quote = false;
    for (const QChar c : path)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : path) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                      || c == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        out += c;
    }
    if (quote)
        out = QLatin1Char('"') + out + QLatin1Char('"');
    // Traced: a\b holds a reserved backslash, becomes "a\\b" inside quotes, and then "a\\\\b" once
    // the value doubles it; a path with a space and a '%' becomes "/opt/my app/k%%v".
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return out;
}

QString URLSchemeRegistration::desktopEntry(const QString &executablePath)
{
    // %u is the field code for a single URL; it sits in the template, so it escapes the %%
    // doubling applied to the path.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Korvane\n"
                          "Comment=Live air traffic\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=%2;\n")
        .arg(execArgument(executablePath), kMimeType);
}

URLSchemeRegistration::Result URLSchemeRegistration::install(const QString &executablePath,
                                                             const QString &applicationsDirectory,
                                                             const QString &xdgMime)
{
    for (const QChar c : executablePath) {
        if (c.category() == QChar::Other_Control) {
            logWarning(QStringLiteral("The kvkorvane: handler is not registered: the program's path holds "
                                      "control characters"));
            return Result::Failed;
        }
    }
    const QString folder = applicationsDirectory.isEmpty() ? defaultApplicationsDirectory() : applicationsDirectory;
    const QString path = QDir(folder).filePath(kDesktopFileName);
    const QByteArray entry = desktopEntry(executablePath).toUtf8();

    QFile current(path);
    // A byte-identical entry returns before xdg-mime, so an unchanged registration does not ask
    // for the default again.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == entry)
        return Result::Unchanged;
    current.close();

    QSaveFile file(path);
    // Any failure, including commit(), leaves the previous file in place and logs QSaveFile's
    // error string.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size()
        || !file.commit()) {
        logWarning(QStringLiteral("The kvkorvane: handler is not registered: %@"), file.errorString());
        return Result::Failed;
    }

    // A non-empty xdgMime replaces the lookup on PATH.
    const QString program = xdgMime.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-mime")) : xdgMime;
    if (program.isEmpty()) {
        log(QStringLiteral("Installed %@; xdg-mime is not installed, so kvkorvane: links are not made to open "
                           "Korvane by default"),
            path);
        return Result::Installed;
    }
    // startDetached() reports only whether xdg-mime started, not its exit status; the entry counts
    // as Installed either way.
    if (!QProcess::startDetached(program, {QStringLiteral("default"), kDesktopFileName, kMimeType}))
        logWarning(QStringLiteral("Installed %@; xdg-mime could not be started"), path);
    else
        log(QStringLiteral("Installed %@ as the handler of kvkorvane: links"), path);
    return Result::Installed;
}

} // namespace platform
