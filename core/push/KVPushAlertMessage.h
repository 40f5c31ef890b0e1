#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The message of a pushed alert shown while the application is in front, read from the "alert"
// value of the payload's "aps" dictionary: the localized "loc-key" used as a format whose
// placeholders are filled, in order, from at most three "loc-args". The payload comes from
// outside: every value is type-checked, and the arguments are inserted as plain text, never
// read as a format.
class KVPushAlertMessage
{
public:
    static constexpr int kMaxArguments = 3;

    // nullopt when the alert is plain text, missing or of the wrong shape (nothing is shown).
    static std::optional<QString> message(const QVariant &alert);
};
