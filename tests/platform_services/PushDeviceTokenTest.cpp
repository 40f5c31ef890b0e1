/*
 * Checks the device token kept in a data folder. It is a 32-byte value made on the first call,
 * read back on later calls, and stored in a file only its owner may read or write. A file of the
 * wrong length is replaced. A folder that cannot hold the file gives no token and an error text.
 * Each test uses its own temporary folder, so no token carries over between tests.
 */
#include "platform/services/PushDeviceToken.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::PushDeviceToken;

namespace {

TEST(PushDeviceToken, IsMadeOnceAndKeptReadableByTheUserOnly)
{
    QTemporaryDir dir;
    const QByteArray first = PushDeviceToken::deviceToken(dir.path());
    ASSERT_EQ(first.size(), 32);
    EXPECT_NE(first, QByteArray(32, '\0'));
    // The second call must give the same bytes as the first, so the value comes back from the file
    // rather than being made again.
    EXPECT_EQ(PushDeviceToken::deviceToken(dir.path()), first);

    const QFile file(QDir(dir.path()).filePath(PushDeviceToken::kFileName));
    // Only the group and other bits are checked; the owner's own bits may be anything.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                    | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // Another device (another data folder) has another token.
    QTemporaryDir other;
    EXPECT_NE(PushDeviceToken::deviceToken(other.path()), first);
}

TEST(PushDeviceToken, ADamagedFileIsReplacedWithoutShowingTheToken)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(PushDeviceToken::kFileName);
    // Five bytes, one byte too many (33) and an empty file: each length is wrong, so each must be
    // replaced by a new 32-byte token.
    for (const QByteArray &damaged : {QByteArray("short"), QByteArray(33, 'x'), QByteArray()}) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
        }
        korvane::test::clearCapturedLog();
        const QByteArray token = PushDeviceToken::deviceToken(dir.path());
        ASSERT_EQ(token.size(), 32);
        EXPECT_TRUE(korvane::test::logContains(QStringLiteral("push device token file is damaged")));
        // The new token, written as hex, must not appear in any log line next to the damage
        // message.
        EXPECT_FALSE(korvane::test::logContains(QString::fromLatin1(token.toHex())));
        // The replacement is kept, so the next call reads the same token instead of reporting
        // damage again.
        EXPECT_EQ(PushDeviceToken::deviceToken(dir.path()), token);
    }
}

TEST(PushDeviceToken, AFolderThatCannotBeWrittenGivesNoTokenAndSaysWhy)
{
    QTemporaryDir dir;
    // A plain file where the folder should be.
    const QString blocked = QDir(dir.path()).filePath(QStringLiteral("not-a-folder"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    // The path names a plain file, so no folder can be made there and the call must fail rather
    // than write elsewhere.
    EXPECT_TRUE(PushDeviceToken::deviceToken(blocked, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be kept"))) << error.toStdString();
}

} // namespace
