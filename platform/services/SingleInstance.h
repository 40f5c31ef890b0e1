#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QLocalSocket;

namespace platform {

// One running program per user and data directory. The first start holds a lock file and
// listens on a local socket; a later start hands what it was started with (a "kvkorvane:"
// address, a push payload, or nothing, which asks the running program to come forward) to the
// running one and ends.
//
// The lock and the socket live in a folder only this user can open: $XDG_RUNTIME_DIR/korvane,
// or korvane-<uid> in the temporary folder. The folder must belong to the user and is made
// (or set) to mode 0700; a folder that is a symbolic link or belongs to someone else is refused,
// and the program then runs on its own without a socket. The socket itself is also limited to
// the user.
//
// Messages are checked as outside input: at most kMaxMessageBytes, a JSON object whose "url"
// (a kvkorvane: address) and "payload" (an object) are taken when they fit and skipped
// otherwise.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;
    static inline const QString kScheme = QStringLiteral("kvkorvane");

    enum class Role {
        Primary,    // this is the running program; hand-overs arrive by the signals below
        HandedOver, // another program runs and has taken the message: this one should end
        Alone,      // no single-instance set-up was possible; this program runs on its own
    };

    struct Message {
        QUrl url;
        std::optional<QVariantMap> payload;
    };

    // `directory` and `key` choose the lock and socket (defaultDirectory() and defaultKey()
    // when empty).
    explicit SingleInstance(const QString &directory = QString(), const QString &key = QString(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running program, or hands `message` to the one that runs.
    Role start(const Message &message = {});
    Role role() const { return m_role; }

    // Where the socket of the running program is.
    QString socketPath() const;
    QString directory() const { return m_directory; }

    // The per-user folder, and the key of the data directory in use.
    static QString defaultDirectory();
    static QString defaultKey();
    // Makes the folder (mode 0700) or checks an existing one: it must be a real folder of this
    // user; its mode is set to 0700. False with the reason in *error otherwise.
    static bool prepareDirectory(const QString &directory, QString *error);

    // The message's wire form and its reading (tests).
    static QByteArray encode(const Message &message);
    static std::optional<Message> decode(const QByteArray &bytes);

signals:
    // A later start asked for the program to come forward (every hand-over but a payload's).
    void activationRequested();
    void urlReceived(const QUrl &url);
    void payloadReceived(const QVariantMap &payload);

private:
    bool handOver(const Message &message);
    void acceptConnection();
    void readFrom(QLocalSocket *socket);

    QString m_directory;
    QString m_key;
    Role m_role = Role::Alone;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace platform
