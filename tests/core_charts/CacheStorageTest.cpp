// The storage under the chart tile cache (and, for memory, the base map's): images in memory
// within a byte limit, and the cache folder's files (names, the byte cap, atomic writes and a
// clear that touches nothing but its own files).
#include "platform/foundation/CacheFolder.h"
#include "platform/graphics/ImageMemoryCache.h"
#include "tests/support/ExpectWarning.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::CacheFolder;
using platform::ImageMemoryCache;

// At four bytes a pixel a row 256 wide is 1024 bytes, so a height of bytes / 1024 gives an image
// of exactly the asked size for any multiple of 1024; 1 MB gives 256 by 1024.
QImage imageOfBytes(qint64 bytes)
{
    QImage image(256, int(bytes / (256 * 4)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

// The limit holds four 1 MB images: 0, 1 and 2 go in, 0 is read again, then 3, 4 and 5 push out
// the two least recently used, 1 and 2, leaving 0, 3, 4 and 5.
TEST(ImageMemory, KeepsTheMostRecentlyUsedWithinItsByteLimit)
{
    constexpr qint64 MB = 1024 * 1024;
    ImageMemoryCache memory(4 * MB);
    for (int i = 0; i < 3; ++i)
        memory.insert(QString::number(i), imageOfBytes(MB));
    EXPECT_FALSE(memory.object(QStringLiteral("0")).isNull()); // now the most recently used
    for (int i = 3; i < 6; ++i)
        memory.insert(QString::number(i), imageOfBytes(MB));
    EXPECT_LE(memory.totalBytes(), 4 * MB);
    EXPECT_EQ(memory.count(), 4);
    EXPECT_TRUE(memory.contains(QStringLiteral("0")));
    EXPECT_FALSE(memory.contains(QStringLiteral("1")));
    EXPECT_FALSE(memory.contains(QStringLiteral("2")));
    EXPECT_TRUE(memory.contains(QStringLiteral("5")));

    // An image larger than the whole limit is not kept and does not push the total past the limit.
    memory.insert(QStringLiteral("huge"), imageOfBytes(5 * MB));
    EXPECT_FALSE(memory.contains(QStringLiteral("huge")));
    EXPECT_LE(memory.totalBytes(), 4 * MB);
}

// Each test gets its own temporary root, removed with the fixture; SetUp stops the test if the
// root could not be made.
class CacheFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString path(const QString &name) const { return QDir(root.path()).filePath(name); }

    static void writeFile(const QString &file, const QByteArray &data)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Gives an empty array when the file cannot be opened, so a deleted file reads as empty.
    static QByteArray readFile(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir root;
};

// A name is the prefix followed by a 40-digit lowercase hex digest of the key; keys that differ
// only in the order of their path parts still get different files.
TEST_F(CacheFolderTest, NamesAreThePrefixAndTheSha1OfTheKey)
{
    const CacheFolder folder(path(QStringLiteral("KVCache")), QStringLiteral("kvImageCache-"), 1 << 20);
    EXPECT_EQ(folder.fileNameForKey(QStringLiteral("abc")),
              QStringLiteral("kvImageCache-a9993e364706816aba3e25717850c26c9cd0d89d"));
    // Two tile addresses never share a file.
    EXPECT_NE(folder.fileNameForKey(QStringLiteral("http://h/c/7/63/42.png")),
              folder.fileNameForKey(QStringLiteral("http://h/c/7/42/63.png")));
    struct Case {
        const char *name;
        bool own;
    };
    // A name counts as the folder's own when it is the exact name or that name plus a dot and six
    // characters such as ".Ab12Cd"; a ".tmp" ending, upper-case hex, a short digest, another name
    // or anything before the prefix does not.
    for (const Case &c : {Case{"kvImageCache-a9993e364706816aba3e25717850c26c9cd0d89d", true},
                          Case{"kvImageCache-a9993e364706816aba3e25717850c26c9cd0d89d.Ab12Cd", true},
                          Case{"kvImageCache-a9993e364706816aba3e25717850c26c9cd0d89d.tmp", false},
                          Case{"kvImageCache-A9993E364706816ABA3E25717850C26C9CD0D89D", false},
                          Case{"kvImageCache-1234", false}, Case{"notes.txt", false},
                          Case{"xkvImageCache-a9993e364706816aba3e25717850c26c9cd0d89d", false}}) {
        EXPECT_EQ(folder.isOwnFileName(QString::fromLatin1(c.name)), c.own) << c.name;
    }
}

// A key never written reads as empty; the second write replaces the first, leaves no temporary
// file behind, hidden ones included, and usedBytes counts only the 500 bytes now on disk.
TEST_F(CacheFolderTest, WritesAtomicallyAndReadsBack)
{
    CacheFolder folder(path(QStringLiteral("KVCache")), QStringLiteral("kvImageCache-"), 1 << 20);
    EXPECT_TRUE(folder.read(QStringLiteral("k")).isEmpty());
    ASSERT_TRUE(folder.write(QStringLiteral("k"), QByteArray(1000, 'a')));
    ASSERT_TRUE(folder.write(QStringLiteral("k"), QByteArray(500, 'b')));
    EXPECT_EQ(folder.read(QStringLiteral("k")), QByteArray(500, 'b'));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{folder.fileNameForKey(QStringLiteral("k"))});
    EXPECT_EQ(folder.usedBytes(), 500);
}

TEST_F(CacheFolderTest, KeepsWithinItsCapByDroppingTheOldestFiles)
{
    CacheFolder folder(path(QStringLiteral("KVCache")), QStringLiteral("kvImageCache-"), 10 * 1000);
    // Times are set an hour back and a minute apart, so the age order is fixed although all were
    // written within moments, and the four later files are newer than all eight.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    for (int i = 0; i < 8; ++i) {
        const QString key = QStringLiteral("tile-%1").arg(i);
        ASSERT_TRUE(folder.write(key, QByteArray(1000, 'x')));
        QFile f(folder.filePathForKey(key));
        // setFileTime needs an open file, hence the ReadWrite open.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(start.addSecs(i * 60), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(folder.usedBytes(), 8000);
    // Tiles 8 and 9 bring the total to exactly the cap without passing it; tile-10 makes 11,000,
    // dropping tile-0 and tile-1 leaves 9,000, and tile-11 brings it back to 10,000.
    for (int i = 8; i < 12; ++i)
        ASSERT_TRUE(folder.write(QStringLiteral("tile-%1").arg(i), QByteArray(1000, 'x')));
    // The write that went over the cap took the oldest two away (down to nine tenths).
    EXPECT_LE(folder.usedBytes(), 10 * 1000);
    EXPECT_FALSE(folder.contains(QStringLiteral("tile-0")));
    EXPECT_FALSE(folder.contains(QStringLiteral("tile-1")));
    for (int i = 2; i < 12; ++i)
        EXPECT_TRUE(folder.contains(QStringLiteral("tile-%1").arg(i))) << i;
}

// clear removes only regular files in the folder itself whose names it owns, leftovers of
// unfinished writes included, and returns how many it removed.
TEST_F(CacheFolderTest, ClearDeletesOnlyItsOwnRegularFiles)
{
    CacheFolder folder(path(QStringLiteral("KVCache")), QStringLiteral("kvImageCache-"), 1 << 20);
    ASSERT_TRUE(folder.write(QStringLiteral("one"), "1"));
    ASSERT_TRUE(folder.write(QStringLiteral("two"), "2"));
    const QDir dir(folder.path());
    // A file left by a write that never finished, the user's own file, a subfolder holding a
    // file with a cache name, and links named like cache files pointing outside.
    const QString leftover = folder.fileNameForKey(QStringLiteral("three")) + QStringLiteral(".Ab12Cd");
    writeFile(dir.filePath(leftover), "partial");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "mine");
    ASSERT_TRUE(dir.mkdir(QStringLiteral("sub")));
    const QString nested = dir.filePath(QStringLiteral("sub/") + folder.fileNameForKey(QStringLiteral("one")));
    writeFile(nested, "nested");
    const QString outsideFile = path(QStringLiteral("precious.txt"));
    writeFile(outsideFile, "precious");
    const QString linkToFile = dir.filePath(folder.fileNameForKey(QStringLiteral("link")));
    ASSERT_TRUE(QFile::link(outsideFile, linkToFile));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    writeFile(path(QStringLiteral("elsewhere/") + folder.fileNameForKey(QStringLiteral("far"))), "far");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), dir.filePath(folder.fileNameForKey(QStringLiteral("dirlink")))));
    // A link is never read as a tile either.
    EXPECT_TRUE(folder.read(QStringLiteral("link")).isEmpty());

    // Three files go: one, two and the leftover; both links stay with their targets untouched, and
    // the subfolder's file and the user's file remain.
    EXPECT_EQ(folder.clear(), 3);
    EXPECT_FALSE(folder.contains(QStringLiteral("one")));
    EXPECT_FALSE(folder.contains(QStringLiteral("two")));
    EXPECT_FALSE(QFile::exists(dir.filePath(leftover)));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("notes.txt"))), "mine");
    EXPECT_EQ(readFile(nested), "nested");
    EXPECT_EQ(readFile(outsideFile), "precious");
    EXPECT_TRUE(QFileInfo(linkToFile).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("elsewhere/") + folder.fileNameForKey(QStringLiteral("far")))), "far");
}

