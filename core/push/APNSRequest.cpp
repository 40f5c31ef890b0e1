/*
 * Filters the form fields and posts them through the platform HTTP client, turning its result into
 * the delivered flag and body that the caller's completion takes.
 */
#include "core/push/APNSRequest.h"

#include "platform/foundation/Log.h"

platform::HttpFormFields APNSRequest::form(const QList<Field> &fields)
{
    platform::HttpFormFields out;
    for (const Field &field : fields) {
        // Example: a "token" field with empty text is dropped, while the fields around it stay in
        // their order.
        if (!field.second.isEmpty())
            out.append(field);
    }
    return out;
}

void APNSRequest::send(platform::Service service, const QString &path, const QList<Field> &fields,
                       Completion completion)
{
    const platform::HttpClient client(service);
    client.start(client.postForm(path, form(fields)), platform::HttpReplyKind::Text,
                 [completion = std::move(completion)](const platform::HttpResult &result) {
                     if (!result.success)
                         platform::log(QStringLiteral("fail! %@"), result.errorText);
                     // An empty completion is allowed; a failed request passes empty text, never
                     // the error text.
                     if (completion)
                         completion(result.success, result.success ? result.text : QString());
                 });
}
