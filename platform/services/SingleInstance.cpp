/*
 * Decides at start-up whether this process becomes the listening program or passes its start
 * message to one already running. start() first secures the per-user folder, then tries a lock
 * without waiting: the holder clears a leftover socket, listens, and passes each connection to
 * readFrom(), while a process that finds the lock held sends a length-prefixed JSON frame through
 * handOver() and waits for a one-byte answer. encode() and decode() define that JSON body, and
 * decode() filters it before any signal is emitted.
 */
#include "platform/services/SingleInstance.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A longer "url" string is skipped by decode() while the rest of the message is kept.
constexpr qsizetype kMaxUrlLength = 4096;
constexpr int kConnectTries = 30;       // 3 s: the running program may be starting to listen
constexpr int kConnectPauseMs = 100;
constexpr int kReplyTimeoutMs = 5000;

// Prefixes the body with its length as four big-endian bytes: a 20-byte body becomes 00 00 00 14
// followed by the body, the same four bytes readFrom() peeks.
QByteArray framed(const QByteArray &json)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(json.size()), out.data());
    return out + json;
}

} // namespace

SingleInstance::SingleInstance(const QString &directory, const QString &key, QObject *parent)
    : QObject(parent),
      m_directory(directory.isEmpty() ? defaultDirectory() : directory),
      m_key(key.isEmpty() ? defaultKey() : key)
{
}

// The body runs before the members are destroyed, so the server stops accepting before m_lock's
// destructor frees the lock.
SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::defaultDirectory()
{
    // The runtime folder is used only when it is set and absolute; otherwise the uid in the
    // temporary folder's name keeps users apart.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir(runtime).filePath(QStringLiteral("korvane"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("korvane-%1").arg(getuid()));
}

QString SingleInstance::defaultKey()
{
    // The first 16 hex digits of the SHA-256 of the absolute data path: the same data directory
    // always maps to the same lock and socket names, and different ones to different names.
    const QByteArray folder = QDir(dataDirectory()).absolutePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
}

bool SingleInstance::prepareDirectory(const QString &directory, QString *error)
{
    const QByteArray path = QFile::encodeName(directory);
    // An existing entry (EEXIST) is not an error here; it goes through the same checks below as a
    // new folder.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make %1 (%2)").arg(directory, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat rather than stat, so a symbolic link is seen as a link and fails the S_ISDIR test
    // instead of being followed.
    if (::lstat(path.constData(), &info) != 0) {
        *error = QStringLiteral("cannot read %1").arg(directory);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(directory);
        return false;
    }
    if (info.st_uid != getuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(directory);
        return false;
    }
    // The 07777 mask includes the setuid, setgid and sticky bits, so a mode such as 01700 is also
    // reset; chmod runs only when the mode differs.
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot limit %1 to its owner").arg(directory);
        return false;
    }
    return true;
}

QString SingleInstance::socketPath() const
{
    return QDir(m_directory).filePath(QStringLiteral("instance-%1.sock").arg(m_key));
}

SingleInstance::Role SingleInstance::start(const Message &message)
{
    // Every return assigns m_role, so role() reports the outcome later.
    QString why;
    if (!prepareDirectory(m_directory, &why)) {
        logWarning(QStringLiteral("Single instance not available: %@"), why);
        return m_role = Role::Alone;
    }
    m_lock = std::make_unique<QLockFile>(QDir(m_directory).filePath(QStringLiteral("instance-%1.lock").arg(m_key)));
    // Only a lock whose program has ended counts as stale, however old it is.
    m_lock->setStaleLockTime(0);
    // A zero timeout returns at once; LockFailedError afterwards means another live process holds
    // the lock.
    if (m_lock->tryLock(0)) {
        // A socket left behind by a program that ended without closing it.
        QLocalServer::removeServer(socketPath());
        // Limits connections to the same user, as the folder already does.
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(socketPath())) {
            logWarning(QStringLiteral("Single instance not available: %@"), m_server.errorString());
            return m_role = Role::Alone;
        }
        connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
        return m_role = Role::Primary;
    }
    // Any other error means the lock file itself could not be used, so no hand-over is tried.
    if (m_lock->error() != QLockFile::LockFailedError) {
        logWarning(QStringLiteral("Single instance not available: the lock file cannot be written"));
        return m_role = Role::Alone;
    }
    if (handOver(message))
        return m_role = Role::HandedOver;
    logWarning(QStringLiteral("The running Korvane did not answer; this one runs on its own"));
    return m_role = Role::Alone;
}

