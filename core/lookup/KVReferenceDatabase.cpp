/*
 * Runs one SQL statement per call against the database file at m_path: query opens a read-only
 * connection, prepares, binds every parameter as text and steps, handing each row to the callback
 * as a Row that reads columns straight from the live statement. The two guards tie the connection
 * and the statement to the call's scope, so every early return releases both.
 */
#include "core/lookup/KVReferenceDatabase.h"

#include "platform/foundation/Log.h"

#include <sqlite3.h>

#include <utility>

namespace {

// Closes the connection on every path, whether or not the open succeeded.
struct ConnectionGuard {
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when the open fails, and closing a null handle
    // does nothing, so the destructor closes unconditionally.
    ~ConnectionGuard() { sqlite3_close(db); }
};

struct StatementGuard {
    sqlite3_stmt *statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

} // namespace

int KVReferenceDatabase::Row::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool KVReferenceDatabase::Row::isNull(int column) const
{
    if (column < 0 || column >= columnCount())
        return true;
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString KVReferenceDatabase::Row::text(int column) const
{
    if (isNull(column))
        return QStringLiteral("");
    // The text is fetched before its byte count, so the count describes the UTF-8 form just
    // produced.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    if (data == nullptr)
        return QStringLiteral("");
    return QString::fromUtf8(data, size);
}

double KVReferenceDatabase::Row::real(int column) const
{
    if (isNull(column))
        return 0.0;
    return sqlite3_column_double(m_statement, column);
}

KVReferenceDatabase::KVReferenceDatabase(QString path) : m_path(std::move(path)) {}

bool KVReferenceDatabase::query(const char *sql, const QStringList &parameters,
                                const RowHandler &onRow) const
{
    if (sql == nullptr)
        return false;
    // A failed lookup answers empty; the log says which database and why, never the bound
    // values (they come from replies and from what the user typed).
    const auto failed = [this](const char *why) {
        platform::logWarning(QStringLiteral("Reference lookup failed (%@): %@"),
                             m_path.isEmpty() ? QStringLiteral("no database") : m_path, QString::fromUtf8(why));
        return false;
    };
    if (m_path.isEmpty())
        return failed("no database file");

    // The statement guard is declared after this one, so it is destroyed first and the statement
    // is finalized before the connection closes.
    ConnectionGuard connection;
    const QByteArray path = m_path.toUtf8();
    if (sqlite3_open_v2(path.constData(), &connection.db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
        return failed(connection.db ? sqlite3_errmsg(connection.db) : "cannot open the database");

    StatementGuard statement;
    if (sqlite3_prepare_v2(connection.db, sql, -1, &statement.statement, nullptr) != SQLITE_OK
        || statement.statement == nullptr)
        return failed(sqlite3_errmsg(connection.db));

    // A statement with ?1 and ?2 given one value fails here, before anything is bound or stepped.
    if (sqlite3_bind_parameter_count(statement.statement) != parameters.size())
        return failed("the query takes another number of values");
    for (int i = 0; i < parameters.size(); ++i) {
        const QByteArray value = parameters.at(i).toUtf8();
        // SQLite numbers parameters from 1, and SQLITE_TRANSIENT makes it copy the bytes, since
        // value is destroyed at the end of each iteration.
        if (sqlite3_bind_text(statement.statement, i + 1, value.constData(), int(value.size()),
                              SQLITE_TRANSIENT)
            != SQLITE_OK)
            return failed(sqlite3_errmsg(connection.db));
    }

    for (;;) {
        const int rc = sqlite3_step(statement.statement);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW)
            return failed(sqlite3_errmsg(connection.db));
        // A callback answering false ends the query as a success; without a callback every row is
        // stepped and discarded.
        if (onRow && !onRow(Row(statement.statement)))
            return true;
    }
}
