/*
 * Reads the launch command line into an optional kvkorvane: URL and an optional JSON payload.
 * launchOptions() later exposes the payload under "remoteNotification".
 */
#include "platform/services/LaunchArguments.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Log.h"
#include "platform/services/SingleInstance.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

LaunchArguments LaunchArguments::parse(const QStringList &arguments)
{
    LaunchArguments launch;
    // Every argument is checked, and each valid match replaces the last one, so the last valid
    // address wins.
    for (const QString &argument : arguments) {
        // The scheme exactly as written (QUrl would lower its case): "kvkorvane" only; any other
        // spelling is another scheme and is ignored.
        if (!argument.startsWith(SingleInstance::kScheme + QLatin1Char(':')))
            continue;
        // StrictMode makes malformed addresses invalid instead of letting them be repaired into
        // something else.
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid())
            launch.m_url = url;
        else
            log(QStringLiteral("Ignored a kvkorvane: address that is not a valid address"));
    }

    if (const std::optional<QString> text = optionValue(arguments, kPayloadOption)) {
        const QByteArray bytes = text->toUtf8();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        // The limit is measured in UTF-8 bytes and checked before the parse result, so a payload
        // that is too long is reported as too long even if it is also malformed.
        if (bytes.size() > kMaxPayloadBytes)
            logWarning(QStringLiteral("Ignored %@: longer than %@ bytes"), kPayloadOption, kMaxPayloadBytes);
        else if (error.error != QJsonParseError::NoError || !document.isObject())
            logWarning(QStringLiteral("Ignored %@: not a JSON object"), kPayloadOption);
        else
            launch.m_payload = document.object().toVariantMap();
    }
    return launch;
}

QVariantMap LaunchArguments::launchOptions() const
{
    QVariantMap options;
    // Without a valid payload the map is empty, not a map with an empty entry.
    if (m_payload)
        options.insert(QStringLiteral("remoteNotification"), *m_payload);
    return options;
}

} // namespace platform
