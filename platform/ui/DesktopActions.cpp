/*
 * Keeps two process-wide replaceable functions, the save-path chooser and the URL opener, behind
 * one mutex. When they are empty it falls back to the file dialog and the system browser.
 */
#include "platform/ui/DesktopActions.h"

#include "platform/services/SystemBrowser.h"

#include <QDir>
#include <QFileDialog>

#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
DesktopActions::SavePathChooser g_chooser;
DesktopActions::UrlOpener g_opener;

} // namespace

QString DesktopActions::chooseSavePath(QWidget *parent, const QString &title, const QString &suggestedName,
                                       const QString &filter)
{
    SavePathChooser chooser;
    {
        std::lock_guard lock(g_mutex);
        // The function is copied under the lock and called after the lock is released, so a
        // replacement may itself call the setters without locking the non-recursive mutex twice.
        chooser = g_chooser;
    }
    if (chooser)
        return chooser(parent, title, suggestedName, filter);
    return QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggestedName), filter);
}

bool DesktopActions::isWebUrl(const QUrl &url)
{
    return SystemBrowser::isWebAddress(url);
}

namespace {

DesktopActions::UrlOpener currentOpener()
{
    std::lock_guard lock(g_mutex);
    return g_opener;
}

} // namespace

bool DesktopActions::openUrl(const QUrl &url)
{
    // The web-address check runs before any opener, so a replacement never sees other schemes.
    if (!isWebUrl(url))
        return false;
    const UrlOpener opener = currentOpener();
    return opener ? opener(url) : SystemBrowser::open(url);
}

void DesktopActions::openUrl(const QUrl &url, QObject *context, std::function<void(bool opened)> done)
{
    const UrlOpener opener = currentOpener();
    if (opener) {
        // With a replacement set, done is called before this returns rather than later.
        const bool opened = isWebUrl(url) && opener(url);
        if (done)
            done(opened);
        return;
    }
    SystemBrowser::open(url, context, std::move(done));
}

void DesktopActions::setSavePathChooser(SavePathChooser chooser)
{
    std::lock_guard lock(g_mutex);
    g_chooser = std::move(chooser);
}

void DesktopActions::setUrlOpener(UrlOpener opener)
{
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}

} // namespace platform
