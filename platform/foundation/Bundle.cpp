#include "platform/foundation/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <optional>

namespace platform {

namespace {

struct Root
{
    explicit Root(QString rootPath) : path(std::move(rootPath)) {}
    const QString path;
    // File name -> path of the file that wins within this root: indexed on the first lookup that
    // reaches this root, so a name found in an earlier root never walks the later ones.
    QMutex mutex;
    std::optional<QHash<QString, QString>> files;
};
using Roots = QList<std::shared_ptr<Root>>;

struct BundleState
{
    QMutex mutex;
    std::optional<Roots> roots;
};

BundleState &state()
{
    static BundleState s;
    return s;
}

int depthOf(const QString &relative)
{
    return int(relative.count(QLatin1Char('/')));
}

QHash<QString, QString> indexRoot(const QString &rootPath)
{
    QHash<QString, QString> files;
    const QString prefix = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
    // Readability is asked only of the file a lookup finds (findInRoot): asking it of every file
    // here would cost a system call per shipped file.
    QDirIterator it(rootPath, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        const QString relative = path.startsWith(prefix) ? path.mid(prefix.size()) : name;
        auto existing = files.find(name);
        if (existing == files.end()) {
            files.insert(name, path);
            continue;
        }
        const QString existingRelative =
            existing->startsWith(prefix) ? existing->mid(prefix.size()) : QFileInfo(*existing).fileName();
        const int depth = depthOf(relative);
        const int existingDepth = depthOf(existingRelative);
        if (depth < existingDepth || (depth == existingDepth && relative < existingRelative))
            *existing = path;
    }
    return files;
}

QStringList candidateRoots()
{
    QStringList roots;
    const QString fromEnvironment = qEnvironmentVariable("KORVANE_RESOURCES_DIR");
    if (!fromEnvironment.isEmpty() && QFileInfo(fromEnvironment).isDir())
        roots << QDir::cleanPath(fromEnvironment);
    if (QFileInfo(QStringLiteral(":/resources")).isDir())
        roots << QStringLiteral(":/resources");
    roots << QStringLiteral(":/");
    if (QCoreApplication::instance()) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/korvane"));
        if (QFileInfo(installed).isDir())
            roots << installed;
    }
#ifdef KORVANE_SOURCE_RESOURCES_DIR
    const QString source = QDir::cleanPath(QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR));
    if (QFileInfo(source).isDir())
        roots << source;
#endif
    roots.removeDuplicates();
    return roots;
}

// The roots, found on first use. Their indexes are built apart (findInRoot), so that a lookup
// never waits for a walk of a root that it does not need.
Roots roots(BundleState &s)
{
    QMutexLocker lock(&s.mutex);
    if (!s.roots) {
        Roots found;
        for (const QString &path : candidateRoots())
            found.append(std::make_shared<Root>(path));
        s.roots = std::move(found);
    }
    return *s.roots;
}

QString findInRoot(Root &root, const QString &fileName)
{
    QMutexLocker lock(&root.mutex);
    if (!root.files)
        root.files = indexRoot(root.path);
    const QString path = root.files->value(fileName);
    return !path.isEmpty() && QFileInfo(path).isReadable() ? path : QString();
}

QString fileNameFor(const QString &name, const QString &type)
{
    if (type.isEmpty())
        return name;
    if (type.startsWith(QLatin1Char('.')))
        return name + type;
    return name + QLatin1Char('.') + type;
}

QString lookUp(BundleState &s, const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    // A name with a folder part ("strings/en.json") is taken relative to each root; a plain name
    // is looked up in the index. A name never leaves its root.
    if (fileName.contains(QLatin1Char('/'))) {
        const QString clean = QDir::cleanPath(fileName);
        if (clean.startsWith(QLatin1String("..")) || clean.startsWith(QLatin1Char('/')))
            return QString();
        for (const auto &root : roots(s)) {
            const QString path = root->path.endsWith(QLatin1Char('/')) ? root->path + clean
                                                                       : root->path + QLatin1Char('/') + clean;
            if (QFileInfo(path).isFile())
                return path;
        }
        return QString();
    }
    for (const auto &root : roots(s)) {
        const QString found = findInRoot(*root, fileName);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

} // namespace

QString Bundle::pathForResource(const QString &name, const QString &type)
{
    return lookUp(state(), fileNameFor(name, type));
}

QByteArray Bundle::dataForResource(const QString &name, const QString &type)
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList Bundle::searchRoots()
{
    QStringList paths;
    for (const auto &root : roots(state()))
        paths << root->path;
    return paths;
}

void Bundle::reset()
{
    BundleState &s = state();
    QMutexLocker lock(&s.mutex);
    s.roots.reset();
}

} // namespace platform
