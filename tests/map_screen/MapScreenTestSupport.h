/*
 * Builders for the map screen tests: feed rows with fixed flight details, aircraft and airports
 * whose positions and map points are set at once, a coordinate match within a tolerance, a runner
 * that steps the manual executor up to a diff's main-queue apply, and a position source the test
 * feeds by hand. planeAt and planeAtPoint build on rowAt, and airportAt sets its map point the
 * same way planeAt does.
 */
#pragma once

#include "core/feed/FeedRow.h"
#include "core/model/KVSantaPlane.h"
#include "core/model/QUILAirport.h"
#include "core/model/QUILPlane.h"

#include "platform/foundation/DispatchExecutor.h"
#include "platform/geo/Geometry.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cmath>
#include <memory>

namespace mapscreen {

// The labels of the main queue and the global queue on the manual executor.
inline const QString kMainQueueLabel = QStringLiteral("com.apple.main-thread");
inline const QString kGlobalQueueLabel = QStringLiteral("com.apple.root.default-qos");

// The comparison is strict, so a difference exactly equal to `tolerance` in either axis fails the
// match.
inline bool nearCoordinate(platform::Coordinate a, platform::Coordinate b, double tolerance = 1e-6)
{
    return std::abs(a.latitude - b.latitude) < tolerance && std::abs(a.longitude - b.longitude) < tolerance;
}

// Runs a merged reply's work up to the map screen diff's background step, leaving its
// main-queue apply waiting.
inline void runUpToTheDiffApply(platform::ManualExecutor &executor)
{
    while (executor.pending() > 0) {
        const QStringList labels = executor.pendingLabels();
        // Takes the first pending task that is not on the main queue, so background and other
        // queues drain before any main-queue task runs.
        qsizetype pick = -1;
        for (qsizetype i = 0; i < labels.size() && pick < 0; ++i)
            if (labels[i] != kMainQueueLabel)
                pick = i;
        // Only main-queue tasks are left: runs just the number pending now, so main-queue tasks
        // those enqueue stay waiting; then it runs the global-queue work they queued and stops,
        // leaving what that work posts back unrun.
        if (pick < 0) {
            const std::size_t mainCount = executor.pending(kMainQueueLabel);
            for (std::size_t i = 0; i < mainCount; ++i)
                executor.runNext(kMainQueueLabel);
            // The main-queue tasks queued no background step, so there is nothing further to
            // reach.
            if (executor.pending(kGlobalQueueLabel) == 0)
                break;
            executor.runAll(kGlobalQueueLabel);
            break;
        }
        // `pick` indexes the label list read at the top of this pass, so it names the same pending
        // task.
        executor.runAt(std::size_t(pick));
    }
}

// Registration is "G-" plus the first four characters of the hex upper-cased, e.g. "abc123" gives
// "G-ABC1". All other fields are fixed, so rows differ only in hex, position, data type and
// heading.
inline FeedRow rowAt(const QString &hex, platform::Coordinate c, int dataType = 0, double heading = 90.0)
{
    FeedRow row;
    row.adsHex = hex;
    row.planeType = QStringLiteral("B738");
    row.planeRoute = QStringLiteral("LHR-FRA");
    row.planeReg = QStringLiteral("G-") + hex.left(4).toUpper();
    row.planeFlightNo = QStringLiteral("CS") + hex;
    row.lat = c.latitude;
    row.lon = c.longitude;
    row.altitude = 30000.0;
    row.heading = heading;
    row.speed = 450.0;
    row.mtime = 1700000000.0;
    row.squawk = QStringLiteral("1234");
    row.dataType = dataType;
    row.planeActualFlightNo = QStringLiteral("FL") + hex;
    return row;
}

// An aircraft whose positions are set at once (the store sets them on the main queue later).
inline std::shared_ptr<QUILPlane> planeAt(const QString &hex, platform::Coordinate c)
{
    auto plane = QUILPlane::create(rowAt(hex, c));
    // Threaded coordinate, location and map point all come from `c`, so index queries see the
    // aircraft where the test put it without running the main queue.
    plane->setThreadedCoordinate(c);
    plane->updateLocation(c);
    plane->setMapPoint(platform::mapPointForCoordinate(c));
    return plane;
}

inline std::shared_ptr<QUILPlane> planeAtPoint(const QString &hex, platform::MapPoint p)
{
    // The point goes through a coordinate and back, so the aircraft's map point may differ from
    // `p` by rounding.
    return planeAt(hex, platform::coordinateForMapPoint(p));
}

inline std::shared_ptr<QUILAirport> airportAt(const QString &iata, platform::Coordinate c)
{
    // The list is positional: name, city, country, the code, the code with an E in front,
    // latitude, longitude.
    auto airport = QUILAirport::create(QVariantList{QStringLiteral("Airport ") + iata, QStringLiteral("City"),
                                                   QStringLiteral("Country"), iata, QStringLiteral("E") + iata,
                                                   c.latitude, c.longitude});
    airport->setMapPoint(platform::mapPointForCoordinate(c));
    return airport;
}

// A position source that answers only what the test hands it.
class HandFedPositionSource : public QGeoPositionInfoSource
{
public:
    // Reports every method, no minimum interval and never an error; start and stop only flip
    // `running` and requestUpdate does nothing, so positions arrive only through deliver().
    explicit HandFedPositionSource(QObject *parent) : QGeoPositionInfoSource(parent) {}

    QGeoPositionInfo lastKnownPosition(bool = false) const override { return m_last; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override { running = true; }
    void stopUpdates() override { running = false; }
    void requestUpdate(int = 0) override {}

    void deliver(platform::Coordinate c)
    {
        // The position is stored before the signal, so a slot that asks for lastKnownPosition()
        // gets the one just delivered.
        m_last = QGeoPositionInfo(QGeoCoordinate(c.latitude, c.longitude), QDateTime::currentDateTimeUtc());
        emit positionUpdated(m_last);
    }
    // The platform refuses access to the position.
    void refuse() { emit errorOccurred(AccessError); }

    // Lets a test check whether the screen has started or stopped updates.
    bool running = false;

private:
    QGeoPositionInfo m_last;
};

} // namespace mapscreen
