/*
 * Exercises BookmarkStore against files in throwaway temporary folders. Records are inserted,
 * edited or deleted in memory and reach the file only through save(), which a case checks by
 * opening a second store on the same path. Each record comes from the local event helper, which
 * fixes the spans so values read back can be compared. Other cases cover rollback and sorting, and
 * files that cannot be parsed or cannot be written: the store must still work in memory and leave
 * the bytes on disk unchanged.
 */
#include "platform/services/BookmarkStore.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::BookmarkEvent;
using platform::BookmarkStore;

namespace {

// Builds a record from a name and centre; the spans are always 0.5 by 0.75, so reading 0.75 back
// after a reopen shows the spans were stored too.
BookmarkEvent event(const char *name, double lat, double lon)
{
    BookmarkEvent e;
    e.name = QString::fromUtf8(name);
    e.lat = lat;
    e.lon = lon;
    e.latspan = 0.5;
    e.lonspan = 0.75;
    return e;
}

TEST(BookmarkStore, SavedRecordsSurviveAReopenAndUnsavedOnesDoNot)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("locationDB.sqlite"));
    {
        // The inner block destroys this store before the reopen below, so the second store sees
        // only what reached the file.
        BookmarkStore store(path);
        ASSERT_TRUE(store.isPersistent());
        EXPECT_TRUE(store.isWritable());
        EXPECT_TRUE(store.openError().isEmpty());
        EXPECT_FALSE(store.hasChanges());
        store.insertEvent(event("London", 51.5, -0.12));
        // A name full of quotes, a semicolon and a comment marker must come back unchanged after
        // the reopen, alongside London, which is read from the same table.
        store.insertEvent(event("O'Hare \"ORD\"; DROP TABLE Event; --", 41.97, -87.9));
        EXPECT_TRUE(store.hasChanges());
        ASSERT_TRUE(store.save());
        EXPECT_FALSE(store.hasChanges());
        // Added after the last save and never saved, so the reopened store must hold exactly two
        // records.
        store.insertEvent(event("Unsaved", 1, 2));
    }
    BookmarkStore reopened(path);
    const auto events = reopened.fetchEvents(BookmarkStore::SortKey::Name);
    // Sorted by name, London comes before O'Hare, which fixes the indexes checked below.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].name, QStringLiteral("London"));
    EXPECT_EQ(events[1].name, QStringLiteral("O'Hare \"ORD\"; DROP TABLE Event; --"));
    EXPECT_DOUBLE_EQ(events[1].lat, 41.97);
    EXPECT_DOUBLE_EQ(events[1].lonspan, 0.75);
}

TEST(BookmarkStore, EditsAndDeletesAreWrittenOnSave)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("locationDB.sqlite"));
    qint64 keptId = 0;
    {
        BookmarkStore store(path);
        BookmarkEvent a = store.insertEvent(event("Alpha", 10, 10));
        BookmarkEvent b = store.insertEvent(event("Bravo", 20, 20));
        ASSERT_TRUE(store.save());
        a.name = QStringLiteral("Alpha renamed");
        EXPECT_TRUE(store.updateEvent(a));
        EXPECT_TRUE(store.deleteEvent(b.id));
        // Deleting the same id a second time, or updating a record that is already deleted,
        // reports false rather than succeeding silently.
        EXPECT_FALSE(store.deleteEvent(b.id));
        EXPECT_FALSE(store.updateEvent(b));
        ASSERT_TRUE(store.save());
        keptId = a.id;
    }
    BookmarkStore reopened(path);
    const auto events = reopened.fetchEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].id, keptId);
    EXPECT_EQ(events[0].name, QStringLiteral("Alpha renamed"));
    // New records never reuse an id that was handed out before.
    EXPECT_GT(reopened.insertEvent(event("Charlie", 0, 0)).id, keptId);
}

TEST(BookmarkStore, RollbackDropsPendingChanges)
{
    QTemporaryDir dir;
    BookmarkStore store(QDir(dir.path()).filePath(QStringLiteral("b.sqlite")));
    store.insertEvent(event("Kept", 1, 1));
    ASSERT_TRUE(store.save());
    store.insertEvent(event("Dropped", 2, 2));
    // Discards only the insert made since the last save, so the count drops back to the single
    // saved record and no changes remain pending.
    store.rollback();
    EXPECT_FALSE(store.hasChanges());
    EXPECT_EQ(store.count(), 1);
}

