#pragma once

#include "core/path/KVPathRequest.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/HttpResult.h"
#include "platform/geo/Geometry.h"

#include <QJsonDocument>
#include <QString>

#include <memory>
#include <vector>

// Fetches the track that one aircraft has flown so far and keeps it for the map screens: the
// positions (oldest first) and, at the same indexes, the altitudes in feet.
//
// Requests: GET "/APPAPI/planeFlightPath.php?adshex=HEX" on the app API host, or with
// "&tmestamp=SECONDS" appended; the hex code is percent-encoded. Only one request is out at a
// time: a new request cancels the one still pending, whose reply is then never handled.
//
// Replies: a JSON object whose "path" holds points [latitude, longitude, altitude, ...]. Every
// value is type-checked: latitude and longitude must be numbers (or texts holding a number)
// forming a valid coordinate, the altitude a number (or numeric text); further values are
// ignored and a point that does not fit is skipped with a log line. A reply without a "path"
// array gives an empty path. A failed request (no connection, an HTTP error, a body that is not
// JSON or not an object) changes nothing and posts nothing; it writes one log line.
//
// Each handled reply replaces the held path as a whole and posts kPathUpdatedNotification (no
// object) on the main thread. The held path carries the hex code it was asked for, so a screen
// can tell whether it belongs to the aircraft selected now (see getPath()).
//
// Threads: requests and reply handling run on the main thread; the held path lives on the serial
// queue "com.quillmere.serialqueuepath", and the readers take their snapshot there synchronously
// (any thread), so a reader never sees a mixture of two replies.
class kvFlightPathDataManager
{
public:
    static inline const QString kPathUpdatedNotification = QStringLiteral("com.quillmere.pathupdated");
    static inline const QString kSerialQueueLabel = QStringLiteral("com.quillmere.serialqueuepath");

    // One fetched track. `points` and `heights` always have the same length.
    struct Path {
        // The hex code the track was requested for (as given to getPathFromServer()); empty
        // before the first reply.
        QString adsHex;
        std::vector<platform::Coordinate> points;
        std::vector<double> heights; // feet
        bool isEmpty() const { return points.empty(); }
    };

    // What one reply body gave.
    struct ParseResult {
        bool usable = false;    // false: the body is not a JSON object (the reply is dropped)
        bool hasPathArray = false;
        std::vector<platform::Coordinate> points;
        std::vector<double> heights;
        int skippedPoints = 0;  // points that were not [lat, lon, altitude] of the right kinds
    };

    static kvFlightPathDataManager &sharedInstance();

    // A fetcher of its own (tests); the application uses sharedInstance().
    kvFlightPathDataManager();
    virtual ~kvFlightPathDataManager();
    kvFlightPathDataManager(const kvFlightPathDataManager &) = delete;
    kvFlightPathDataManager &operator=(const kvFlightPathDataManager &) = delete;

    // Main thread. Send the request and return at once; a pending request is cancelled first.
    // An empty hex code sends nothing (log line).
    void getPathFromServer(const QString &adsHex);
    void getPathFromServer(const QString &adsHex, qint64 timestamp);
    // The request of `request`: with its position time when it has one. Virtual so that a
    // test can watch what the screens ask for.
    virtual void requestPath(const KVPathRequest &request);
    // Main thread. Cancels the pending request, if any: its reply is never handled.
    void cancelRequest();
    // True while a request is out.
    bool isRequestPending() const;

    // The request paths.
    static QString pathForRequest(const QString &adsHex);
    static QString pathForRequest(const QString &adsHex, qint64 timestamp);

    // Snapshots of the held path, taken after every change queued before the call (any thread
    // except a task of the serial queue itself). getPath() gives positions, altitudes and the
    // hex code of one and the same reply.
    std::vector<platform::Coordinate> getPathArray() const;
    std::vector<double> getHeightArray() const;
    Path getPath() const;

    platform::DispatchQueuePtr serialQueue() const;

    // Reads one reply body (any thread).
    static ParseResult parseReply(const QJsonDocument &document);

    // Main thread: handles a reply of a request for `adsHex` as the request's completion does.
    void handleReply(const QString &adsHex, const platform::HttpResult &result);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};
