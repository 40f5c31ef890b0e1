#pragma once

#include "platform/foundation/HttpResult.h"
#include "platform/geo/Geometry.h"

#include <QJsonDocument>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class MapPolygon;
}

// Keeps the areas of the current volcanic-ash advisories for the platform map: fetches them from
// the app API host ("/APPAPI/vaa.php"), turns each area into a polygon and posts
// kOverlayChangeNotification when there are polygons to draw. It draws nothing itself; the map
// screen adds the polygons of polyArray() as overlays.
//
// The reply is a JSON object whose keys are not read and whose every value is one area: an
// array of points {"lat": number, "lon": number} in degrees, in order. Each value is checked: a
// point without two finite numbers inside the world is skipped, an area that is not an array or
// keeps fewer than three points is skipped (each with a log line). A reply that is not a JSON
// object, or whose areas all fail, is malformed: the polygons held stay as they are and nothing
// is posted. An area that crosses the antimeridian is drawn the short way across it (its
// longitudes are made continuous, so its map points may reach past the world's east edge).
//
// Requests: checkforOverlay() (the map screen's refresh) posts the held polygons at once and asks
// for new ones when they are more than kReloadAge seconds old, or when there are none. Only one
// request is out at a time; after a reply without any area no new request goes out for
// kEmptyReplyInterval seconds. A failed request changes nothing (log line), so the next check
// tries again.
//
// Main thread only.
class VolcanoOverlayManager
{
public:
    static inline const QString kOverlayChangeNotification = QStringLiteral("com.quillmere.volcano.overlaychange");
    static inline const QString kRequestPath = QStringLiteral("/APPAPI/vaa.php");
    // Seconds after which the held polygons are fetched again.
    static constexpr double kReloadAge = 600.0;
    // Seconds after a reply without areas before the next request.
    static constexpr double kEmptyReplyInterval = 120.0;
    // Replies are drawn only from this system version on.
    static inline const QString kMinimumSystemVersion = QStringLiteral("4.0.9");

    // One reply read.
    struct ParseResult {
        bool usable = false; // false: the reply is malformed (see above)
        std::vector<std::vector<platform::Coordinate>> areas;
        int skippedPoints = 0;
        int skippedAreas = 0;
    };

    static VolcanoOverlayManager &sharedInstance();

    // A manager of its own (tests); the application uses sharedInstance().
    VolcanoOverlayManager();
    ~VolcanoOverlayManager();
    VolcanoOverlayManager(const VolcanoOverlayManager &) = delete;
    VolcanoOverlayManager &operator=(const VolcanoOverlayManager &) = delete;

    // The map screen's refresh while the ash overlay setting is on.
    void checkforOverlay();
    // Sends the request, unless one is out.
    void loadupOverlay();
    // Takes a decoded reply: replaces the polygons and posts the notification; false (nothing
    // changed) for a malformed reply or below the minimum system version.
    bool parseJSON(const QJsonDocument &reply);

    // The polygons of the last reply, in reply order.
    std::vector<std::shared_ptr<platform::MapPolygon>> polyArray() const;
    void setPolyArray(std::vector<std::shared_ptr<platform::MapPolygon>> polygons);
    // When the held polygons were fetched, seconds since 1970; 0 before the first reply.
    double lastUpdate() const;
    void setLastUpdate(double seconds);
    bool isRequestPending() const;

    // The current time in seconds since 1970 (tests set their own clock).
    void setClock(std::function<double()> now);

    // Reads one reply (any thread).
    static ParseResult parseAreas(const QJsonDocument &reply);
    // The polygon of an area, its longitudes made continuous so that it takes the short way
    // across the antimeridian, placed so that it starts inside the world.
    static std::shared_ptr<platform::MapPolygon> polygonForArea(const std::vector<platform::Coordinate> &area);
    // Compares dotted version texts number by number ("4.0.10" > "4.0.9"): <0, 0 or >0.
    static int compareVersions(const QString &a, const QString &b);

    // Handles the reply of a request as its completion does (tests drive it directly).
    void handleReply(const platform::HttpResult &result);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};