TEST(BookmarkStore, AnUnreadableFileLeavesAWorkingInMemoryStoreAndTheFileUntouched)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("locationDB.sqlite"));
    {
        // Fills the target path with 4096 'x' bytes, so the store cannot read it as a database.
        QFile junk(path);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    // Opening falls back to an in-memory store: it accepts inserts, but save fails with a message
    // and the insert stays pending.
    BookmarkStore store(path);
    EXPECT_FALSE(store.isPersistent());
    EXPECT_FALSE(store.isWritable());
    EXPECT_FALSE(store.openError().isEmpty());
    store.insertEvent(event("Memory only", 3, 4));
    EXPECT_EQ(store.count(), 1);
    QString error;
    EXPECT_FALSE(store.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(store.hasChanges());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file still holds the same 4096 'x' bytes, so the fallback never wrote over it.
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
}

// A store that can be read but not written is found out when it is opened, not at the first
// save: its records are read, every save fails with the reason, and the file stays as it was.
TEST(BookmarkStore, AFileThatCannotBeWrittenIsFoundOutWhenOpened)
{
    const struct {
        const char *name;
        // When true, the temporary folder is locked instead of the file.
        bool folder; // the folder is made read-only, else the file
        const char *reason;
    } cases[] = {
        {"readOnlyFile", false, "the file is read-only"},
        // The file itself is writable, but no journal can be made beside it.
        {"readOnlyFolder", true, "cannot be written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("locationDB.sqlite"));
        {
            BookmarkStore store(path);
            store.insertEvent(event("Saved earlier", 10, 20));
            ASSERT_TRUE(store.save());
        }
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        // In the folder case the permissions change on the temporary folder itself; restore keeps
        // the old bits so they can be put back before cleanup.
        const QString locked = c.folder ? dir.path() : path;
        const QFileDevice::Permissions restore = QFile::permissions(locked);
        // The file gets owner read only; the folder gets owner read and execute, so files inside
        // can be opened but none can be created.
        QFile::setPermissions(locked, c.folder ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                               : QFileDevice::ReadOwner);
        {
            korvane::test::FilePermissionsEnforced permissions;
            BookmarkStore store(path);
            EXPECT_TRUE(store.isPersistent());
            EXPECT_FALSE(store.isWritable());
            EXPECT_TRUE(store.openError().contains(QString::fromUtf8(c.reason))) << store.openError().toStdString();
            ASSERT_EQ(store.count(), 1);
            EXPECT_EQ(store.fetchEvents()[0].name, QStringLiteral("Saved earlier"));

            store.insertEvent(event("New", 1, 2));
            QString error;
            EXPECT_FALSE(store.save(&error));
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(store.hasChanges()); // still there for a later save
        }
        // Permissions are restored before the checks so the file can be read again and the
        // temporary folder can be removed.
        QFile::setPermissions(locked, restore);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), bytes);
        // The failed save must leave no journal file beside the store.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

TEST(BookmarkStore, SortsByNameIgnoringCaseAndByLatitude)
{
    QTemporaryDir dir;
    BookmarkStore store(QDir(dir.path()).filePath(QStringLiteral("b.sqlite")));
    // Inserted out of order on both name and latitude, so each sort has to reorder them.
    store.insertEvent(event("bravo", 30, 0));
    store.insertEvent(event("Alpha", 10, 0));
    store.insertEvent(event("charlie", 20, 0));
    QStringList names;
    for (const auto &e : store.fetchEvents(BookmarkStore::SortKey::Name))
        names << e.name;
    EXPECT_EQ(names, (QStringList{"Alpha", "bravo", "charlie"}));
    names.clear();
    // With false the order is by descending latitude: 30, 20, 10 gives bravo, charlie, Alpha.
    for (const auto &e : store.fetchEvents(BookmarkStore::SortKey::Latitude, false))
        names << e.name;
    EXPECT_EQ(names, (QStringList{"bravo", "charlie", "Alpha"}));
}

} // namespace
