#pragma once

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ServiceAddresses.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// One request of the push alert service: a form POST (UTF-8, the HTTP client's default
// headers) to a path below a service's configured address, answered on the main thread.
class APNSRequest
{
public:
    using Field = QPair<QString, QString>;
    // delivered: a reply with a success status arrived; body: its text (empty otherwise).
    using Completion = std::function<void(bool delivered, const QString &body)>;

    // The fields that have a value, in their order. A field with no value (an empty text) is
    // left out on its own; the fields after it are still sent.
    static platform::HttpFormFields form(const QList<Field> &fields);

    // Sends the form; nothing waits for the reply. A transport failure or an error status is
    // written to the log as "fail! <description>" (never with the form, which holds the device
    // token) and reported as not delivered.
    static void send(platform::Service service, const QString &path, const QList<Field> &fields,
                     Completion completion = {});
};
