#pragma once

#include "core/FeedRow.h"
#include "core/QUILAnnotation.h"

#include "platform/foundation/NotificationCenter.h"

#include <QImage>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

// One tracked aircraft: the values of its latest feed row, the two positions the map engines
// show, the title and subtitle of its marker and the bookkeeping of its rendered icon.
//
// Made only by the feed merge through create() (KVSantaPlane::create() for data type 99) and
// held by std::shared_ptr. The merge writes on the feed's serial queue while the main thread
// and other queues read: every field sits behind the object's one small lock, and every read
// answers a whole value (snapshot() copies them all at one moment). Marker changes run on the
// main queue only.
class QUILPlane : public QUILAnnotation
{
public:
    // Every field at one moment.
    struct Snapshot {
        FeedRow row; // the feed values, the hex code and `timestamp`
        platform::Coordinate coordinate;         // main-thread position (platform map)
        platform::Coordinate threadedCoordinate; // feed / move-loop position
        platform::MapPoint mapPoint;
        QString threadedTitle;    // null until the first updateTitles()
        QString threadedSubtitle; // null until the first updateTitles()
        QString searchCodeshare;  // null until the search screen sets it
        int renderedHeading = -999;
        bool addedAsAnnotation = false;
    };

    // Told after updateTitles() changed the title or the subtitle, on the thread that ran it.
    using TitleObserver = std::function<void(const QString &title, const QString &subtitle)>;

    // The marker artwork comes from the marker image renderer, which installs these hooks.
    // Without them the plane image array is empty and the marker image null.
    struct MarkerImageHooks {
        // [icon name (QString), colour letter (QString), int value of the heading (int)]
        std::function<QVariantList(const QUILPlane &)> planeImageArray;
        // The second engine's marker image; stores the rotation it used with
        // setRenderedHeading().
        std::function<QImage(QUILPlane &)> annotationImage;
    };
    static void setMarkerImageHooks(MarkerImageHooks hooks);

    // A new aircraft from a feed row (the row's `timestamp` included). Its coordinates are
    // zero and its texts null until a task queued on the main queue has set `coordinate` and
    // `threadedCoordinate` to the row's position, `mapPoint` from it, and run updateTitles().
    static std::shared_ptr<QUILPlane> create(const FeedRow &row);
    ~QUILPlane() override;

    // --- feed merge --------------------------------------------------------------------------
    // Writes the row's 13 feed values (not the hex code, not `timestamp`) and then sets
    // `threadedCoordinate` and `mapPoint` from them, all under one lock. Titles, `coordinate`
    // and the marker are not touched.
    void updateFromRow(const FeedRow &row);
    // `threadedCoordinate` = (lat, lon) and `mapPoint` from it.
    void updateThreadedCoord();
    // The 14-value update: the 13 feed values and `timestamp`, then updateThreadedCoord().
    void updatePlane(const FeedRow &row);
    // `coordinate` = (lat, lon) and `mapPoint` from it.
    void updateCoord();

    // --- positions ---------------------------------------------------------------------------
    platform::Coordinate coordinate() const override;
    platform::Coordinate threadedCoordinate() const;
    // Main thread: moves both positions to `location` unless it equals `coordinate` exactly;
    // then, when a marker exists, updateGMapMarker(false).
    void updateLocation(platform::Coordinate location);
    // The dead-reckoned position now, on the server's clock (kvTimeManager); the feed position
    // when the aircraft is not moved or the estimate is not a valid coordinate.
    platform::Coordinate estimateCoord() const;
    // The same for a given local time (Unix seconds) and server clock offset (seconds).
    platform::Coordinate estimateCoordAt(double localNow, double offset) const;
    // `threadedCoordinate`.
    platform::Coordinate actualCoord() const;
    // Seconds from `mtime` to now.
    double planeAge() const;

