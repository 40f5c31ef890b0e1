/*
 * Keeps a queue of push payloads for each device token; injections fill the queues and
 * long-polling clients drain them. This file also parses an injection body and renders the reply
 * to a poll. push and take share one mutex and condition variable. push appends a payload and
 * wakes every waiter. take waits only while its token's queue is empty and the cap on waiting
 * polls allows, then removes the whole queue. shutdown sets a flag that the waiters' predicate
 * checks, so every current and later wait ends at once.
 */
#include "tools/feedsim/src/PushRelay.h"

#include "tools/feedsim/src/Params.h"
#include "tools/feedsim/src/Render.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <iterator>

namespace feedsim {

void PushRelay::push(const std::string &token, std::string payload)
{
    {
        std::lock_guard lock(m_mutex);
        // operator[] creates the queue on the first push for a token.
        auto &queue = m_queues[token];
        queue.push_back(std::move(payload));
        // Past kMaxPending the oldest payloads are dropped: the 101st push for a token drops its
        // first payload.
        while (queue.size() > kMaxPending)
            queue.pop_front();
    }
    // The waiters are notified after the lock is released. Every waiter wakes, but each one
    // rechecks only its own token.
    m_cv.notify_all();
}

std::vector<std::string> PushRelay::take(const std::string &token, std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    auto ready = [&] {
        const auto it = m_queues.find(token);
        return m_shutdown || (it != m_queues.end() && !it->second.empty());
    };
    // A poll waits only when nothing is ready, it asked for a wait, and fewer than kMaxWaiting
    // polls are already waiting. Otherwise it answers at once, possibly with nothing.
    if (!ready() && wait.count() > 0 && m_waiting < kMaxWaiting) {
        ++m_waiting;
        m_cv.wait_for(lock, wait, ready);
        --m_waiting;
    }
    std::vector<std::string> out;
    const auto it = m_queues.find(token);
    if (it == m_queues.end())
        return out;
    out.assign(std::make_move_iterator(it->second.begin()), std::make_move_iterator(it->second.end()));
    // The drained entry is erased, so tokens whose queues were taken leave no empty queue behind
    // in the map.
    m_queues.erase(it);
    return out;
}

std::size_t PushRelay::pending(const std::string &token) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_queues.find(token);
    return it == m_queues.end() ? 0 : it->second.size();
}

int PushRelay::waitingPolls() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void PushRelay::clear()
{
    std::lock_guard lock(m_mutex);
    m_queues.clear();
}

void PushRelay::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
    }
    m_cv.notify_all();
}

bool parsePushInjection(std::string_view body, std::string &token, std::string &payload, std::string &error)
{
    // The raw body may be up to four times the payload limit, leaving room for the token and for
    // whitespace. Longer bodies are refused without being parsed.
    if (body.size() > 4 * PushRelay::kMaxPayloadBytes) {
        error = "the body is too large";
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(body.data(), qsizetype(body.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = "the body must be a JSON object {\"token\": ..., \"payload\": {...}}";
        return false;
    }
    const QJsonObject object = doc.object();
    const QJsonValue tokenValue = object.value(QStringLiteral("token"));
    if (!tokenValue.isString() || !isDeviceToken(tokenValue.toString().toStdString())) {
        error = "token must be 64 lower-case hex digits";
        return false;
    }
    const QJsonValue payloadValue = object.value(QStringLiteral("payload"));
    if (!payloadValue.isObject()) {
        error = "payload must be a JSON object";
        return false;
    }
    // The payload is re-serialised compactly, so the limit applies to compact text: a payload of
    // 4096 bytes can arrive padded with spaces in a body of up to 16384 bytes.
    const QByteArray text = QJsonDocument(payloadValue.toObject()).toJson(QJsonDocument::Compact);
    if (size_t(text.size()) > PushRelay::kMaxPayloadBytes) {
        error = "payload must not be longer than " + std::to_string(PushRelay::kMaxPayloadBytes) + " bytes";
        return false;
    }
    token = tokenValue.toString().toStdString();
    payload = text.toStdString();
    return true;
}

std::string renderPushList(const std::vector<std::string> &payloads, bool badRows)
{
    static constexpr const char *kMalformed[] = {
        "\"not a payload\"",
        "{\"aps\":\"Alert for 7700\",\"custom\":[\"adshex\"]}",
        "{\"aps\":{\"alert\":{\"loc-key\":5,\"loc-args\":\"G-ABCD\"},\"sound\":[]},\"custom\":{\"adshex\":12}}",
    };
    // With badRows, the three malformed entries take turns before the first payload and after each
    // payload.
    return renderArray(payloads, badRows ? std::span<const char *const>(kMalformed) : std::span<const char *const>());
}

} // namespace feedsim
