#pragma once

#include <QList>
#include <QMap>
#include <QString>

struct sqlite3;

namespace platform {

// One location bookmark: the entity "Event" of the bookmark store.
struct BookmarkEvent {
    qint64 id = 0; // assigned by the store on insert; stable for the record's life
    double lat = 0.0;
    double lon = 0.0;
    double latspan = 0.0;
    double lonspan = 0.0;
    QString name;

    friend bool operator==(const BookmarkEvent &, const BookmarkEvent &) = default;
};

// The bookmark store: a main-thread object context over one SQLite file. Inserts, edits and
// deletions are held in memory (hasChanges()) until save() writes them in one transaction, so a
// killed process loses at most the unsaved edits and never a saved record.
//
// A store whose file cannot be opened or read keeps working in memory only: openError() says
// why and isPersistent() is false; save() then fails without touching any file. A store whose
// file can be read but not written (a read-only file or folder) is found out when it is opened:
// its records are read, isWritable() is false, openError() says why, and save() fails.
class BookmarkStore
{
public:
    enum class SortKey { None, Name, Latitude };

    explicit BookmarkStore(const QString &filePath);
    ~BookmarkStore();
    BookmarkStore(const BookmarkStore &) = delete;
    BookmarkStore &operator=(const BookmarkStore &) = delete;

    QString filePath() const { return m_filePath; }
    bool isPersistent() const { return m_db != nullptr; }
    // True when save() can write the file: persistent, and the file took a trial write.
    bool isWritable() const { return m_db != nullptr && !m_readOnly; }
    QString openError() const { return m_openError; }

    // The records as they stand now, unsaved changes included. SortKey::None keeps the order
    // of insertion; Name sorts case-insensitively.
    QList<BookmarkEvent> fetchEvents(SortKey key = SortKey::None, bool ascending = true) const;
    int count() const { return int(m_current.size()); }

    // Adds a record and answers it with its id.
    BookmarkEvent insertEvent(BookmarkEvent event);
    // Replaces the record with the same id; false when there is none.
    bool updateEvent(const BookmarkEvent &event);
    // Removes the record; false when there is none.
    bool deleteEvent(qint64 id);

    bool hasChanges() const { return m_current != m_saved; }
    // Writes every change since the last save; on failure the changes stay pending and
    // `error` says why.
    bool save(QString *error = nullptr);
    // Drops every change since the last save.
    void rollback() { m_current = m_saved; }

private:
    bool load(QString *error);

    QString m_filePath;
    QString m_openError;
    sqlite3 *m_db = nullptr;
    bool m_readOnly = false;
    QMap<qint64, BookmarkEvent> m_current;
    QMap<qint64, BookmarkEvent> m_saved;
    qint64 m_nextId = 1;
};

} // namespace platform
