#pragma once

#include "core/detail/KVPlaneAlertRequest.h"
#include "core/push/APNSDelegateProtocol.h"
#include "detail/KVPlaneDetailBaseViewController.h"
#include "platform/ui/ProgressHUD.h"

#include <QPointer>

#include <memory>

class APNSDelegate;

class KVButton;
class KVDetailValueLabel;
class KVMultilineSwitchButton;
class KVPlaneAlertOverlayView;
class KVSwitchButton;
namespace platform {
class MapView;
}

// The Create Alert tab: one identifier of the aircraft (registration, flight, hex code) and
// where the alert applies (anywhere, or the area shown on the small map).
class KVPlaneAlertViewController : public KVPlaneDetailBaseViewController,
                                   public APNSDelegateProtocol,
                                   public platform::ProgressHUDDelegate
{
    Q_OBJECT

public:
    explicit KVPlaneAlertViewController(QObject *parent = nullptr);
    ~KVPlaneAlertViewController() override;

    // "Add Alert": sends the chosen identifier and area to the alert service, under the
    // "Creating alert..." overlay, the button disabled until the outcome. Nothing is sent when
    // the identifier has no value or the map shows no area.
    void saveAlert();
    // The outcome: "check.png" with "Successfully created alert", or "x.png" with "Failed to
    // create alert" (also when the request could not be delivered), for 1.0 s.
    void didFinishServerComms(bool success) override;
    void hudWasHidden(platform::ProgressHUD *hud) override;
    platform::ProgressHUD *hud() const { return m_HUD; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setRegType();
    void setFlightType();
    void setAdshexType();
    void setAnywhereLocation();
    void setSpecificLocation();

    KVPlaneAlertRequest::Identifier identifier() const { return m_identifier; }
    bool isAnywhere() const { return m_anywhere; }
    // The area the alert would cover now: anywhere, or the map's region clamped to the world
    // (nothing while the map shows no area).
    std::optional<APNSAlertArea> bounds() const;

    KVMultilineSwitchButton *regButton() const { return m_regButton; }
    KVMultilineSwitchButton *flightButton() const { return m_flightButton; }
    KVMultilineSwitchButton *hexButton() const { return m_hexButton; }
    KVSwitchButton *anywhereButton() const { return m_anywhereButton; }
    KVSwitchButton *locationButton() const { return m_locationButton; }
    KVButton *addButton() const { return m_addButton; }
    platform::MapView *mapView() const { return m_mapView; }
    // How much of the map shows through: 0.25 for anywhere, 1 for a specific area. The map is
    // dimmed by a veil of the background over it (the map draws itself and takes no opacity
    // effect).
    qreal mapAlpha() const;
    KVPlaneAlertOverlayView *overlayView() const { return m_overlayView; }

private:
    std::unique_ptr<APNSDelegate> m_apnsDelegate;
    QPointer<platform::ProgressHUD> m_HUD;

    void select(KVPlaneAlertRequest::Identifier identifier);
    void applyAreaLook(bool animated);
    void refreshIdentifiers();
    void layout();
    bool eventFilter(QObject *watched, QEvent *event) override;

    KVPlaneAlertRequest::Identifier m_identifier = KVPlaneAlertRequest::Identifier::Flight;
    bool m_anywhere = true;
    KVMultilineSwitchButton *m_regButton = nullptr;
    KVMultilineSwitchButton *m_flightButton = nullptr;
    KVMultilineSwitchButton *m_hexButton = nullptr;
    KVSwitchButton *m_anywhereButton = nullptr;
    KVSwitchButton *m_locationButton = nullptr;
    QWidget *m_identifierTray = nullptr;
    QWidget *m_areaTray = nullptr;
    KVDetailValueLabel *m_selectAircraftLabel = nullptr;
    KVDetailValueLabel *m_selectLocationLabel = nullptr;
    platform::MapView *m_mapView = nullptr;
    QWidget *m_mapVeil = nullptr;
    KVPlaneAlertOverlayView *m_overlayView = nullptr;
    KVButton *m_addButton = nullptr;
};
