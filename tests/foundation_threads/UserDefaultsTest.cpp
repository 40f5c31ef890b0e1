// User defaults: typed round trips across a reload, missing keys, numeric rules, damaged file,
// concurrent writers.
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTemporaryDir>

#include <cmath>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// The standard instance's file. Tests delete, damage or read it directly.
QString defaultsFile()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("UserDefaults.json"));
}

// Counts captured log lines that contain text as a substring since the last clearCapturedLog. A
// short text such as "UserDefaults:" therefore matches every line that carries it.
int countLogLines(const QString &text)
{
    int n = 0;
    for (const QString &line : korvane::test::capturedLog())
        if (line.contains(text))
            ++n;
    return n;
}

// Every test starts from an empty defaults file, also when the tests run in one process.
class UserDefaultsTest : public ::testing::Test
{
protected:
    // The standard instance is reset before the file is deleted, so any write it makes when
    // dropped lands before the removal and not after. Set-aside damaged copies are removed too, so
    // numbering starts again at ".damaged".
    void SetUp() override
    {
        UserDefaults::resetForTesting();
        QFile::remove(defaultsFile());
        QDir dir(dataDirectory());
        for (const QString &aside : dir.entryList({QStringLiteral("UserDefaults.json.damaged*")}, QDir::Files))
            dir.remove(aside);
    }
    // Drops the standard instance so the next test's standard() loads from its own clean file.
    void TearDown() override { UserDefaults::resetForTesting(); }
};

} // namespace

TEST(Paths, DataAndCacheDirectoriesFollowTheEnvironment)
{
    // Both directories must match the environment variables when they are read.
    EXPECT_EQ(QDir(dataDirectory()).absolutePath(), QDir(qEnvironmentVariable("KORVANE_DATA_DIR")).absolutePath());
    EXPECT_EQ(QDir(cacheDirectory()).absolutePath(), QDir(qEnvironmentVariable("KORVANE_CACHE_DIR")).absolutePath());
    QTemporaryDir tmp;
    const QByteArray saved = qgetenv("KORVANE_DATA_DIR");
    const QString nested = tmp.filePath(QStringLiteral("a/b"));
    // Changing the variable changes the next dataDirectory() result, and the missing nested path
    // is created. The saved value is restored so later tests use the usual folder.
    qputenv("KORVANE_DATA_DIR", nested.toUtf8());
    EXPECT_EQ(dataDirectory(), nested);
    EXPECT_TRUE(QDir(nested).exists()); // created on demand
    qputenv("KORVANE_DATA_DIR", saved);
}

