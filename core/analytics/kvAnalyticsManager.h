#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The thin wrapper over the usage-analytics client.
//
// Every event is written to the log and kept in recordedEvents(). Events are sent to the
// analytics service only when an application key is configured (platform::ServiceKeys); the key
// itself is never logged.
class kvAnalyticsManager
{
public:
    static kvAnalyticsManager &sharedInstance();

    kvAnalyticsManager(const kvAnalyticsManager &) = delete;
    kvAnalyticsManager &operator=(const kvAnalyticsManager &) = delete;

    // Starts the client with the application key and the analytics host's address.
    void startAnalytics();
    bool isStarted() const { return m_started; }
    // Whether events leave the process (a key was configured when the client started).
    bool isSending() const { return m_sending; }

    // Records one event with a count.
    void logEventWithName(const QString &name, int count);

    // Every event recorded in this process, oldest first: (name, count).
    QList<QPair<QString, int>> recordedEvents() const { return m_events; }
    void clearRecordedEvents() { m_events.clear(); }

private:
    kvAnalyticsManager() = default;
    void send(const QString &name, int count);

    bool m_started = false;
    bool m_sending = false;
    QList<QPair<QString, int>> m_events;
};
