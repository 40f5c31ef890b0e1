#pragma once

#include "platform/geo/Geometry.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

namespace platform {

class LocationManager;

// Whether the application may read the device's position. The values are those the phone
// platform reports (not determined 0, restricted 1, denied 2, authorized 3).
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// One position fix.
struct Location {
    Coordinate coordinate;
    double horizontalAccuracy = -1.0; // metres; negative when unknown
    double altitude = 0.0;
    QDateTime timestamp;
};

// What a location manager tells its delegate (all on the main thread).
class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() = default;
    // A new fix; `oldLocation` is the previous one (coordinate 0, 0 and a null timestamp at the
    // first fix).
    virtual void locationManagerDidUpdateToLocation(LocationManager *manager, const Location &newLocation,
                                                    const Location &oldLocation) = 0;
    // The authorization status changed (for instance the position source refused access).
    virtual void locationManagerDidChangeAuthorization(LocationManager *, AuthorizationStatus) {}
    // The source failed for another reason; updates have stopped.
    virtual void locationManagerDidFail(LocationManager *, const QString &) {}
};

// The device's location manager, on Qt Positioning.
//
// A manager reads positions from a QGeoPositionInfoSource made when updates start: the
// platform's default source, or the one a test installs with setSourceFactory(). A desktop
// without a position source has location services "not available": locationServicesEnabled()
// answers false and starting updates does nothing.
//
// The authorization status is process-wide, as on the phone: not determined until a source has
// answered; authorized once a fix has arrived; denied when a source refuses access. Delegate
// calls and signals come on the main thread; a delegate that is also a QObject is not called
// once it has been destroyed.
class LocationManager : public QObject
{
    Q_OBJECT
public:
    // Best accuracy (the phone platform's constant).
    static constexpr double kAccuracyBest = -1.0;

    // Makes a position source owned by `parent`, or null when there is none.
    using SourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    // Installs the maker of position sources (tests); an empty factory restores the default
    // (QGeoPositionInfoSource::createDefaultSource).
    static void setSourceFactory(SourceFactory factory);

    // True when a position source can be made and does not report an error from the start.
    static bool locationServicesEnabled();
    static AuthorizationStatus authorizationStatus();
    // Sets the process-wide status (the platform's answer; tests).
    static void setAuthorizationStatus(AuthorizationStatus status);

    explicit LocationManager(QObject *parent = nullptr);
    ~LocationManager() override;

    LocationManagerDelegate *delegate() const;
    void setDelegate(LocationManagerDelegate *delegate);

    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double accuracy) { m_desiredAccuracy = accuracy; }
    // The text that explains why the application asks for the position.
    QString purpose() const { return m_purpose; }
    void setPurpose(const QString &purpose) { m_purpose = purpose; }

    // Starts reading positions; false when there is no position source.
    bool startUpdatingLocation();
    void stopUpdatingLocation();
    // Headings are not read on this platform; kept so that callers can stop them.
    void stopUpdatingHeading() {}
    bool isUpdatingLocation() const { return m_updating; }

    // The last fix, when there has been one.
    std::optional<Location> location() const { return m_location; }

    // The source in use while updating (tests).
    QGeoPositionInfoSource *source() const { return m_source; }

signals:
    void locationUpdated(const platform::Location &newLocation, const platform::Location &oldLocation);
    void authorizationChanged(platform::AuthorizationStatus status);
    void failed(const QString &message);

private:
    void positionUpdated(const QGeoPositionInfo &info);
    void sourceError(int error);
    bool delegateAlive() const;
    static void changeStatus(AuthorizationStatus status, LocationManager *reporter);

    LocationManagerDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    double m_desiredAccuracy = kAccuracyBest;
    QString m_purpose;
    QPointer<QGeoPositionInfoSource> m_source;
    bool m_updating = false;
    std::optional<Location> m_location;
};

} // namespace platform
