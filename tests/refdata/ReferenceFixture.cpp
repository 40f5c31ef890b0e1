/*
 * Builds the small reference database for the lookup tests, and counts this process's open
 * descriptors. The constructor writes a fresh SQLite file into its own temporary folder by running
 * the fixture script. It marks the fixture valid only when every statement succeeded, and closes
 * the file again so tests reach it only through the code under test. The script's rows hold the
 * edge cases the lookups are tested on: NULL columns, two airlines sharing a code, a one-letter
 * callsign and a prefix containing a hyphen.
 */
#include "tests/refdata/ReferenceFixture.h"

#include <QDir>

#include <sqlite3.h>

namespace korvane::test {

namespace {

// Same column order as the shipped kvlookup.db: the lookups read "select *" by position.
const char *const kFixtureSql = R"sql(
CREATE TABLE Aircraft (TypeDesignator TEXT, Manufacturer TEXT, Model TEXT, Description TEXT,
                       WTC TEXT, EngineType TEXT, EngineCount TEXT);
CREATE TABLE airports (id INTEGER PRIMARY KEY, name TEXT, city TEXT, IATA TEXT, ICAO TEXT,
                       latitude REAL, longitude REAL, altitude INTEGER, timezone REAL, tz TEXT,
                       country TEXT);
CREATE TABLE airlines (id INTEGER PRIMARY KEY, name TEXT, alias TEXT, IATA TEXT, ICAO TEXT,
                       callsign TEXT, country TEXT, active TEXT);
CREATE TABLE Prefix (Country TEXT, Prefix TEXT);

INSERT INTO Aircraft VALUES ('B738', 'BOEING', '737-800', 'L2J', 'M', 'Jet', '2');
INSERT INTO Aircraft VALUES ('DHC6', 'DE HAVILLAND CANADA', 'DHC-6 Twin Otter', 'L2T', 'L',
                             'Turboprop', '2');
INSERT INTO Aircraft VALUES ('XNUL', NULL, 'Mystery', NULL, NULL, NULL, NULL);
INSERT INTO Aircraft VALUES ('A388', 'AIRBUS', 'A380-800', 'L4J', 'J', 'Jet', '4');

INSERT INTO airports VALUES (507, 'London Heathrow Airport', 'London', 'LHR', 'EGLL', 51.4706,
                             -0.461941, 83, 0, 'Europe/London', 'United Kingdom');
INSERT INTO airports VALUES (3797, 'John F Kennedy International Airport', 'New York', 'JFK',
                             'KJFK', 40.63980103, -73.77890015, 13, -5, 'America/New_York',
                             'United States');
INSERT INTO airports VALUES (340, 'Frankfurt am Main Airport', 'Frankfurt', 'FRA', 'EDDF',
                             50.033333, 8.570556, 364, 1, 'Europe/Berlin', 'Germany');
INSERT INTO airports VALUES (9000, 'Nowhere Field', NULL, NULL, 'ZZZZ', 1.5, 2.5, 0, 0, NULL,
                             'Atlantis');

INSERT INTO airlines VALUES (1355, 'British Airways', NULL, 'BA', 'BAW', 'SPEEDBIRD',
                             'United Kingdom', 'Y');
INSERT INTO airlines VALUES (2000, 'First Holder', NULL, 'XY', 'XYA', 'FIRSTCALL', 'Norway', 'N');
INSERT INTO airlines VALUES (2001, 'Second Holder', NULL, 'XY', 'XYB', 'SECONDCALL', 'Sweden', 'Y');
INSERT INTO airlines VALUES (3000, 'Short Call Air', NULL, 'QQ', 'QQA', 'A', 'Chile', 'Y');
INSERT INTO airlines VALUES (3001, 'Long Call Air', NULL, 'QQ', 'QQB', 'LONGCALL', 'Peru', 'Y');
INSERT INTO airlines VALUES (4000, 'Nulls Air', NULL, 'NU', NULL, NULL, NULL, 'Y');

INSERT INTO Prefix VALUES ('United Kingdom', 'G');
INSERT INTO Prefix VALUES ('United States', 'N');
INSERT INTO Prefix VALUES ('Hong Kong', 'B-H');
)sql";

} // namespace

ReferenceFixture::ReferenceFixture()
{
    // Without a temporary folder there is no path, and the fixture stays invalid with an empty
    // path.
    if (!m_dir.isValid())
        return;
    m_path = m_dir.filePath(QStringLiteral("kvlookup.db"));
    sqlite3 *db = nullptr;
    const QByteArray path = m_path.toUtf8();
    // The create flag lets the file be made here; the temporary folder starts empty.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        == SQLITE_OK) {
        char *error = nullptr;
        // sqlite3_exec runs the script statement after statement and stops at the first failure,
        // so m_valid means every table and row is in place.
        m_valid = sqlite3_exec(db, kFixtureSql, nullptr, nullptr, &error) == SQLITE_OK;
        // sqlite3_free ignores a null pointer, which is what remains when the script succeeded.
        sqlite3_free(error);
    }
    // Closed even when opening failed, because SQLite may return a connection handle on failure;
    // closing a null handle does nothing.
    sqlite3_close(db);
}

int openFileCount()
{
    // Each entry of /proc/self/fd is one open descriptor. QDir::System is included because those
    // entries are links, often to sockets, pipes and other special targets, which Files alone
    // would skip.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace korvane::test
