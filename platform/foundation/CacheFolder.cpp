/*
 * Implements a size-limited cache folder in which each key maps to one file, named by the prefix
 * plus the key's SHA-1 in hexadecimal. write creates the folder, resolves it to a canonical path
 * that is not a link, and saves the file atomically with QSaveFile. It then updates a running byte
 * count, m_knownBytes. When that count is unknown (-1) or over m_maxBytes, trimLocked recounts
 * from disk and deletes the oldest own files. Every scan goes through regularFiles and
 * isOwnFileName, so only names this folder makes are touched. m_mutex guards the limit, the count,
 * writes, trims and clears; read, contains and usedBytes take no lock.
 */
#include "platform/foundation/CacheFolder.h"

#include "platform/foundation/Log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Only lower-case digits count, as QByteArray::toHex writes them, so a name with upper-case hex
// digits is not the folder's own.
bool isHexDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// Regular files of the folder (no links), with their names.
QFileInfoList regularFiles(const QString &folder)
{
    QFileInfoList out;
    // NoSymLinks drops links from the listing, and the loop checks each entry again before keeping
    // it.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &info : entries) {
        if (!info.isSymLink() && info.isFile())
            out.append(info);
    }
    return out;
}

} // namespace

// A negative limit is clamped to 0. With a limit of 0, each write then tries to delete every own
// file, the new one included.
CacheFolder::CacheFolder(const QString &path, const QString &prefix, qint64 maxBytes)
    : m_path(path), m_prefix(prefix), m_maxBytes(std::max<qint64>(0, maxBytes))
{
}

qint64 CacheFolder::maxBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_maxBytes;
}

void CacheFolder::setMaxBytes(qint64 maxBytes)
{
    std::lock_guard lock(m_mutex);
    m_maxBytes = std::max<qint64>(0, maxBytes);
}

