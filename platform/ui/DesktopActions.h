#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QWidget;

namespace platform {

// What the share and mail stand-ins ask of the desktop: a file to save to (the save dialog) and
// a web address opened in the user's browser. Tests replace both.
class DesktopActions
{
public:
    using SavePathChooser = std::function<QString(QWidget *parent, const QString &title, const QString &suggestedName,
                                                  const QString &filter)>;
    using UrlOpener = std::function<bool(const QUrl &url)>;

    // The path the user chose, or an empty text when they cancelled.
    static QString chooseSavePath(QWidget *parent, const QString &title, const QString &suggestedName,
                                  const QString &filter);
    // Opens an http or https address with a host in the browser; anything else is refused
    // (false) and never handed on. Answers whether it was handed on.
    static bool openUrl(const QUrl &url);
    // The same, and calls `done` with whether the browser opened it once that is known (see
    // SystemBrowser), unless `context` has been destroyed by then.
    static void openUrl(const QUrl &url, QObject *context, std::function<void(bool opened)> done);
    // An http or https address with a host.
    static bool isWebUrl(const QUrl &url);

    // Empty functions restore the desktop's own.
    static void setSavePathChooser(SavePathChooser chooser);
    static void setUrlOpener(UrlOpener opener);
};

} // namespace platform
