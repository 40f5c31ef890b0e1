/*
 * Exercises the guard that lets one running copy of the program own a folder and key, and take
 * hand-overs from later starts. The first start returns Primary. A later start in the same folder
 * with the same key connects to the running one's local socket and sends a message. The message
 * may carry a link and a payload, and that start returns HandedOver. The running instance turns it
 * into urlReceived, payloadReceived or activationRequested. The tests also cover folder and socket
 * modes, refusal of a linked folder, recovery from a left-over socket and lock, and the message
 * format with its framing: a 4-byte big-endian length before the JSON.
 */
#include "platform/services/SingleInstance.h"

#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtEndian>

#include <sys/stat.h>

using korvane::test::spinUntil;
using platform::SingleInstance;

namespace {

// lstat is used so that a symbolic link reports its own mode, not its target's. Masking with 07777
// keeps the permission, setuid, setgid and sticky bits and drops the file type, so a folder
// compares directly with 0700.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// A running program in `folder`, and later starts of the program made on another thread (a
// second start blocks while it hands over, and the running one needs its event loop to answer).
class SingleInstanceTest : public ::testing::Test
{
protected:
    QString folder() const { return QDir(root.path()).filePath(QStringLiteral("korvane")); }

    // Returns the role of a later start in the same folder with the same key.
    SingleInstance::Role secondStart(const SingleInstance::Message &message)
    {
        const QString dir = folder();
        // The later start runs on a worker thread because start blocks during the hand-over, while
        // the running instance lives on this thread and needs its event loop turning to answer.
        // The lambda copies the folder and message, so it holds no reference into this frame.
        QFuture<SingleInstance::Role> done = QtConcurrent::run([dir, message] {
            SingleInstance later(dir, QStringLiteral("k"));
            return later.start(message);
        });
        // spinUntil keeps this thread's event loop turning until the worker's start has returned.
        EXPECT_TRUE(spinUntil([&] { return done.isFinished(); }));
        return done.result();
    }

