/*
 * Hands the alert value to the platform localizer, capped at kMaxArguments arguments.
 */
#include "core/push/KVPushAlertMessage.h"

#include "platform/foundation/PushAlertText.h"

std::optional<QString> KVPushAlertMessage::message(const QVariant &alert)
{
    return platform::PushAlertText::localizedText(alert, kMaxArguments);
}
