/*
 * Keeps query answers in one hash tied to one file identity: find answers only while the identity
 * matches, insert drops the whole set when the identity changes, and every member locks the shared
 * mutex so callers on different threads see one identity and its hash together.
 */
#include "core/lookup/KVLookupCache.h"

#include <QDateTime>
#include <QFileInfo>

QString KVLookupCache::fileIdentity(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    // Size and modification time change when the file is replaced, so a new file gives a new
    // identity even at the same path.
    return QStringLiteral("%1|%2|%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

std::optional<KVLookupCache::Answer> KVLookupCache::find(const QString &identity,
                                                         const QString &key) const
{
    if (identity.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    if (identity != m_identity)
        return std::nullopt;
    const auto it = m_answers.constFind(key);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return *it;
}

void KVLookupCache::insert(const QString &identity, const QString &key, const Answer &answer)
{
    if (identity.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    if (identity != m_identity) {
        m_answers.clear();
        m_identity = identity;
    }
    // When full, every answer is dropped before the new one goes in, even when the key is already
    // present.
    if (m_answers.size() >= kCapacity)
        m_answers.clear();
    m_answers.insert(key, answer);
}

void KVLookupCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_answers.clear();
    m_identity.clear();
}

qsizetype KVLookupCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_answers.size();
}
