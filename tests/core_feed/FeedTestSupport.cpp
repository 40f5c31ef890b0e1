/*
 * Support code for the feed tests: it reads and parses fixtures, builds reply JSON in code, fakes
 * the transport and records the feed's notifications. FakeTransport::install swaps in an operation
 * factory, so each feed request becomes a FakeFeedOperation kept in a list behind a mutex. The
 * test picks one with last() or operations() and answers it with reply() or fail(), which runs the
 * feed's completion on the calling thread. mergeReply skips the transport: it hands the body to
 * handleReply and then drains the ManualWorld, so the merge is complete when it returns.
 */
#include "tests/core_feed/FeedTestSupport.h"

#include "core/feed/kvFeedParser.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Value.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace feedtest {

// An unreadable or missing file gives an empty byte array, so a wrong fixture name reaches the
// parser as empty input rather than failing here.
QByteArray fixture(const QString &name)
{
    QFile file(korvane::test::dataPath(QStringLiteral("core_feed/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

FeedReplyPtr parsedFixture(const QString &name)
{
    // Only the parse result's planes are kept; the rest of what kvFeedParser returns is dropped.
    return kvFeedParser::parse(fixture(name)).planes;
}

FeedReplyPtr parsedBody(const QByteArray &body)
{
    return kvFeedParser::parse(body).planes;
}

QByteArray rowJson(const QString &type, const QString &route, const QString &reg, const QString &callsign,
                   double lat, double lon, double altitude, double heading, double speed, double mtime,
                   const QString &squawk, int dataType, const QString &flightNo)
{
    // The array order is the feed row's column order, and the compact form has no spaces, e.g.
    // ["A320","EGLL-LFPG",...].
    QJsonArray row{type, route, reg, callsign, lat, lon, altitude, heading, speed, mtime, squawk, dataType, flightNo};
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

QByteArray replyJson(const std::vector<std::pair<QString, QByteArray>> &rows)
{
    QByteArray out = "{\"planes\":{";
    bool first = true;
    for (const auto &[hex, row] : rows) {
        // A comma goes before every pair but the first; an empty list gives {"planes":{}}.
        if (!first)
            out += ',';
        first = false;
        // Serialising ["A1"] gives ["A1"] with JSON quoting and escaping; mid(1).chopped(1) strips
        // the brackets, leaving the quoted key "A1". The row text is inserted as given, without
        // validation.
        out += QJsonDocument(QJsonArray{hex}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        out += ':';
        out += row;
    }
    out += "}}";
    return out;
}

QByteArray replyWithHexes(const QStringList &hexes, double altitude)
{
    std::vector<std::pair<QString, QByteArray>> rows;
    for (const QString &hex : hexes) {
        // Only the hex and the altitude vary between rows: for "B2" the reg is "G-B2", the
        // callsign "CSB2" and the flight number "FNB2".
        rows.emplace_back(hex, rowJson(QStringLiteral("A320"), QStringLiteral("EGLL-LFPG"), QStringLiteral("G-") + hex,
                                       QStringLiteral("CS") + hex, 51.0, -0.5, altitude, 90.0, 300.0,
                                       1700000000.0, QStringLiteral("1234"), 0, QStringLiteral("FN") + hex));
    }
    return replyJson(rows);
}

QString FakeFeedOperation::pathAndQuery() const
{
    // A path "/x" with query "a=1" gives "/x?a=1"; the '?' is added even when the query is empty.
    return m_request.url.path() + QLatin1Char('?') + m_request.url.query(QUrl::FullyEncoded);
}

bool FakeFeedOperation::reply(const QByteArray &body)
{
    // A cancelled operation never runs its completion; the false return lets a test assert that
    // the feed cancelled it.
    if (isCancelled())
        return false;
    platform::HttpResult result;
    result.success = true;
    result.statusCode = 200;
    result.url = m_request.url;
    result.body = body;
    result.contentType = "application/json";
    if (m_completion)
        m_completion(result);
    // The operation finishes only after the completion has run, so the feed sees the result before
    // the operation ends.
    finish();
    return true;
}

bool FakeFeedOperation::fail(const QString &errorText)
{
    if (isCancelled())
        return false;
    platform::HttpResult result;
    result.success = false;
    // Every failure is reported as a timeout carrying the given text, with no status code or body.
    result.error = platform::HttpError::TimedOut;
    result.errorText = errorText;
    result.url = m_request.url;
    if (m_completion)
        m_completion(result);
    finish();
    return true;
}

void FakeTransport::install(kvLiveDataManager &feed)
{
    // The lambda captures this, so the transport must outlive the feed's use of the factory; the
    // mutex guards the list against requests made on other threads.
    feed.setOperationFactory([this](const platform::HttpRequest &request, platform::HttpCompletion completion) {
        auto operation = std::make_shared<FakeFeedOperation>(request, std::move(completion));
        std::lock_guard guard(m_mutex);
        m_operations.push_back(operation);
        return operation;
    });
}

std::vector<std::shared_ptr<FakeFeedOperation>> FakeTransport::operations() const
{
    std::lock_guard guard(m_mutex);
    // A copy is returned, so callers can iterate without holding the lock.
    return m_operations;
}

std::shared_ptr<FakeFeedOperation> FakeTransport::last() const
{
    std::lock_guard guard(m_mutex);
    // Null when the feed has made no request yet.
    return m_operations.empty() ? nullptr : m_operations.back();
}

std::size_t FakeTransport::count() const
{
    std::lock_guard guard(m_mutex);
    return m_operations.size();
}

QStringList FakeTransport::paths() const
{
    QStringList out;
    for (const auto &operation : operations())
        out.append(operation->pathAndQuery());
    return out;
}

NotificationRecorder::NotificationRecorder()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    for (const QString &name : {kvLiveDataManager::kJsonUpdatedNotification, kvLiveDataManager::kDataUpdateNotification,
                                kvLiveDataManager::kAPNSProcessedNotification,
                                kvLiveDataManager::kAPNSNotPresentNotification,
                                kvLiveDataManager::kLaunchProcessedNotification,
                                kvLiveDataManager::kPurgePlanesNotification}) {
        // Each name gets its own observer and token. The callback may run on the posting thread,
        // which is why m_names is locked.
        m_tokens.push_back(center.addObserver(name, nullptr, [this](const platform::Notification &n) {
            std::lock_guard guard(m_mutex);
            m_names.append(n.name);
        }));
    }
}

NotificationRecorder::~NotificationRecorder()
{
    // Removing the observers keeps callbacks, which capture this, from running after destruction.
    for (const auto &token : m_tokens)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

QStringList NotificationRecorder::names() const
{
    std::lock_guard guard(m_mutex);
    return m_names;
}

int NotificationRecorder::count(const QString &name) const
{
    std::lock_guard guard(m_mutex);
    return int(m_names.count(name));
}

void NotificationRecorder::clear()
{
    std::lock_guard guard(m_mutex);
    m_names.clear();
}

void mergeReply(ManualWorld &world, kvLiveDataManager &feed, kvLiveDataManager::RequestKind kind,
                const QByteArray &body)
{
    // Only success, status and body are set; no URL or content type, unlike
    // FakeFeedOperation::reply.
    platform::HttpResult result;
    result.success = true;
    result.statusCode = 200;
    result.body = body;
    // handleReply queues the work, so the merge is only complete once drain has run the queued
    // steps.
    feed.handleReply(kind, result);
    world.drain();
}

QStringList storedHexes(const kvLiveDataManager &feed)
{
    QStringList hexes;
    for (const auto &plane : feed.getPlaneArray())
        hexes.append(plane->adsHex());
    // Sorting makes comparisons independent of the store's slot order.
    std::sort(hexes.begin(), hexes.end());
    return hexes;
}

} // namespace feedtest