// One value of each supported type is written, synchronized, and then read back through a freshly
// loaded instance. The stored type must survive the round trip: integers as LongLong, floats as
// Float, a plain QVariant int as Int, and the Int and Bool elements of nested lists.
TEST_F(UserDefaultsTest, EveryTypeSurvivesAReloadFromDisk)
{
    UserDefaults &d = UserDefaults::standard();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC);
    d.setInteger(42, QStringLiteral("kAutoRefresh"));
    // This value is beyond the 32-bit range, so it checks the full 64-bit path.
    d.setInteger(-9000000000LL, QStringLiteral("big"));
    d.setBool(true, QStringLiteral("flag"));
    d.setFloat(1.5f, QStringLiteral("f"));
    d.setDouble(51.6, QStringLiteral("lat"));
    d.setString(QStringLiteral("kv@example.org"), QStringLiteral("kvIDEmail"));
    d.setObject(QVariantList{1, QStringLiteral("two"), 3.25, QVariantList{true}}, QStringLiteral("arr"));
    d.setObject(QVariantMap{{QStringLiteral("n"), 1}, {QStringLiteral("m"), QVariantMap{{QStringLiteral("x"), 2.5}}}},
                QStringLiteral("dict"));
    // The length 5 is given because the embedded NUL would otherwise end the literal early. The
    // 0xff byte checks that arbitrary bytes survive.
    d.setObject(QByteArray("\x00\x01\xffzz", 5), QStringLiteral("blob"));
    d.setObject(when, QStringLiteral("date"));
    d.setObject(QVariant(7), QStringLiteral("plainInt"));
    ASSERT_TRUE(d.synchronize());

    // Drops the in-memory instance, so the next standard() reads everything back from disk.
    UserDefaults::resetForTesting();
    UserDefaults &r = UserDefaults::standard();
    EXPECT_EQ(r.integerForKey(QStringLiteral("kAutoRefresh")), 42);
    EXPECT_EQ(r.objectForKey(QStringLiteral("kAutoRefresh")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(r.integerForKey(QStringLiteral("big")), -9000000000LL);
    EXPECT_EQ(r.objectForKey(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(r.boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(r.objectForKey(QStringLiteral("f")).typeId(), QMetaType::Float);
    EXPECT_EQ(r.floatForKey(QStringLiteral("f")), 1.5f);
    EXPECT_EQ(r.objectForKey(QStringLiteral("lat")).typeId(), QMetaType::Double);
    EXPECT_EQ(r.doubleForKey(QStringLiteral("lat")), 51.6);
    EXPECT_EQ(r.stringForKey(QStringLiteral("kvIDEmail")), QStringLiteral("kv@example.org"));
    const QVariantList arr = r.arrayForKey(QStringLiteral("arr"));
    ASSERT_EQ(arr.size(), 4);
    EXPECT_EQ(arr[0].typeId(), QMetaType::Int);
    EXPECT_EQ(arr[1].toString(), QStringLiteral("two"));
    EXPECT_EQ(arr[2].toDouble(), 3.25);
    EXPECT_EQ(arr[3].toList().value(0).typeId(), QMetaType::Bool);
    const QVariantMap dict = r.dictionaryForKey(QStringLiteral("dict"));
    EXPECT_EQ(dict.value(QStringLiteral("n")).toInt(), 1);
    EXPECT_EQ(dict.value(QStringLiteral("m")).toMap().value(QStringLiteral("x")).toDouble(), 2.5);
    EXPECT_EQ(r.dataForKey(QStringLiteral("blob")), QByteArray("\x00\x01\xffzz", 5));
    EXPECT_EQ(r.objectForKey(QStringLiteral("date")).toDateTime(), when);
    EXPECT_EQ(r.objectForKey(QStringLiteral("plainInt")).typeId(), QMetaType::Int);
    // Eleven keys were set above, one per setter call.
    EXPECT_EQ(r.dictionaryRepresentation().size(), 11);
}

// A missing key reads as 0, false, a null string (not just empty), empty containers, null data and
// an invalid QVariant.
TEST_F(UserDefaultsTest, MissingKeysReadZeroFalseNull)
{
    UserDefaults &d = UserDefaults::standard();
    const QString k = QStringLiteral("kNothing");
    EXPECT_EQ(d.integerForKey(k), 0);
    EXPECT_FALSE(d.boolForKey(k));
    EXPECT_EQ(d.floatForKey(k), 0.0f);
    EXPECT_EQ(d.doubleForKey(k), 0.0);
    EXPECT_TRUE(d.stringForKey(k).isNull());
    EXPECT_TRUE(d.arrayForKey(k).isEmpty());
    EXPECT_TRUE(d.dictionaryForKey(k).isEmpty());
    EXPECT_TRUE(d.dataForKey(k).isNull());
    EXPECT_FALSE(d.objectForKey(k).isValid());
    EXPECT_FALSE(d.hasKey(k));
}

TEST_F(UserDefaultsTest, NumericReadsFollowTheOriginalRules)
{
    UserDefaults &d = UserDefaults::standard();
    d.setBool(true, QStringLiteral("b"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("b")), 1);
    EXPECT_EQ(d.doubleForKey(QStringLiteral("b")), 1.0);
    d.setDouble(3.9, QStringLiteral("d"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("d")), 3);
    EXPECT_TRUE(d.boolForKey(QStringLiteral("d")));
    d.setDouble(-3.9, QStringLiteral("nd"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("nd")), -3);
    d.setDouble(1e30, QStringLiteral("huge"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("huge")), std::numeric_limits<qint64>::max());
    d.setFloat(0.0f, QStringLiteral("zf"));
    EXPECT_FALSE(d.boolForKey(QStringLiteral("zf")));
    d.setString(QStringLiteral(" 12abc"), QStringLiteral("s"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("s")), 12);
    EXPECT_TRUE(d.boolForKey(QStringLiteral("s")));
    d.setString(QStringLiteral("junk"), QStringLiteral("junk"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("junk")), 0);
    EXPECT_FALSE(d.boolForKey(QStringLiteral("junk")));
    d.setString(QStringLiteral("YES"), QStringLiteral("yes"));
    EXPECT_TRUE(d.boolForKey(QStringLiteral("yes")));
    d.setString(QStringLiteral("-51.25xyz"), QStringLiteral("ds"));
    EXPECT_EQ(d.doubleForKey(QStringLiteral("ds")), -51.25);
    d.setDouble(51.6, QStringLiteral("n"));
    EXPECT_EQ(d.stringForKey(QStringLiteral("n")), QStringLiteral("51.6"));
    d.setInteger(7, QStringLiteral("i"));
    EXPECT_EQ(d.stringForKey(QStringLiteral("i")), QStringLiteral("7"));
    // Reading a container from a value of another type gives an empty result rather than a
    // conversion.
    EXPECT_TRUE(d.arrayForKey(QStringLiteral("i")).isEmpty()); // wrong type reads empty
    // A QStringList is accepted and read back as an array of strings.
    d.setObject(QStringList{QStringLiteral("a")}, QStringLiteral("sl"));
    EXPECT_EQ(d.arrayForKey(QStringLiteral("sl")).value(0).toString(), QStringLiteral("a"));
}

TEST_F(UserDefaultsTest, SpecialFloatingValuesSurvive)
{
    UserDefaults &d = UserDefaults::standard();
    // Standard JSON has no literal for infinity, so the file format must carry it some other way
    // for this round trip to work.
    d.setDouble(std::numeric_limits<double>::infinity(), QStringLiteral("inf"));
    d.setDouble(-0.1, QStringLiteral("neg"));
    d.setDouble(1e300, QStringLiteral("big"));
    d.setFloat(0.1f, QStringLiteral("f"));
    ASSERT_TRUE(d.synchronize());
    UserDefaults::resetForTesting();
    UserDefaults &r = UserDefaults::standard();
    EXPECT_EQ(r.doubleForKey(QStringLiteral("inf")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.doubleForKey(QStringLiteral("neg")), -0.1);
    // 1e300 is beyond the float range, so reading it as a float gives infinity.
    EXPECT_EQ(r.floatForKey(QStringLiteral("big")), std::numeric_limits<float>::infinity());
    EXPECT_EQ(r.floatForKey(QStringLiteral("f")), 0.1f);
}

TEST_F(UserDefaultsTest, RemoveAndNilRemove)
{
    UserDefaults &d = UserDefaults::standard();
    d.setInteger(1, QStringLiteral("a"));
    d.setInteger(2, QStringLiteral("b"));
    d.removeObjectForKey(QStringLiteral("a"));
    // Setting a null QVariant removes the key, the same as removeObjectForKey, and both removals
    // must reach the disk.
    d.setObject(QVariant(), QStringLiteral("b"));
    d.synchronize();
    UserDefaults::resetForTesting();
    EXPECT_FALSE(UserDefaults::standard().hasKey(QStringLiteral("a")));
    EXPECT_FALSE(UserDefaults::standard().hasKey(QStringLiteral("b")));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotStored)
{
    UserDefaults &d = UserDefaults::standard();
    // Registered defaults answer only while no stored value exists. A stored 0 overrides the
    // default, removing it reveals the default again, and dictionaryRepresentation lists only
    // stored values.
    d.registerDefaults({{QStringLiteral("kAutoRefresh"), 1}});
    EXPECT_EQ(d.integerForKey(QStringLiteral("kAutoRefresh")), 1);
    d.setInteger(0, QStringLiteral("kAutoRefresh"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("kAutoRefresh")), 0);
    d.removeObjectForKey(QStringLiteral("kAutoRefresh"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("kAutoRefresh")), 1);
    EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
}

TEST_F(UserDefaultsTest, ChangesReachTheDiskWithoutSynchronize)
{
    UserDefaults &d = UserDefaults::standard();
    d.setInteger(5, QStringLiteral("kPlaneColour"));
    // One pass of the event loop must be enough for the scheduled write to land. The file is a
    // JSON object whose "values" object is keyed by setting name.
    QCoreApplication::processEvents(); // the coalesced write runs on the event loop
    QFile file(defaultsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(doc.isObject());
    EXPECT_TRUE(doc.object().value(QStringLiteral("values")).toObject().contains(QStringLiteral("kPlaneColour")));
}

TEST_F(UserDefaultsTest, DamagedFileIsLoggedOnceAndReplacedByAnEmptyDomain)
{
    korvane::test::expectWarning(QStringLiteral("UserDefaults: damaged file"));
    // The instance is reset before the file is damaged, so its final write cannot replace the
    // damaged file.
    UserDefaults::resetForTesting();
    {
        QFile file(defaultsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This JSON stops in the middle of a value, so it cannot be parsed.
        file.write("{\"format\":\"korvane-user-defaults\",\"values\":{\"k\":{\"type\":\"int\",\"val");
    }
    korvane::test::clearCapturedLog();
    UserDefaults &d = UserDefaults::standard();
    EXPECT_EQ(d.integerForKey(QStringLiteral("k")), 0);
    EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
    // A second read must not log again. The damage is reported once, when the file is loaded.
    d.integerForKey(QStringLiteral("k"));
    EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults: damaged file")), 1);
    // The damaged file is set aside under ".damaged" rather than deleted.
    EXPECT_TRUE(QFile::exists(defaultsFile() + QStringLiteral(".damaged")));

    // The start goes on: new values are written and read back.
    d.setInteger(3, QStringLiteral("k"));
    ASSERT_TRUE(d.synchronize());
    UserDefaults::resetForTesting();
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("k")), 3);
    EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults: damaged file")), 1);
}

TEST_F(UserDefaultsTest, FilesOfAnotherShapeCountAsDamage)
{
    korvane::test::expectWarning(QStringLiteral("UserDefaults: damaged file"));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("d.json"));
    // The bodies cover a top-level array, a wrong format name, "values" as an array, and bytes
    // that are not valid UTF-8 JSON. Each must load as empty with exactly one warning.
    for (const QByteArray &body : {QByteArray("[]"), QByteArray("{\"format\":\"other\",\"values\":{}}"),
                                   QByteArray("{\"format\":\"korvane-user-defaults\",\"version\":1,\"values\":[]}"),
                                   QByteArray("\xff\xfe\x00garbage", 10)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        korvane::test::clearCapturedLog();
        // Constructing with a path makes a fresh instance for each body, separate from the
        // standard one. The set-aside copy goes into the temporary folder, which is removed at the
        // end.
        UserDefaults d(path);
        EXPECT_TRUE(d.dictionaryRepresentation().isEmpty()) << body.constData();
        EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults: damaged file")), 1) << body.constData();
    }
}

namespace {

// A failing ASSERT here returns only from this helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file reads as empty bytes, so a comparison with the expected contents fails instead of
// the read erroring.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Settings of a newer version survive a run of this one: a downgrade then an upgrade loses nothing.
TEST_F(UserDefaultsTest, ANewerVersionsFileIsLeftInPlaceAndNeverWrittenOver)
{
    korvane::test::expectWarning(QStringLiteral("was written by a newer version"));
    // The file declares version 2. It is parsed as neither damage nor data, so this run starts
    // from registered defaults.
    const QByteArray newer = R"({"format":"korvane-user-defaults","version":2,"values":{)"
                             R"("kPlaneColour":{"type":"int","value":4},"kHome":{"type":"place","value":[51,0]}}})";
    writeFile(defaultsFile(), newer);
    korvane::test::clearCapturedLog();

    UserDefaults &d = UserDefaults::standard();
    EXPECT_TRUE(d.dictionaryRepresentation().isEmpty()); // this run starts on defaults
    d.registerDefaults({{QStringLiteral("kPlaneColour"), 1}});
    EXPECT_EQ(d.integerForKey(QStringLiteral("kPlaneColour")), 1);

    // Changes live in memory for the run, and are never written over the newer file.
    d.setInteger(7, QStringLiteral("kPlaneColour"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("kPlaneColour")), 7);
    QCoreApplication::processEvents(); // the coalesced write
    // Both the scheduled write and synchronize must fail rather than overwrite the newer file. The
    // final write when the instance is dropped is skipped as well, so the bytes stay identical and
    // nothing is set aside.
    EXPECT_FALSE(d.synchronize());
    UserDefaults::resetForTesting(); // the write at the end
    EXPECT_EQ(readFile(defaultsFile()), newer);
    EXPECT_TRUE(QDir(dataDirectory()).entryList({QStringLiteral("UserDefaults.json.*")}).isEmpty());

    // Said once, and only that.
    EXPECT_EQ(countLogLines(QStringLiteral("was written by a newer version")), 1);
    // Any "UserDefaults:" line is counted, so this proves the newer-version warning was the only
    // message logged.
    EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults:")), 1);
}

TEST_F(UserDefaultsTest, AnUnreadableValueCostsOnlyItsOwnKey)
{
    korvane::test::expectWarning(QStringLiteral("skipped the unreadable value"));
    // The raw string keeps \n as two characters, which JSON then decodes into a real newline in
    // the key. The bad int value and the list holding a bad date each lose their whole key, while
    // the other two keys load.
    writeFile(defaultsFile(), R"({"format":"korvane-user-defaults","version":1,"values":{)"
                              R"("kPlaneColour":{"type":"int","value":4},)"
                              R"("bad\nkey":{"type":"int","value":"x"},)"
                              R"("kList":{"type":"array","value":[{"type":"int","value":1},{"type":"date","value":"no"}]},)"
                              R"("kName":{"type":"string","value":"Home"}}})");
    korvane::test::clearCapturedLog();
    UserDefaults &d = UserDefaults::standard();
    EXPECT_EQ(d.integerForKey(QStringLiteral("kPlaneColour")), 4);
    EXPECT_EQ(d.stringForKey(QStringLiteral("kName")), QStringLiteral("Home"));
    EXPECT_FALSE(d.hasKey(QStringLiteral("bad\nkey")));
    EXPECT_FALSE(d.hasKey(QStringLiteral("kList")));
    EXPECT_EQ(d.dictionaryRepresentation().size(), 2);

    EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults: skipped")), 2);
    // The doubled backslash matches a backslash followed by n: the log writes the newline in the
    // key in escaped form.
    EXPECT_EQ(countLogLines(QStringLiteral("key \"bad\\nkey\"")), 1); // the key from the file, escaped
    EXPECT_EQ(countLogLines(QStringLiteral("key \"kList\"")), 1);
    // Skipping values is not damage: nothing is set aside and no damage warning appears.
    EXPECT_EQ(countLogLines(QStringLiteral("damaged file")), 0);
    EXPECT_TRUE(QDir(dataDirectory()).entryList({QStringLiteral("UserDefaults.json.*")}).isEmpty());
}

TEST_F(UserDefaultsTest, EachDamagedFileIsSetAsideUnderANameOfItsOwn)
{
    korvane::test::expectWarning(QStringLiteral("UserDefaults: damaged file"));
    const QList<QByteArray> damaged = {"{\"format\":\"korvane-user-defaults\",\"values\":{\"k\":",
                                       "second damaged file", "third"};
    // Each round puts damaged bytes in place of the file and loads it again. Each set-aside copy
    // gets the next free suffix, -2 then -3, instead of overwriting an earlier one.
    for (const QByteArray &bytes : damaged) {
        UserDefaults::resetForTesting();
        writeFile(defaultsFile(), bytes);
        korvane::test::clearCapturedLog();
        UserDefaults &d = UserDefaults::standard();
        EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
        d.setInteger(1, QStringLiteral("k")); // the fresh file that the next damage hits
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults: damaged file")), 1);
    }
    const QDir dir(dataDirectory());
    // Sorting by name puts ".damaged" before "-2" and "-3", and each copy holds exactly the bytes
    // of its own round.
    EXPECT_EQ(dir.entryList({QStringLiteral("UserDefaults.json.damaged*")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("UserDefaults.json.damaged"), QStringLiteral("UserDefaults.json.damaged-2"),
                           QStringLiteral("UserDefaults.json.damaged-3")}));
    EXPECT_EQ(readFile(defaultsFile() + QStringLiteral(".damaged")), damaged[0]);
    EXPECT_EQ(readFile(defaultsFile() + QStringLiteral(".damaged-2")), damaged[1]);
    EXPECT_EQ(readFile(defaultsFile() + QStringLiteral(".damaged-3")), damaged[2]);
}

// A damaged file that cannot be moved aside is left where it is, never written over.
TEST_F(UserDefaultsTest, ADamagedFileThatCannotBeMovedAsideIsNotWrittenOver)
{
    korvane::test::expectWarning(QStringLiteral("UserDefaults: damaged file"));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("d.json"));
    writeFile(path, "{\"format\":\"korvane-user-defaults\",\"values\":{\"k\":");
    const auto restore = QFile::permissions(tmp.path());
    // With only read and execute on the folder, the damaged file cannot be renamed. The instance
    // still loads as empty, synchronize fails, and the file must stay byte for byte as written.
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    korvane::test::clearCapturedLog();
    {
        korvane::test::FilePermissionsEnforced permissions;
        UserDefaults d(path);
        EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
        d.setInteger(3, QStringLiteral("k"));
        EXPECT_FALSE(d.synchronize());
    }
    // Write permission is restored before QTemporaryDir removes the folder.
    QFile::setPermissions(tmp.path(), restore);
    EXPECT_EQ(readFile(path), "{\"format\":\"korvane-user-defaults\",\"values\":{\"k\":");
    EXPECT_EQ(countLogLines(QStringLiteral("cannot be moved aside and is not written over")), 1);
}

// A folder that cannot be written: one warning however many changes fail, the values stay in
// memory, and a write that works again clears it.
TEST_F(UserDefaultsTest, AnUnwritableFolderIsSaidOnceAndKeepsTheChangesInMemory)
{
    korvane::test::expectWarning(QStringLiteral("UserDefaults: cannot write"));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("d.json"));
    const auto restore = QFile::permissions(tmp.path());
    korvane::test::clearCapturedLog();
    {
        // Constructed while the folder is still writable. No file exists yet, so it starts empty.
        UserDefaults d(path);
        {
            QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            korvane::test::FilePermissionsEnforced permissions;
            // Five changes each fail to write, both scheduled and through synchronize, yet only
            // one warning pair is logged and the latest value stays readable from memory.
            for (int i = 1; i <= 5; ++i) {
                d.setInteger(i, QStringLiteral("k"));
                QCoreApplication::processEvents(); // the coalesced write
                EXPECT_FALSE(d.synchronize());
            }
            EXPECT_EQ(d.integerForKey(QStringLiteral("k")), 5);
            EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults: cannot write")), 1);
            EXPECT_EQ(countLogLines(QStringLiteral("kept in memory only for this run")), 1);
        }
        QFile::setPermissions(tmp.path(), restore);
        // Once the folder is writable again, the next synchronize succeeds and a new instance
        // reads 5 from disk. No second warning is logged.
        ASSERT_TRUE(d.synchronize());
    }
    EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("k")), 5);
    EXPECT_EQ(countLogLines(QStringLiteral("UserDefaults: cannot write")), 1);
}

TEST_F(UserDefaultsTest, PlainHandEditedValuesAreAccepted)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("d.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These values are plain JSON without a type wrapper. A whole number loads as LongLong, and
    // the string and the double load as themselves.
    file.write(R"({"format":"korvane-user-defaults","version":1,"values":{"kAutoRefresh":0,"name":"x","r":1.5}})");
    file.close();
    UserDefaults d(path);
    EXPECT_EQ(d.objectForKey(QStringLiteral("kAutoRefresh")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(d.integerForKey(QStringLiteral("kAutoRefresh")), 0);
    EXPECT_TRUE(d.hasKey(QStringLiteral("kAutoRefresh")));
    EXPECT_EQ(d.stringForKey(QStringLiteral("name")), QStringLiteral("x"));
    EXPECT_EQ(d.doubleForKey(QStringLiteral("r")), 1.5);
}

TEST_F(UserDefaultsTest, ConcurrentWritersAndReaders)
{
    UserDefaults &d = UserDefaults::standard();
    constexpr int kThreads = 8;
    constexpr int kKeys = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each of 8 threads writes 200 keys of its own and reads a neighbour's (possibly still
        // unset, so 0). All threads write "shared", and each synchronizes at i = 0, 50, 100 and
        // 150.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kKeys; ++i) {
                d.setInteger(t * 1000 + i, QStringLiteral("t%1.k%2").arg(t).arg(i));
                d.integerForKey(QStringLiteral("t%1.k%2").arg((t + 1) % kThreads).arg(i));
                d.setObject(QVariantList{t, i}, QStringLiteral("shared"));
                if (i % 50 == 0)
                    d.synchronize();
            }
        });
    }
    for (auto &th : threads)
        th.join();
    ASSERT_TRUE(d.synchronize());
    UserDefaults::resetForTesting();
    UserDefaults &r = UserDefaults::standard();
    // Each key must hold its own thread's value after the reload: for t 3 and i 7 that is 3007.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(r.integerForKey(QStringLiteral("t%1.k%2").arg(t).arg(i)), t * 1000 + i);
    // Any thread's last write may win, but the stored value must be a complete two-element list.
    EXPECT_EQ(r.arrayForKey(QStringLiteral("shared")).size(), 2);
}

TEST_F(UserDefaultsTest, UnsupportedValuesAreRefused)
{
    // QSize is not a supported type, so the value is refused with a warning naming the type and
    // key, and nothing is stored.
    korvane::test::ExpectWarning refused(QStringLiteral("UserDefaults: refusing a value of type QSize for key \"size\""));
    UserDefaults &d = UserDefaults::standard();
    d.setObject(QVariant::fromValue(QSize(1, 2)), QStringLiteral("size"));
    EXPECT_FALSE(d.hasKey(QStringLiteral("size")));
    EXPECT_EQ(refused.matched(), 1);
}
