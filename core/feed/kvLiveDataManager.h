#pragma once

#include "core/feed/FeedReply.h"
#include "core/model/QUILPlane.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/HttpRequest.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/geo/Geometry.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The live aircraft feed and its aircraft store.
//
// Requests: a whole-world request at start and every 120 s (while the setting AutoRefresh is on),
// a request for the map's bounds every 20 s, and the fast start (the map's bounds, once, before
// the first reply). Each is a POST of "/APPAPI/planeUpdateFAA.php?..." (paths by kvFeedRequest)
// to the app API host, one at a time on `sharedQueue` (a new request cancels the pending one).
// The map's bounds are kept as a platform::GeoBounds ([north, south, east, west] in degrees).
//
// Replies: the body is read off the main thread (kvFeedParser, on the queue
// "com.quillmere.feedparse", so replies are read in the order they arrived) into validated rows;
// the main thread then hands them to parseLiveData(), which queues the reply's merge tasks on
// the serial queue "com.quillmere.serialqueue", followed by its removal pass, all in one
// dispatch group; when the group is done a task on the global queue posts
// "com.quillmere.livedata.jsonupdated" and "com.quillmere.dataupdate" and reports a waiting push
// or launch flight. Because every reply's tasks and its removal pass are queued in turn, replies
// merge strictly one after the other, and a new aircraft is stored by its own merge task, so two
// replies back to back never make two objects for one hex code.
//
// The store is a kvPlaneStore, confined to the serial queue: the merge tasks and the removal
// pass run there, and every reader below runs the store's reader in a synchronous task there
// (a filtered getPlaneArray() scans the store's compact filter records on the queue and copies
// out only the aircraft that pass). New aircraft get their main-queue creation step in one task
// per reply, ahead of the reply's notifications, so that the main thread's share of a
// whole-world reply stays small. Timers, request building and the reply handlers run on the
// main thread.
class kvLiveDataManager
{
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;

    // Makes the operation that sends one feed request; `completion` must run on the main thread
    // unless the operation was cancelled. The default wraps a platform::HttpOperation reading the
    // raw body; tests install their own.
    using OperationFactory = std::function<platform::OperationPtr(const platform::HttpRequest &,
                                                                  platform::HttpCompletion)>;

    // The three kinds of request and how their replies merge.
    enum class RequestKind { WholeWorld, BoundsPoll, FastStart };

    static constexpr double kPollInterval = 120.0;  // whole-world timer, seconds
    static constexpr double kDeltaInterval = 20.0;  // bounds timer, seconds
    static constexpr int kWholeWorldTimeoutMs = 20000;
    // The largest feed reply read, in bytes (every kind of request): a whole-world reply of
    // 40,000 aircraft is about 10 MB. A larger reply fails without being read further.
    static constexpr qint64 kMaxReplySize = 64 * 1024 * 1024;

    // Notifications, posted with no object from the global queue after a merge.
    static inline const QString kJsonUpdatedNotification = QStringLiteral("com.quillmere.livedata.jsonupdated");
    static inline const QString kDataUpdateNotification = QStringLiteral("com.quillmere.dataupdate");
    static inline const QString kAPNSProcessedNotification = QStringLiteral("com.quillmere.apns.processed");
    static inline const QString kAPNSNotPresentNotification =
        QStringLiteral("com.quillmere.apns.processed.notpresent");
    static inline const QString kLaunchProcessedNotification = QStringLiteral("com.quillmere.launch.processed");
    // Posted by the filter screen when it closes (never by the feed); the map screens then
    // rebuild their markers from getPlaneArray().
    static inline const QString kPurgePlanesNotification = QStringLiteral("com.quillmere.purgeplanes");

    static kvLiveDataManager &sharedInstance();

    // A feed of its own (tests); the application uses sharedInstance().
    kvLiveDataManager();
    ~kvLiveDataManager();
    kvLiveDataManager(const kvLiveDataManager &) = delete;
    kvLiveDataManager &operator=(const kvLiveDataManager &) = delete;

    // --- requests and timers (main thread) -------------------------------------------------
    void startTimer();
    void stopTimer();
    void updateLiveDataFromServer();
    void updateLiveDataFromServerWithTimer();
    void updateLiveDataFromServerWithCurrentBounds();
    // The fast start: nothing once a reply has been handled; else stores the bounds and asks
    // for them. No bounds ("No array") or bounds that are not finite ("Out of bounds") end the
    // fast start without a request.
    void updateLiveDataFromServerWithBounds(const std::optional<platform::GeoBounds> &bounds);

    // The request paths for the present settings and state.
    QString wholeWorldPath() const;
    QString boundsPath(const platform::GeoBounds &bounds) const;

    // --- aircraft store ----------------------------------------------------------------------
    // Merges mainDictionary() into the store (main thread): whole world (false, true), bounds
    // poll (true, false), fast start (false, false).
    void parseLiveData(bool keepMissing, bool isGlobal);
    void processAPNSWithAdsHex(const QString &adsHex);
    void processLaunchWithFlightNo(const QString &flightNo);

    QList<PlanePtr> getPlaneArray() const;
    PlanePtr getPlaneObject(const QString &adsHex) const;
    PlanePtr getAlertObject() const;
    PlanePtr getFlightnoObject() const;
    bool flightNoExists(const QString &flightNo) const;
    bool doesPlaneExist(const QString &adsHex) const;
    QList<PlanePtr> getRemoveArray() const;
    bool hasLoadedData() const;

    // --- fields --------------------------------------------------------------------------------
    platform::DispatchQueuePtr serialQueue() const;
    QString adshexAPNS() const;
    bool processAPNS() const;
    bool processLaunch() const;
    QString flightnoAPNS() const;
    bool alreadyLoading() const;
    std::shared_ptr<platform::OperationQueue> sharedQueue() const;
    bool firstLoadComplete() const;
    bool hasGotGlobalData() const;
    std::optional<double> timeStamp() const;
    void setTimeStamp(std::optional<double> timeStamp);
    // The map's last bounds, handed over by the fast start and the map screens' bounds check;
    // nothing until the first of them.
    std::optional<platform::GeoBounds> mainBoundsArray() const;
    // Keeps the bounds only when all four edges are finite; nothing or bounds that are not
    // finite leave the stored bounds as they are.
    void setMainBoundsArray(const std::optional<platform::GeoBounds> &bounds);
    // "planes" of the last reply (null when it had none).
    FeedReplyPtr mainDictionary() const;
    void setMainDictionary(FeedReplyPtr planes);
    platform::TimerPtr pollTimer() const;
    platform::TimerPtr deltaTimer() const;
    // Number of aircraft in the store.
    qsizetype planeCount() const;

    // Replaces how requests are made (null: the HTTP client).
    void setOperationFactory(OperationFactory factory);

    // Sends a request of the given kind with the given path (main thread): cancels what is
    // pending on sharedQueue and queues the new operation.
    void sendRequest(RequestKind kind, const QString &path);
    // Handles a request's raw reply as its completion does (main thread): reads the body off the
    // main thread, then stores "planes" and merges with the kind's flags.
    void handleReply(RequestKind kind, const platform::HttpResult &result);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};
