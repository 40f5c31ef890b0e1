#pragma once

#include "core/feed/FeedRow.h"
#include "core/model/QUILAnnotation.h"

#include "platform/foundation/NotificationCenter.h"

#include <QImage>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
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

    // --- creation by the feed merge ----------------------------------------------------------
    // The titles updateTitles() makes from a row for the given settings (no title: the display
    // type leaves the title as it was).
    struct Titles {
        std::optional<QString> title;
        QString subtitle;
    };
    static Titles makeTitles(const FeedRow &row, int displayType, int measureType);

    // The main-queue creation step of one new aircraft, worked out off the main thread.
    struct CreationStep {
        std::weak_ptr<QUILPlane> plane;
        const void *address = nullptr; // where the aircraft lives; only ever prefetched
        quint32 rowVersion = 0; // the feed values the step was worked out from
        platform::Coordinate position;
        platform::MapPoint mapPoint;
        Titles titles;
    };
    // The new aircraft of one feed reply. The settings the titles depend on are read once, when
    // the batch is made.
    struct CreationBatch {
        CreationBatch();
        int displayType = 0;
        int measureType = 0;
        std::vector<CreationStep> steps;
    };
    // A new aircraft whose creation step (positions, map point, titles: the same values the
    // task of create() sets) is prepared now and added to `batch` instead of being queued on its
    // own. Until finishCreations() has run it, the aircraft reads as create()'s does before its
    // task: zero coordinates and null texts.
    static std::shared_ptr<QUILPlane> create(const FeedRow &row, CreationBatch &batch);
    // Queues one main-queue task that runs the creation step of every aircraft of `batch`, in
    // the order they were made. An aircraft already gone is skipped; one whose feed values were
    // written again meanwhile gets its positions and titles from its present values.
    static void finishCreations(CreationBatch batch);

    // --- feed merge --------------------------------------------------------------------------
    // Writes the row's 13 feed values (not the hex code, not `timestamp`) and then sets
    // `threadedCoordinate` and `mapPoint` from them, all under one lock. Titles, `coordinate`
    // and the marker are not touched.
    void updateFromRow(const FeedRow &row);
    // The same; answers whether a text the aircraft filter reads (type, squawk, callsign,
    // flight number, route) changed.
    bool mergeRow(const FeedRow &row);
    // Bumped after every write of a feed value that does not come through the merge (the
    // setters, updatePlane()), so that a structure kept beside the store can tell that its copy
    // of the values may be stale.
    static quint64 outsideRowWrites();
    // `threadedCoordinate` = (lat, lon) and `mapPoint` from it.
    void updateThreadedCoord();
    // The 14-value update: the 13 feed values and `timestamp`, then updateThreadedCoord().
    void updatePlane(const FeedRow &row);
    // `coordinate` = (lat, lon) and `mapPoint` from it.
    void updateCoord();

    // --- positions ---------------------------------------------------------------------------
    platform::Coordinate coordinate() const override;
    platform::Coordinate threadedCoordinate() const;
    // Main thread: moves both positions (and `mapPoint`) to `location` unless both stand there
    // exactly; then, when a marker exists, updateGMapMarker(false).
    void updateLocation(platform::Coordinate location);
    // Longest time an estimate runs from its feed position, either way. A row that stopped
    // updating (out of coverage, a stale cache) or a clock far off would otherwise carry the
    // aircraft hundreds of miles along its heading; past this it stays at the estimate it had
    // reached. It must stay well above the age of any row a working feed carries: scheduled
    // (data type 1) rows arrive up to 5 minutes old and are replaced at the latest by the 120 s
    // whole-world poll, so a row can be about 7 minutes old before its successor comes, more
    // when a poll fails. 15 minutes leaves room for several failed polls and holds a row that
    // stopped updating to about 125 nm at 500 kt.
    static constexpr double kMaxEstimateSeconds = 900.0;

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
    // The heading step, the one rule that turns the marker images and decides their redraw: the
    // heading's integer value (platform::intValue: cut toward zero, saturated, NaN reads 0)
    // divided by 10, rounded half away from zero, times 10, limited to 0..360.
    static int headingStep(double heading);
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
    // Adds the creation step of `plane` to `batch`; called by the batch factories.
    static void prepareCreation(const std::shared_ptr<QUILPlane> &plane, CreationBatch &batch);

private:
    struct TitleObserverEntry;
    void notifyTitleObservers(const QString &title, const QString &subtitle);
    // Answers whether a text the aircraft filter reads changed.
    bool writeFeedValuesLocked(const FeedRow &row);
    // Stores the titles, tells the observers and hands them to the marker (updateTitles()).
    void applyTitles(const Titles &titles);
    void runCreationStep(CreationStep &step);
    // One main-queue task that copies the threaded texts to the marker.
    void pushTitlesToMarker();
    static void noteOutsideRowWrite();

    FeedRow m_row;
    platform::Coordinate m_coordinate;
    platform::Coordinate m_threadedCoordinate;
    QString m_threadedTitle;
    QString m_threadedSubtitle;
    QString m_searchCodeshare;
    int m_renderedHeading = -999;
    quint32 m_rowVersion = 0; // bumped by every write of the feed values

    platform::ObserverToken m_updateToken;
    std::unique_ptr<std::vector<std::shared_ptr<TitleObserverEntry>>> m_titleObservers;
    quint64 m_nextTitleObserverId = 1;
};
