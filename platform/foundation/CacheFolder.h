#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

namespace platform {

// A folder of cached files, one per key (a URL), each named by the folder's prefix followed by
// the SHA-1 of the key in hexadecimal ("kvImageCache-3f78...", 40 digits), so two keys never
// share a file. Files are written atomically (a temporary file in the folder renamed over the
// old one), and the folder is kept within a byte limit: when a write takes its files over the
// limit, the files written longest ago go first until they take at most nine tenths of it.
//
// Only the folder's own files are ever read, counted or deleted: regular files whose names the
// folder makes (and the temporary files of a write that never finished). A symbolic link, a
// subfolder or any other file put into the folder is left alone, and a folder that is itself a
// link, or an empty path, is never acted on.
//
// Disk work: call it off the main thread. Thread-safe.
class CacheFolder {
public:
    CacheFolder(const QString &path, const QString &prefix, qint64 maxBytes);

    QString path() const { return m_path; }
    QString prefix() const { return m_prefix; }
    qint64 maxBytes() const;
    void setMaxBytes(qint64 maxBytes);

    // prefix + the SHA-1 of the key's UTF-8 text, 40 lower-case hexadecimal digits.
    QString fileNameForKey(const QString &key) const;
    // The folder and that name; empty when the folder path is empty.
    QString filePathForKey(const QString &key) const;
    // True for the names this folder makes, and for the temporary files of its writes.
    bool isOwnFileName(const QString &name) const;

    // The file's bytes; empty when there is none, when it is not a regular file (a link is not
    // followed) or cannot be read.
    QByteArray read(const QString &key) const;
    bool contains(const QString &key) const;

    // Creates the folder when needed and writes the file atomically, then keeps the limit.
    // False (with a log line) when the file could not be written; the old file then stays.
    bool write(const QString &key, const QByteArray &data);

    // Deletes the folder's own regular files; answers how many. Nothing else is touched.
    int clear();

    // Bytes taken by the folder's own files (counted from the disk).
    qint64 usedBytes() const;

private:
    bool folderUsable(QString *resolved) const;
    void trimLocked(const QString &resolved);

    const QString m_path;
    const QString m_prefix;
    mutable std::mutex m_mutex;
    qint64 m_maxBytes;
    qint64 m_knownBytes = -1; // the own files' bytes as last counted plus those written since
};

} // namespace platform
