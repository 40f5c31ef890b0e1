#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The device's push token: 32 random bytes made once, on first use, and kept in a file of the
// data directory ("PushDeviceToken", readable by the user only), so that the device keeps its
// token from one start to the next. A file that is not exactly 32 bytes long is replaced by a
// new token (the log says so, never what the token is).
class PushDeviceToken
{
public:
    static constexpr qsizetype kLength = 32;
    static inline const QString kFileName = QStringLiteral("PushDeviceToken");

    // The token kept in `directory` (dataDirectory() when empty), made first when there is none.
    // Empty, with the reason in *error, when no token can be kept there.
    static QByteArray deviceToken(const QString &directory = QString(), QString *error = nullptr);
};

} // namespace platform