TEST_F(CacheFolderTest, NeverActsOnAnEmptyPathOrAFolderThatIsALink)
{
    // The warning about the unusable folder is declared as expected, so it does not fail the test.
    korvane::test::expectWarning(QStringLiteral("Cache folder"));
    CacheFolder empty(QString(), QStringLiteral("kvImageCache-"), 1 << 20);
    EXPECT_FALSE(empty.write(QStringLiteral("k"), "x"));
    EXPECT_EQ(empty.clear(), 0);
    EXPECT_TRUE(empty.filePathForKey(QStringLiteral("k")).isEmpty());
    // An empty path must not fall back to the working directory: no file with the prefix appears
    // there.
    EXPECT_EQ(QDir::current().entryList(QStringList{QStringLiteral("kvImageCache-*")}, QDir::Files), QStringList{});

    // The cache folder replaced by a link to a folder with files of cache names.
    CacheFolder real(path(QStringLiteral("real")), QStringLiteral("kvImageCache-"), 1 << 20);
    ASSERT_TRUE(real.write(QStringLiteral("k"), "x"));
    // KVCache becomes a link to real's folder.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real")), path(QStringLiteral("KVCache"))));
    CacheFolder linked(path(QStringLiteral("KVCache")), QStringLiteral("kvImageCache-"), 1 << 20);
    // Through the link clear removes nothing and write refuses, so real keeps k and never gets j.
    EXPECT_EQ(linked.clear(), 0);
    EXPECT_FALSE(linked.write(QStringLiteral("j"), "y"));
    EXPECT_TRUE(real.contains(QStringLiteral("k")));
    EXPECT_FALSE(real.contains(QStringLiteral("j")));
}

} // namespace
