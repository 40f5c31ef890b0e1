/*
 * Reads the device token file and returns it when it holds exactly 32 bytes; otherwise it makes a
 * new random token and writes it atomically, readable by the owner only. On failure it returns
 * empty, and the reason names only the folder.
 */
#include "platform/services/PushDeviceToken.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace platform {

QByteArray PushDeviceToken::deviceToken(const QString &directory, QString *error)
{
    const QString folder = directory.isEmpty() ? dataDirectory() : directory;
    const QString path = QDir(folder).filePath(kFileName);

    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        // One byte more than the length is read, so a longer file (33 bytes read) counts as
        // damaged as well.
        const QByteArray kept = existing.read(kLength + 1);
        if (kept.size() == kLength)
            return kept;
        logWarning(QStringLiteral("The push device token file is damaged; a new token is made"));
    }

    QByteArray token(kLength, Qt::Uninitialized);
    // The 32 bytes are filled as eight 32-bit words from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(token.data()), kLength / 4);

    QDir().mkpath(folder);
    // QSaveFile replaces the old file only on commit(), so a failed write leaves what was there
    // before.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(token) == kLength
        && file.commit();
    if (!written) {
        if (error)
            *error = QStringLiteral("The push device token cannot be kept in %1: %2").arg(folder, file.errorString());
        return QByteArray();
    }
    return token;
}

} // namespace platform
