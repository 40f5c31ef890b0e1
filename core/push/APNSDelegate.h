#pragma once

#include "core/push/APNSAlertArea.h"
#include "core/push/APNSAlertType.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class APNSDelegateProtocol;
class APNSManager;

// Sends one alert request of the push alert service (create, edit or delete) with the device's
// stored token and tells its delegate the outcome with didFinishServerComms().
//
//     m_alertClient = std::make_unique<APNSDelegate>(context().push);
//     m_alertClient->setDelegate(this);            // a screen: a QObject
//     m_alertClient->registerAlertWithType(APNSAlertType::Squawk, APNSAlertArea::anywhere(),
//                                          QStringLiteral("7700"));
//
// - Create goes to the web service's configured address, edit and delete to the app API's.
// - The reply "1" (exactly) gives YES; any other reply, an error status and a transport
//   failure give NO, so a waiting screen always hears back.
// - A field with no value (an empty text, or a bound that is not a finite number) is left out
//   on its own; the other fields, the token among them, are still sent. A device that never got
//   a token sends its requests without "token" / "devicetoken", and the service refuses them.
// - The delegate is not owned and held weakly: a delegate that has been destroyed (a closed
//   screen) is never called. The request goes on; only its outcome is dropped.
// - The object may be destroyed while its request runs; the outcome then still reaches the
//   delegate.
//
// Main thread only.
class APNSDelegate
{
public:
    static inline const QString kCreatePath = QStringLiteral("APNS/apns_new_alert.php");
    static inline const QString kEditPath = QStringLiteral("APNS/apns_edit_alert.php");
    static inline const QString kDeletePath = QStringLiteral("/APNS/remove_user_alert.php");

    // Requests carry the token of `manager` (null: APNSManager::sharedInstance()).
    explicit APNSDelegate(APNSManager *manager = nullptr);
    ~APNSDelegate();
    APNSDelegate(const APNSDelegate &) = delete;
    APNSDelegate &operator=(const APNSDelegate &) = delete;

    // The delegate told of outcomes; null when none is set or it has gone.
    APNSDelegateProtocol *delegate() const;
    // A delegate that is a QObject (a screen) is watched and not called once destroyed. A
    // delegate that is not a QObject cannot be watched: it is refused (a warning in the log)
    // and must be handed over as a weak pointer instead.
    void setDelegate(APNSDelegateProtocol *delegate);
    void setDelegate(const std::weak_ptr<APNSDelegateProtocol> &delegate);

    // Create: "alerttype", "maxlat", "maxlon", "minlat", "minlon", "alertdata", "token". The
    // texts are sent as given (bounds as "%f" texts, type as "%i").
    void registerAlertWithType(const QString &alertType, const QString &maxLat, const QString &minLat,
                               const QString &maxLon, const QString &minLon, const QString &alertData);
    // The same with the type code and the bounds formatted here, whatever the locale.
    void registerAlertWithType(APNSAlertType alertType, const APNSAlertArea &area, const QString &alertData);

    // Edit: "alertid", "maxlat", "maxlon", "minlat", "minlon", "alertdata", "token".
    void editAlert(const QString &alertId, const QString &maxLat, const QString &minLat, const QString &maxLon,
                   const QString &minLon, const QString &alertData);
    void editAlert(const QString &alertId, const APNSAlertArea &area, const QString &alertData);

    // Delete: "alertid", "devicetoken".
    void deleteAlertWithid(const QString &alertId);

    // Tells the delegate YES now.
    void processComplete();
    // Lets go of the delegate: outcomes of requests still running are dropped.
    void clean();

private:
    struct State;
    // Sends one alert request; its outcome goes to whatever delegate is set when it arrives.
    void send(const QString &path, const QList<QPair<QString, QString>> &fields, bool onWebService = false);

    APNSManager *m_manager;
    std::shared_ptr<State> m_state; // shared with the requests that are running
};