QString CacheFolder::fileNameForKey(const QString &key) const
{
    // Example: prefix "kvImageCache-" and any key give that prefix plus 40 digits, because SHA-1
    // is 20 bytes and toHex writes two digits per byte.
    return m_prefix
        + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString CacheFolder::filePathForKey(const QString &key) const
{
    // QDir("") would mean the working directory, so an empty path gives an empty result instead of
    // a path there.
    if (m_path.isEmpty())
        return {};
    return QDir(m_path).filePath(fileNameForKey(key));
}

bool CacheFolder::isOwnFileName(const QString &name) const
{
    // An empty prefix owns nothing, so clear and trim never take any bare hex-named file for their
    // own.
    if (m_prefix.isEmpty() || !name.startsWith(m_prefix))
        return false;
    const QStringView rest = QStringView(name).mid(m_prefix.size());
    // The first 40 characters after the prefix must be the digest; a shorter rest fails.
    if (rest.size() < 40 || !isHexDigits(rest.left(40)))
        return false;
    if (rest.size() == 40)
        return true;
    // A temporary file of an atomic write: the final name, a dot and six letters or digits.
    const QStringView tail = rest.mid(40);
    // Example: prefix, digest and ".a1B2c3" match (a dot, then six ASCII letters or digits).
    // ".tmp", or a non-ASCII letter, does not match.
    return tail.size() == 7 && tail.front() == QLatin1Char('.')
        && std::all_of(tail.begin() + 1, tail.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
}

bool CacheFolder::folderUsable(QString *resolved) const
{
    if (m_path.trimmed().isEmpty())
        return false;
    const QFileInfo info(m_path);
    // A link, or something that is not a folder, is refused. The canonical path also resolves
    // links in parent folders, and it is empty when the folder does not exist.
    if (info.isSymLink() || !info.isDir())
        return false;
    *resolved = info.canonicalFilePath();
    return !resolved->isEmpty();
}

QByteArray CacheFolder::read(const QString &key) const
{
    const QString file = filePathForKey(key);
    if (file.isEmpty())
        return {};
    const QFileInfo info(file);
    // A link is not followed, even when it points at a regular file.
    if (info.isSymLink() || !info.isFile())
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool CacheFolder::contains(const QString &key) const
{
    const QString file = filePathForKey(key);
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    return !info.isSymLink() && info.isFile();
}

bool CacheFolder::write(const QString &key, const QByteArray &data)
{
    if (m_path.trimmed().isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    // mkpath is skipped for a link, so the target of a dangling link is never created;
    // folderUsable then refuses the link.
    if (!QFileInfo(m_path).isSymLink())
        QDir().mkpath(m_path);
    QString resolved;
    if (!folderUsable(&resolved)) {
        logWarning(QStringLiteral("Cache folder %@ is not a folder of its own; nothing written"), m_path);
        return false;
    }
    const QString file = QDir(resolved).filePath(fileNameForKey(key));
    const QFileInfo old(file);
    // A link or a subfolder sitting at the file's name is left as it is.
    if (old.isSymLink() || (old.exists() && !old.isFile())) {
        logWarning(QStringLiteral("Cache file %@ is not a regular file; nothing written"), old.fileName());
        return false;
    }
    // The old size is taken before writing so the running total adds only the difference. Example:
    // replacing 300 bytes with 500 adds 200.
    const qint64 oldSize = old.exists() ? old.size() : 0;
    QSaveFile out(file);
    // QSaveFile renames over the old file only on commit, so a short write or a failed commit
    // leaves the old file in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        logWarning(QStringLiteral("Cache file %@ could not be written: %@"), old.fileName(), out.errorString());
        return false;
    }
    // -1 means unknown; adding to it would give a wrong count, so it stays -1 until trimLocked
    // recounts.
    if (m_knownBytes >= 0)
        m_knownBytes += data.size() - oldSize;
    // The first write after construction or after clear always recounts from disk, because the
    // count then starts at -1.
    if (m_knownBytes < 0 || m_knownBytes > m_maxBytes)
        trimLocked(resolved);
    return true;
}

void CacheFolder::trimLocked(const QString &resolved)
{
    struct Entry {
        QString path;
        qint64 size;
        QDateTime written;
    };
    std::vector<Entry> own;
    qint64 total = 0;
    for (const QFileInfo &info : regularFiles(resolved)) {
        if (!isOwnFileName(info.fileName()))
            continue;
        own.push_back({info.absoluteFilePath(), info.size(), info.lastModified()});
        total += info.size();
    }
    if (total > m_maxBytes) {
        // Oldest modification time first, so the files written longest ago are deleted first.
        std::sort(own.begin(), own.end(), [](const Entry &a, const Entry &b) { return a.written < b.written; });
        // Integer arithmetic: a limit of 1,000,000 gives a target of 900,000, and a limit of 15
        // gives 1 * 9 = 9.
        const qint64 target = m_maxBytes / 10 * 9;
        for (const Entry &e : own) {
            if (total <= target)
                break;
            // A file that cannot be removed stays in the total, so the total still matches what is
            // left on disk.
            if (QFile::remove(e.path))
                total -= e.size;
        }
    }
    // Set from this listing whether or not anything was deleted, replacing the running estimate.
    m_knownBytes = total;
}

int CacheFolder::clear()
{
    std::lock_guard lock(m_mutex);
    QString resolved;
    if (!folderUsable(&resolved)) {
        // Only an empty path or a link is logged; a folder that does not exist yet just has
        // nothing to clear.
        if (m_path.trimmed().isEmpty() || QFileInfo(m_path).isSymLink())
            logWarning(QStringLiteral("Cache folder \"%@\" not cleared: no folder of its own"), m_path);
        return 0;
    }
    int removed = 0;
    for (const QFileInfo &info : regularFiles(resolved)) {
        // QFile::remove unlinks the name itself: a link that appeared since the listing would
        // lose only its own name, never its target.
        if (isOwnFileName(info.fileName()) && QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    // Unknown again, so the next write recounts from disk.
    m_knownBytes = -1;
    return removed;
}

qint64 CacheFolder::usedBytes() const
{
    // Counts from disk on each call without taking the lock, and does not use m_knownBytes.
    QString resolved;
    if (!folderUsable(&resolved))
        return 0;
    qint64 total = 0;
    for (const QFileInfo &info : regularFiles(resolved)) {
        if (isOwnFileName(info.fileName()))
            total += info.size();
    }
    return total;
}

} // namespace platform
