#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// The text of a push payload's "alert" dictionary, as the platform shows it: the localized
// "loc-key" used as a format whose placeholders are filled, in order, from the "loc-args".
//
// The payload comes from outside: every value is type-checked, the format goes through
// platform::format() and the arguments are inserted as plain text, never read as a format.
// Text and number arguments keep their text; any other argument keeps its place with no text.
class PushAlertText
{
public:
    // nullopt when the alert is not a dictionary or has no text "loc-key". At most
    // `maxArguments` arguments are used (all of them when negative).
    static std::optional<QString> localizedText(const QVariant &alert, int maxArguments = -1);
};

} // namespace platform