    // --- texts -------------------------------------------------------------------------------
    // Rebuilds the title and subtitle from the settings `DisplayType` and `MeasureType`; tells
    // the title observers when either changed; then, when a marker exists and the aircraft is
    // on the map, queues a main-queue task that copies both to the marker.
    void updateTitles();
    // `threadedTitle` / `threadedSubtitle`, or the localized "Unknown" while null.
    QString title() const override;
    QString subtitle() const override;
    QString threadedTitle() const;
    QString threadedSubtitle() const;

    quint64 addTitleObserver(TitleObserver observer);
    void removeTitleObserver(quint64 id);

    // Follows "com.quillmere.dataupdate" with updateTitles() on the posting thread (the
    // selected aircraft); removeUpdate() stops it. Adding twice keeps one registration.
    void addUpdate();
    void removeUpdate();
    bool isObservingUpdates() const;

    // --- marker ------------------------------------------------------------------------------
    // The heading's marker step: the integer heading / 10, rounded half away from zero, times
    // 10, limited to 0..360.
    static int headingStep(int heading);
    // Whether the marker icon must be redrawn for the heading of getPlaneImageArray(); stores
    // the new step in `renderedHeading` when it answers true.
    bool needsRedraw();
    // When a marker exists and the aircraft is on the map: one main-queue task that sets the
    // marker's icon (when `force` or needsRedraw()), then its position (`threadedCoordinate`),
    // title and snippet (the threaded texts).
    void updateGMapMarker(bool force) override;
    QVariantList getPlaneImageArray() const;
    QImage annotationImage() override;

    // The debug description (hex code, feed values, marker).
    QString description() const;

    // --- accessors (each answers a whole value) ----------------------------------------------
    Snapshot snapshot() const;
    FeedRow row() const;
    // Runs `reader` on the feed values under the aircraft's lock, without copying them: for
    // scans over every aircraft, where copying the texts would cost more than reading them.
    // `reader` must not call back into this aircraft.
    template <typename Reader>
    auto readRow(Reader &&reader) const
    {
        std::lock_guard lock(m_lock);
        return reader(static_cast<const FeedRow &>(m_row));
    }
    QString adsHex() const;
    QString planeType() const;
    QString planeRoute() const;
    QString planeReg() const;
    QString planeFlightNo() const;
    double lat() const;
    double lon() const;
    double altitude() const;
    double heading() const;
    double speed() const;
    double mtime() const;
    QString squawk() const;
    int dataType() const;
    QString planeActualFlightNo() const;
    QString timestamp() const;
    QString searchCodeshare() const;
    int renderedHeading() const;

    void setPlaneType(const QString &v);
    void setPlaneRoute(const QString &v);
    void setPlaneReg(const QString &v);
    void setPlaneFlightNo(const QString &v);
    void setLat(double v);
    void setLon(double v);
    void setAltitude(double v);
    void setHeading(double v);
    void setSpeed(double v);
    void setMtime(double v);
    void setSquawk(const QString &v);
    void setDataType(int v);
    void setPlaneActualFlightNo(const QString &v);
    void setTimestamp(const QString &v);
    void setSearchCodeshare(const QString &v);
    void setRenderedHeading(int v);
    void setThreadedCoordinate(platform::Coordinate c);

protected:
    explicit QUILPlane(const FeedRow &row);
    // Queues the creation task on the main queue; called by the factories once the object is
    // owned by a shared_ptr.
    static void finishCreation(const std::shared_ptr<QUILPlane> &plane);

private:
    struct TitleObserverEntry;
    void notifyTitleObservers(const QString &title, const QString &subtitle);
    void writeFeedValuesLocked(const FeedRow &row);

    FeedRow m_row;
    platform::Coordinate m_coordinate;
    platform::Coordinate m_threadedCoordinate;
    QString m_threadedTitle;
    QString m_threadedSubtitle;
    QString m_searchCodeshare;
    int m_renderedHeading = -999;

    platform::ObserverToken m_updateToken;
    std::unique_ptr<std::vector<std::shared_ptr<TitleObserverEntry>>> m_titleObservers;
    quint64 m_nextTitleObserverId = 1;
};
