#pragma once

#include "platform/geo/Geometry.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// Remembers the answers of reference lookups so that a repeated lookup does not pay for a
// database open, a schema read and a prepare again. The reference database is shipped read-only
// and never written, so an answer stays true for as long as the file is the same; the cache
// checks the file's identity (path, size, modification time) on every use and starts afresh
// when it changes. Only answers of queries that ran are kept: a database that could not be
// opened is asked again next time.
//
// Thread-safe; bounded (it empties itself when full).
class KVLookupCache
{
public:
    using Answer = std::variant<std::optional<QString>, std::optional<QStringList>,
                                std::optional<platform::Coordinate>>;

    static constexpr qsizetype kCapacity = 8192;

    // The file identity that the cached answers belong to; an empty text when the file is
    // missing (nothing is cached then).
    static QString fileIdentity(const QString &path);

    // The answer kept for the key under this file identity, if any.
    std::optional<Answer> find(const QString &identity, const QString &key) const;
    void insert(const QString &identity, const QString &key, const Answer &answer);
    void clear();
    qsizetype size() const;

private:
    mutable QMutex m_mutex;
    QString m_identity;
    QHash<QString, Answer> m_answers;
};
