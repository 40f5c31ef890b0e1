/*
 * Keeps location bookmarks in a SQLite file and works on an in-memory copy of them. The
 * constructor opens or creates the file, creates the Event table if it is missing, reads every row
 * into m_saved and copies it to m_current, then makes a rolled-back trial write to learn whether
 * the file can be written. Inserts, updates and deletions change only m_current. save() compares
 * m_current with m_saved, writes only the differences in one transaction and, on success, sets
 * m_saved to m_current. If opening fails, the connection is closed and the store is left empty and
 * memory-only.
 */
#include "platform/services/BookmarkStore.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// A null handle here means sqlite3_open_v2 could not allocate a connection, so there is no
// connection to ask for a message.
QString lastError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// sqlite3_exec allocates the message only on failure, so it is freed only on the failure path;
// freeing a null message does nothing.
bool exec(sqlite3 *db, const char *sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : "unknown error");
    sqlite3_free(message);
    return false;
}

// On failure this returns an empty Statement, which callers test as false, and writes SQLite's
// message into error.
Statement prepare(sqlite3 *db, const char *sql, QString *error)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        if (error)
            *error = lastError(db);
        return {};
    }
    return Statement(raw);
}

// Why the open file cannot be written, or an empty text when it can: a write in a transaction
// that is rolled back, so the file is left as it was. A file that another connection holds
// locked counts as writable; that lasts only as long as the other write.
QString whyNotWritable(sqlite3 *db)
{
    if (sqlite3_db_readonly(db, "main") == 1)
        return QStringLiteral("the file is read-only");
    const auto busy = [db] {
        // The mask keeps only the primary result code, so extended codes such as a busy recovery
        // still count as SQLITE_BUSY.
        const int code = sqlite3_errcode(db) & 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED;
    };
    QString error;
    // BEGIN IMMEDIATE takes the write lock up front. If another connection holds that lock, the
    // answer is an empty text, meaning writable.
    if (!exec(db, "BEGIN IMMEDIATE", &error))
        return busy() ? QString() : error;
    QString why;
    // The row is never kept: the ROLLBACK below undoes it whether the insert worked or not.
    if (!exec(db, "INSERT INTO Event (lat, lon, latspan, lonspan, name) VALUES (0, 0, 0, 0, '')", &error)
        && !busy())
        why = error;
    exec(db, "ROLLBACK", nullptr);
    return why;
}

} // namespace

BookmarkStore::BookmarkStore(const QString &filePath) : m_filePath(filePath)
{
    // Creates the file's folder first, because SQLITE_OPEN_CREATE creates the file but not missing
    // folders.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const QByteArray path = QFile::encodeName(filePath);
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        m_openError = lastError(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // Lets a statement wait up to 2000 ms for another connection's lock before it fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 2000);
    QString error;
    if (!exec(m_db,
              "CREATE TABLE IF NOT EXISTS Event ("
              " id INTEGER PRIMARY KEY, lat REAL NOT NULL, lon REAL NOT NULL,"
              " latspan REAL NOT NULL, lonspan REAL NOT NULL, name TEXT NOT NULL)",
              &error)
        || !load(&error)) {
        // load() may have filled m_saved and m_nextId in part before a row failed, so both maps
        // and the counter are reset to an empty store.
        m_openError = error;
        sqlite3_close(m_db);
        m_db = nullptr;
        m_current.clear();
        m_saved.clear();
        m_nextId = 1;
        return;
    }
    // Runs only after a successful load, so a read-only file still has its records, while
    // m_readOnly makes save() fail.
    const QString why = whyNotWritable(m_db);
    if (!why.isEmpty()) {
        m_readOnly = true;
        m_openError = QStringLiteral("The bookmark store cannot be written: %1").arg(why);
    }
}

BookmarkStore::~BookmarkStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool BookmarkStore::load(QString *error)
{
    Statement statement = prepare(m_db, "SELECT id, lat, lon, latspan, lonspan, name FROM Event ORDER BY id", error);
    if (!statement)
        return false;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        BookmarkEvent event;
        event.id = sqlite3_column_int64(statement.get(), 0);
        event.lat = sqlite3_column_double(statement.get(), 1);
        event.lon = sqlite3_column_double(statement.get(), 2);
        event.latspan = sqlite3_column_double(statement.get(), 3);
        event.lonspan = sqlite3_column_double(statement.get(), 4);
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 5));
        event.name = text ? QString::fromUtf8(text) : QString();
        // The next id is one past the largest id stored. For example, rows 3 and 7 give m_nextId
        // 8, so new records never reuse an id that is on disk.
        m_saved.insert(event.id, event);
        m_nextId = std::max(m_nextId, event.id + 1);
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = lastError(m_db);
        return false;
    }
    // The copy is made only after every row was read, so both maps start equal and hasChanges() is
    // false.
    m_current = m_saved;
    return true;
}

