#pragma once

#include "core/feed/FeedReply.h"
#include "core/feed/kvLiveDataManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/HttpResult.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/TimerScheduler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace feedtest {

// The bytes of a fixture under tests/data/core_feed.
QByteArray fixture(const QString &name);
// A fixture read by kvFeedParser (its "planes"; null when it has none).
FeedReplyPtr parsedFixture(const QString &name);
// A body read by kvFeedParser.
FeedReplyPtr parsedBody(const QByteArray &body);

// A feed row built in code: [type, route, reg, callsign, lat, lon, alt, heading, speed, mtime,
// squawk, dataType, flightNo] as JSON text.
QByteArray rowJson(const QString &type, const QString &route, const QString &reg, const QString &callsign,
                   double lat, double lon, double altitude, double heading, double speed, double mtime,
                   const QString &squawk, int dataType, const QString &flightNo);
// {"planes": {hex: row, ...}} from (hex, row json) pairs.
QByteArray replyJson(const std::vector<std::pair<QString, QByteArray>> &rows);
// A reply with simple rows for the given hex codes (callsign "CS" + hex).
QByteArray replyWithHexes(const QStringList &hexes, double altitude = 10000.0);

// A feed request operation that never touches the network: it records its request, and the test
// answers it by hand (the completion runs on the calling thread, unless the operation was
// cancelled).
class FakeFeedOperation : public platform::Operation
{
public:
    FakeFeedOperation(platform::HttpRequest request, platform::HttpCompletion completion)
        : m_request(std::move(request)), m_completion(std::move(completion))
    {
    }

    bool isAsynchronous() const override { return true; }
    const platform::HttpRequest &request() const { return m_request; }
    QString pathAndQuery() const;
    bool wasStarted() const { return m_started; }

    // Answers with a 200 reply holding `body`; false (and nothing happens) when cancelled.
    bool reply(const QByteArray &body);
    // Answers with a failure.
    bool fail(const QString &errorText);

protected:
    void main() override { m_started = true; }
    void cancelled() override
    {
        if (isExecuting())
            finish();
    }

private:
    platform::HttpRequest m_request;
    platform::HttpCompletion m_completion;
    bool m_started = false;
};

// Installs itself as a feed's operation factory and keeps every operation made.
class FakeTransport
{
public:
    void install(kvLiveDataManager &feed);
    std::vector<std::shared_ptr<FakeFeedOperation>> operations() const;
    std::shared_ptr<FakeFeedOperation> last() const;
    std::size_t count() const;
    QStringList paths() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<FakeFeedOperation>> m_operations;
};

// Records the names of the feed's notifications, as posted (on the posting thread).
class NotificationRecorder
{
public:
    NotificationRecorder();
    ~NotificationRecorder();
    QStringList names() const;
    int count(const QString &name) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QStringList m_names;
    std::vector<platform::ObserverToken> m_tokens;
};

// Every dispatch queue and timer of the test runs by hand.
struct ManualWorld {
    std::shared_ptr<platform::ManualExecutor> executor = std::make_shared<platform::ManualExecutor>();
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedExecutor scopedExecutor{executor};
    platform::ScopedTimerScheduler scopedClock{clock};

    // Runs every queued step (the operation queue's starts, the parse, the merge, the main-queue
    // hand-overs and the completion) until nothing is left.
    std::size_t drain() { return executor->runAll(); }
};

// Hands `body` to the feed as the reply of `kind` and runs everything that follows.
void mergeReply(ManualWorld &world, kvLiveDataManager &feed, kvLiveDataManager::RequestKind kind,
                const QByteArray &body);

// The hex codes in the store, sorted.
QStringList storedHexes(const kvLiveDataManager &feed);

} // namespace feedtest
