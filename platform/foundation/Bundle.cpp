#include "platform/foundation/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace platform {

namespace {

struct Root
{
    QString path;
    // File name -> path of the file that wins within this root.
    QHash<QString, QString> files;
};

struct BundleState
{
    QMutex mutex;
    std::optional<QList<Root>> roots;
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

Root indexRoot(const QString &rootPath)
{
    Root root;
    root.path = rootPath;
    const QString prefix = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
    QDirIterator it(rootPath, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        const QString relative = path.startsWith(prefix) ? path.mid(prefix.size()) : name;
        auto existing = root.files.find(name);
        if (existing == root.files.end()) {
            root.files.insert(name, path);
            continue;
        }
        const QString existingRelative =
            existing->startsWith(prefix) ? existing->mid(prefix.size()) : QFileInfo(*existing).fileName();
        const int depth = depthOf(relative);
        const int existingDepth = depthOf(existingRelative);
        if (depth < existingDepth || (depth == existingDepth && relative < existingRelative))
            *existing = path;
    }
    return root;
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

// Builds the index on first use; the caller holds the mutex.
const QList<Root> &roots(BundleState &s)
{
    if (!s.roots) {
        QList<Root> built;
        for (const QString &path : candidateRoots())
            built.append(indexRoot(path));
        s.roots = std::move(built);
    }
    return *s.roots;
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
        for (const Root &root : roots(s)) {
            const QString path = root.path.endsWith(QLatin1Char('/')) ? root.path + clean
                                                                      : root.path + QLatin1Char('/') + clean;
            if (QFileInfo(path).isFile())
                return path;
        }
        return QString();
    }
    for (const Root &root : roots(s)) {
        const auto found = root.files.constFind(fileName);
        if (found != root.files.constEnd())
            return *found;
    }
    return QString();
}

} // namespace

QString Bundle::pathForResource(const QString &name, const QString &type)
{
    BundleState &s = state();
    QMutexLocker lock(&s.mutex);
    return lookUp(s, fileNameFor(name, type));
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
    BundleState &s = state();
    QMutexLocker lock(&s.mutex);
    QStringList paths;
    for (const Root &root : roots(s))
        paths << root.path;
    return paths;
}

void Bundle::reset()
{
    BundleState &s = state();
    QMutexLocker lock(&s.mutex);
    s.roots.reset();
}

} // namespace platform