QList<BookmarkEvent> BookmarkStore::fetchEvents(SortKey key, bool ascending) const
{
    // QMap values come in ascending id order. Ids are handed out in increasing order, so with
    // SortKey::None this is the order of insertion.
    QList<BookmarkEvent> events = m_current.values();
    switch (key) {
    case SortKey::None:
        break;
    case SortKey::Name: {
        // The C locale makes the name order the same on every machine, whatever the user's
        // language.
        QCollator collator{QLocale::c()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(events.begin(), events.end(), [&](const BookmarkEvent &a, const BookmarkEvent &b) {
            return collator.compare(a.name, b.name) < 0;
        });
        break;
    }
    case SortKey::Latitude:
        std::stable_sort(events.begin(), events.end(),
                         [](const BookmarkEvent &a, const BookmarkEvent &b) { return a.lat < b.lat; });
        break;
    }
    // The sort is stable, and descending order reverses the whole list. Records with equal keys
    // therefore come out in descending id order: two records named "a" with ids 2 and 5 come out 5
    // then 2.
    if (!ascending)
        std::reverse(events.begin(), events.end());
    return events;
}

BookmarkEvent BookmarkStore::insertEvent(BookmarkEvent event)
{
    // Any id the caller set is overwritten, and the record exists only in m_current until save().
    event.id = m_nextId++;
    m_current.insert(event.id, event);
    return event;
}

bool BookmarkStore::updateEvent(const BookmarkEvent &event)
{
    // Only an existing id can be updated. updateEvent never creates a record, so a caller cannot
    // choose an id.
    auto it = m_current.find(event.id);
    if (it == m_current.end())
        return false;
    *it = event;
    return true;
}

bool BookmarkStore::deleteEvent(qint64 id)
{
    return m_current.remove(id) > 0;
}

bool BookmarkStore::save(QString *error)
{
    // With nothing changed, this returns true even for a store that is not open or cannot be
    // written.
    if (!hasChanges())
        return true;
    if (!m_db) {
        if (error)
            *error = QStringLiteral("The bookmark store is not open: %1").arg(m_openError);
        return false;
    }
    if (m_readOnly) {
        if (error)
            *error = m_openError;
        return false;
    }
    QString failure;
    bool ok = exec(m_db, "BEGIN IMMEDIATE", &failure);
    if (ok) {
        // Both statements are prepared inside the transaction. If either fails, ok becomes false
        // and failure already holds the message.
        Statement remove = prepare(m_db, "DELETE FROM Event WHERE id = ?1", &failure);
        Statement upsert = prepare(m_db,
                                   "INSERT OR REPLACE INTO Event (id, lat, lon, latspan, lonspan, name)"
                                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                   &failure);
        ok = remove && upsert;
        // Deletes the saved records that are no longer current. For example, with saved {1, 2} and
        // current {2 edited, 3}, this loop deletes row 1 and the next loop writes rows 2 and 3.
        for (auto it = m_saved.cbegin(); ok && it != m_saved.cend(); ++it) {
            if (m_current.contains(it.key()))
                continue;
            sqlite3_reset(remove.get());
            sqlite3_bind_int64(remove.get(), 1, it.key());
            ok = sqlite3_step(remove.get()) == SQLITE_DONE;
        }
        for (auto it = m_current.cbegin(); ok && it != m_current.cend(); ++it) {
            const auto saved = m_saved.constFind(it.key());
            // Unchanged records are skipped, so a save writes only what differs from the last
            // save.
            if (saved != m_saved.cend() && *saved == *it)
                continue;
            const QByteArray name = it->name.toUtf8();
            sqlite3_reset(upsert.get());
            sqlite3_bind_int64(upsert.get(), 1, it->id);
            sqlite3_bind_double(upsert.get(), 2, it->lat);
            sqlite3_bind_double(upsert.get(), 3, it->lon);
            sqlite3_bind_double(upsert.get(), 4, it->latspan);
            sqlite3_bind_double(upsert.get(), 5, it->lonspan);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because name is destroyed at the end
            // of this iteration, before the next bind.
            sqlite3_bind_text(upsert.get(), 6, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(upsert.get()) == SQLITE_DONE;
        }
        // A failed step leaves failure empty, so SQLite's current message for the connection is
        // used.
        if (!ok && failure.isEmpty())
            failure = lastError(m_db);
        // Both statements are finalized before COMMIT or ROLLBACK runs, so neither is still open
        // on the connection when the transaction ends.
        remove.reset();
        upsert.reset();
        ok = ok && exec(m_db, "COMMIT", &failure);
        if (!ok)
            exec(m_db, "ROLLBACK", nullptr);
    }
    if (!ok) {
        if (error)
            *error = failure;
        return false;
    }
    // Reached only after a successful COMMIT. On any failure m_saved is unchanged, so hasChanges()
    // stays true and the same changes are tried again on the next save.
    m_saved = m_current;
    return true;
}

} // namespace platform
