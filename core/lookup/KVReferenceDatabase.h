#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3_stmt;

// One query against the read-only reference database "kvlookup.db": every call opens its own
// read-only connection, prepares the statement, binds the parameters as text, steps through the
// rows and finalizes and closes again on every path. No handle outlives a call, so any thread
// may query at any time.
//
// Parameters are always bound (sqlite3_bind_text), never put into the statement text.
class KVReferenceDatabase
{
public:
    // One result row, valid only inside the row callback.
    class Row
    {
    public:
        explicit Row(sqlite3_stmt *statement) : m_statement(statement) {}

        int columnCount() const;
        bool isNull(int column) const;
        // The column as UTF-8 text; NULL and a column past the end read as the empty text.
        QString text(int column) const;
        // The column as a double; NULL and a column past the end read 0.
        double real(int column) const;

    private:
        sqlite3_stmt *m_statement;
    };

    // Called for each row in order; answer false to stop stepping.
    using RowHandler = std::function<bool(const Row &)>;

    explicit KVReferenceDatabase(QString path);

    const QString &path() const { return m_path; }

    // Runs sql with the parameters bound to ?1, ?2, ... in order. Answers false when the
    // database cannot be opened, the statement does not prepare or a step fails; rows already
    // handled stay handled. A failure is logged as a warning with the database's path and
    // SQLite's reason, never the values.
    bool query(const char *sql, const QStringList &parameters, const RowHandler &onRow) const;

private:
    QString m_path;
};