    QTemporaryDir root;
};

TEST_F(SingleInstanceTest, LaterStartsHandTheirLinkOrPayloadToTheRunningOne)
{
    SingleInstance running(folder(), QStringLiteral("k"));
    ASSERT_EQ(running.start(), SingleInstance::Role::Primary);
    // The folder did not exist before start, so start itself created it, limited to its owner.
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    QSignalSpy payloads(&running, &SingleInstance::payloadReceived);
    QSignalSpy activations(&running, &SingleInstance::activationRequested);

    const QUrl link(QStringLiteral("kvkorvane://open?flight=BA%2012"));
    // A link hand-over emits urlReceived with the same URL and also asks the running one to come
    // forward once.
    EXPECT_EQ(secondStart({link, std::nullopt}), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(spinUntil([&] { return urls.size() == 1; }));
    EXPECT_EQ(urls.at(0).at(0).toUrl(), link);
    EXPECT_EQ(activations.size(), 1);

    const QVariantMap payload{{QStringLiteral("custom"), QVariantMap{{QStringLiteral("adshex"), QStringLiteral("ABC123")}}}};
    EXPECT_EQ(secondStart({QUrl(), payload}), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(spinUntil([&] { return payloads.size() == 1; }));
    EXPECT_EQ(payloads.at(0).at(0).toMap(), payload);
    EXPECT_EQ(activations.size(), 1) << "a push does not bring the window forward";

    // A plain second start asks the running one to come forward.
    EXPECT_EQ(secondStart({}), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(spinUntil([&] { return activations.size() == 2; }));
    // urlReceived stays at the single link from before; an empty message carries no URL.
    EXPECT_EQ(urls.size(), 1);
}

TEST_F(SingleInstanceTest, TheSocketAndItsFolderAreTheUsersOnly)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // The folder exists beforehand with group and other access, which start must tighten rather
    // than accept as it is.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    SingleInstance running(folder(), QStringLiteral("k"));
    ASSERT_EQ(running.start(), SingleInstance::Role::Primary);
    EXPECT_EQ(modeOf(folder()), mode_t(0700)) << "a folder of the user is limited to the user";
    // Only the group and other bits of the socket are checked; the owner's bits and the type bits
    // are left out.
    EXPECT_EQ(modeOf(running.socketPath()) & 0077, mode_t(0));
}

TEST_F(SingleInstanceTest, AFolderThatIsALinkIsRefused)
{
    korvane::test::expectWarning(QStringLiteral("Single instance not available"));
    const QString elsewhere = QDir(root.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // folder() becomes a symbolic link to a real folder, which start must not follow.
    ASSERT_TRUE(QFile::link(elsewhere, folder()));
    SingleInstance running(folder(), QStringLiteral("k"));
    // Alone means the program runs without the guard. The empty target folder shows that nothing
    // was written through the link.
    EXPECT_EQ(running.start(), SingleInstance::Role::Alone);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("is not a folder")));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(SingleInstanceTest, ALeftOverSocketFileDoesNotStopTheNextStart)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        SingleInstance first(folder(), QStringLiteral("k"));
        ASSERT_EQ(first.start(), SingleInstance::Role::Primary);
        // A crash leaves the socket behind; the lock goes with the process.
        QFile leftOver(first.socketPath());
        ASSERT_TRUE(leftOver.exists());
    }
    // A throwaway instance is made only to learn the socket path for this folder and key. If the
    // socket file went away with the first instance, a plain file takes its place.
    QFile stale(SingleInstance(folder(), QStringLiteral("k")).socketPath());
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    // And a lock of a program that has ended.
    QProcess ended;
    // A program that ends at once supplies a process id that no longer runs.
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QFile lock(QDir(folder()).filePath(QStringLiteral("instance-k.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock text gives the process id, a program name and this machine's host name, one per
    // line, so it reads as a lock left by an ended program on this machine.
    lock.write(QByteArray::number(endedPid) + "\nkorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    SingleInstance next(folder(), QStringLiteral("k"));
    // Both stale files are taken over: the new start becomes Primary and then answers a hand-over.
    EXPECT_EQ(next.start(), SingleInstance::Role::Primary);
    EXPECT_EQ(secondStart({}), SingleInstance::Role::HandedOver);
}

TEST_F(SingleInstanceTest, MessagesAreCheckedAsOutsideInput)
{
    struct Case {
        const char *name;
        QByteArray json;
        bool readable;
        QUrl url;
        bool hasPayload;
    };
    // Each case gives whether decode returns a message at all, the link it keeps and whether a
    // payload survives. A link is kept only when its scheme is spelt exactly in lower case. A
    // wrong scheme, a non-text url or a non-object payload drops just that field and leaves the
    // message readable.
    const QList<Case> cases = {
        {"link", R"({"url":"kvkorvane://x?oldsearch=1"})", true, QUrl(QStringLiteral("kvkorvane://x?oldsearch=1")), false},
        {"schemeInAnotherCaseDropped", R"({"url":"KVKorvane:x"})", true, QUrl(), false},
        {"schemeInCapitalsDropped", R"({"url":"KVKORVANE://x?oldsearch=1"})", true, QUrl(), false},
        {"otherSchemeDropped", R"({"url":"file:///etc/passwd"})", true, QUrl(), false},
        {"urlNotText", R"({"url":5})", true, QUrl(), false},
        {"payload", R"({"payload":{"aps":{}}})", true, QUrl(), true},
        {"payloadNotObject", R"({"payload":"text"})", true, QUrl(), false},
        {"notAnObject", R"(["url"])", false, QUrl(), false},
        {"notJson", "url=kvkorvane:x", false, QUrl(), false},
        {"tooLong", "{\"pad\":\"" + QByteArray(SingleInstance::kMaxMessageBytes, 'a') + "\"}", false, QUrl(), false},
    };
    // The padded case is the limit plus the 10 bytes of JSON around the padding, so it is over the
    // limit even though it is valid JSON.
    for (const Case &c : cases) {
        const auto message = SingleInstance::decode(c.json);
        ASSERT_EQ(message.has_value(), c.readable) << c.name;
        if (!message)
            continue;
        EXPECT_EQ(message->url, c.url) << c.name;
        EXPECT_EQ(message->payload.has_value(), c.hasPayload) << c.name;
    }
    // The wire form reads back.
    const SingleInstance::Message sent{QUrl(QStringLiteral("kvkorvane://open?flight=BA%2012")),
                                       QVariantMap{{QStringLiteral("aps"), QVariantMap{}}}};
    // encode and decode must agree, including a percent-escaped link and an empty payload object.
    const auto back = SingleInstance::decode(SingleInstance::encode(sent));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, sent.url);
    EXPECT_EQ(back->payload, sent.payload);
}

TEST_F(SingleInstanceTest, AnUnreadableOrOversizedHandOverIsRefusedAndChangesNothing)
{
    SingleInstance running(folder(), QStringLiteral("k"));
    ASSERT_EQ(running.start(), SingleInstance::Role::Primary);
    QSignalSpy activations(&running, &SingleInstance::activationRequested);
    QSignalSpy payloads(&running, &SingleInstance::payloadReceived);

    // Talks to the socket directly, bypassing start. It collects bytes until the running instance
    // answers or hangs up, and returns the answer, which is empty on a hang-up.
    const auto send = [&](const QByteArray &bytes) {
        QLocalSocket socket;
        socket.connectToServer(running.socketPath());
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        QByteArray answer;
        spinUntil([&] {
            answer += socket.readAll();
            return !answer.isEmpty() || socket.state() == QLocalSocket::UnconnectedState;
        });
        return answer;
    };
    const auto header = [](quint32 length) {
        QByteArray head(4, Qt::Uninitialized);
        // The length goes first as four big-endian bytes.
        qToBigEndian<quint32>(length, head.data());
        return head;
    };
    const auto framed = [&](const QByteArray &json) { return header(quint32(json.size())) + json; };
    // Well-framed bytes that are not JSON are answered with 0, meaning refused, and emit nothing.
    EXPECT_EQ(send(framed("garbage")), QByteArray("0"));
    // A length beyond the limit is refused before anything is read.
    EXPECT_EQ(send(header(quint32(SingleInstance::kMaxMessageBytes + 1)) + "{}"), QByteArray("0"));
    // A valid payload message is answered with 1 and delivered, and still brings no activation.
    EXPECT_EQ(send(framed(R"({"payload":{"aps":{}}})")), QByteArray("1"));
    ASSERT_TRUE(spinUntil([&] { return payloads.size() == 1; }));
    EXPECT_EQ(activations.size(), 0);
}

} // namespace
