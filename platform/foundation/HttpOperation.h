#pragma once

#include "platform/foundation/HttpRequest.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/OperationQueue.h"

#include <functional>
#include <memory>

namespace platform {

using HttpCompletion = std::function<void(const HttpResult &)>;

// The notification posted (no object) when a request fails because its host cannot be reached.
inline constexpr const char *kNetworkingRefreshFailNotification = "com.quillmere.networkingrefresh.fail";

// One HTTP request with its completion: the HTTP client's request operation, an asynchronous
// Operation that can be put on an OperationQueue or started directly with start().
//
// Made by HttpClient::operation() (not started) or HttpClient::start() (started at once).
//
// - The network work always runs on the main thread (its QNetworkAccessManager lives there);
//   start() and cancel() may be called from any thread. A started operation keeps itself alive
//   until it is finished, so the caller need not hold it.
// - The completion runs exactly once, on the main thread, unless the operation is cancelled:
//   after cancel() has returned the completion never runs. (Called on the main thread this
//   holds without exception; called from another thread, a completion that is already running
//   on the main thread finishes.)
// - The operation is finished after its completion has run, or once it is cancelled (a running
//   request is aborted first), so a queue of width one then starts the next operation. The
//   Operation completion block (setCompletionBlock) runs at that point, on the main thread.
// - While its request is out the operation counts itself in NetworkActivity, unless the
//   request's showsActivity is off.
// - The reply body is read up to the request's maxBodySize (by default defaultMaxBodySize() of
//   the reply kind): a reply that announces or delivers more is aborted there, logged, and
//   fails with HttpError::TooLarge without its body.
// - A host that cannot be reached posts kNetworkingRefreshFailNotification through the default
//   NotificationCenter, before the completion runs.
class HttpOperation : public Operation {
public:
    static std::shared_ptr<HttpOperation> create(HttpRequest request, HttpReplyKind kind,
                                                 HttpCompletion completion);
    ~HttpOperation() override;

    bool isAsynchronous() const override { return true; }

    // Blocks until finished. On the main thread it runs the event loop while it waits (the
    // request itself needs the main thread); elsewhere it waits like Operation. Start or queue
    // the operation first.
    void waitUntilFinished();

    const HttpRequest &request() const;
    HttpReplyKind replyKind() const;

    // The result once the completion has run (an empty result before, and for a cancelled
    // operation).
    HttpResult result() const;

protected:
    void main() override;
    void cancelled() override;

private:
    HttpOperation(HttpRequest request, HttpReplyKind kind, HttpCompletion completion);

    std::shared_ptr<HttpOperation> self();
    void startOnMainThread();
    void abortOnMainThread();
    void readBody();
    void replyFinished();
    void deliver(HttpResult result);
    void end();

    struct State;
    std::unique_ptr<State> d;
};

} // namespace platform
