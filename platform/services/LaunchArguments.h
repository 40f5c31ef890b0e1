#pragma once

#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace platform {

// What the program was started with beyond its options: a "kvkorvane:" address (as the desktop
// passes it when such a link is opened) and a push payload (`--push-payload JSON`, a JSON object
// of at most kMaxPayloadBytes, the stand-in for a push that starts the program). A payload that
// does not fit is refused with a log line and the program starts without it.
class LaunchArguments
{
public:
    static constexpr qsizetype kMaxPayloadBytes = 4096;
    static inline const QString kPayloadOption = QStringLiteral("--push-payload");

    // Reads the arguments (argv[0] included or not).
    static LaunchArguments parse(const QStringList &arguments);

    QUrl url() const { return m_url; }
    std::optional<QVariantMap> pushPayload() const { return m_payload; }

    // The launch options for the application delegate: "remoteNotification" holds the payload.
    QVariantMap launchOptions() const;

private:
    QUrl m_url;
    std::optional<QVariantMap> m_payload;
};

} // namespace platform
