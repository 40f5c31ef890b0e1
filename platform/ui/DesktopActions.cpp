#include "platform/ui/DesktopActions.h"

#include <QDesktopServices>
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
        chooser = g_chooser;
    }
    if (chooser)
        return chooser(parent, title, suggestedName, filter);
    return QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggestedName), filter);
}

bool DesktopActions::isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool DesktopActions::openUrl(const QUrl &url)
{
    if (!isWebUrl(url))
        return false;
    UrlOpener opener;
    {
        std::lock_guard lock(g_mutex);
        opener = g_opener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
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