bool SingleInstance::handOver(const Message &message)
{
    const QByteArray bytes = framed(encode(message));
    // Refused connections are retried every 100 ms, up to 30 times, because the holder of the lock
    // may not be listening yet.
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(kReplyTimeoutMs)) {
            QThread::msleep(kConnectPauseMs);
            continue;
        }
        // Once connected, any write or read timeout ends the hand-over as failed; there is no
        // further attempt.
        socket.write(bytes);
        if (!socket.waitForBytesWritten(kReplyTimeoutMs))
            return false;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kReplyTimeoutMs))
            return false;
        // Only the byte "1" counts; "0" or a closed socket yields false, and start() then returns
        // Alone.
        return socket.read(1) == "1";
    }
    return false;
}

void SingleInstance::acceptConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(kReplyTimeoutMs, socket, [socket] { socket->abort(); });
        // Reads at once in case bytes are already buffered before any readyRead arrives.
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    // Called again on each readyRead; it returns early until the whole frame is buffered, and peek
    // leaves the header for the next call.
    if (socket->bytesAvailable() < 4)
        return;
    const QByteArray head = socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    // An oversized length is refused from the header alone, without waiting for its body.
    if (length > quint32(kMaxMessageBytes)) {
        socket->write("0");
        socket->disconnectFromServer();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(length))
        return;
    socket->read(4);
    const std::optional<Message> message = decode(socket->read(length));
    // The answer goes out before any signal is emitted, so the second program need not wait for
    // the handlers.
    socket->write(message ? "1" : "0");
    socket->flush();
    socket->disconnectFromServer();
    if (!message) {
        log(QStringLiteral("A hand-over from a second start was not readable; ignored"));
        return;
    }
    // A payload alone emits only payloadReceived; a payload with a url emits all three signals; an
    // empty message emits only activationRequested.
    if (message->payload) {
        emit payloadReceived(*message->payload);
        if (message->url.isEmpty())
            return;
    }
    emit activationRequested();
    if (!message->url.isEmpty())
        emit urlReceived(message->url);
}

QByteArray SingleInstance::encode(const Message &message)
{
    QJsonObject object;
    // An invalid or empty url is left out, so an empty message encodes as {}.
    if (message.url.isValid() && !message.url.isEmpty())
        object.insert(QStringLiteral("url"), message.url.toString(QUrl::FullyEncoded));
    if (message.payload)
        object.insert(QStringLiteral("payload"), QJsonObject::fromVariantMap(*message.payload));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SingleInstance::Message> SingleInstance::decode(const QByteArray &bytes)
{
    // Checked here as well because decode() is public and may be handed bytes that did not pass
    // through readFrom().
    if (bytes.size() > kMaxMessageBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Message message;
    const QJsonValue url = object.value(QStringLiteral("url"));
    if (url.isString() && url.toString().size() <= kMaxUrlLength) {
        // The scheme exactly as written (QUrl would lower its case): "kvkorvane" only.
        const QUrl parsed(url.toString(), QUrl::StrictMode);
        // A url that fails here leaves message.url empty, which readFrom() treats as a plain
        // activation.
        if (parsed.isValid() && url.toString().startsWith(kScheme + QLatin1Char(':')))
            message.url = parsed;
    }
    const QJsonValue payload = object.value(QStringLiteral("payload"));
    // A payload that is not an object is dropped without rejecting the message.
    if (payload.isObject())
        message.payload = payload.toObject().toVariantMap();
    return message;
}

} // namespace platform
