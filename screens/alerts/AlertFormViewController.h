#pragma once

#include "core/alerts/KVAlertRules.h"
#include "core/push/APNSAlertArea.h"
#include "core/push/APNSDelegateProtocol.h"
#include "platform/geo/Geometry.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "ui/KVBaseViewController.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class APNSDelegate;
class KVButton;

namespace platform {
class Label;
class MapView;
class SegmentedControl;
}

// What the alert creator and editor share: the area segments ("Anywhere", "Location") over a
// small map, the value field, the main button, and one request to the alert service at a time
// with its progress overlay and outcome.
//
// - The main button is disabled from the press until the service has answered NO (the user may
//   try again) or, after YES, for good: the screen pops itself 1.0 s later, and only while it
//   is still the top of its stack, so a screen the user has already left is never touched.
// - "Location" sends the map's visible area clamped to the world; an area of no size is
//   refused with the "Error" alert. No area segment chosen counts as "Anywhere".
class AlertFormViewController : public KVBaseViewController,
                                public APNSDelegateProtocol,
                                public platform::ProgressHUDDelegate,
                                public platform::TextFieldDelegate
{
    Q_OBJECT
public:
    explicit AlertFormViewController(QObject *parent = nullptr);
    ~AlertFormViewController() override;

    platform::MapView *mapView();
    platform::SegmentedControl *segmentedControl();
    platform::TextField *textField();
    KVButton *mainButton();
    // The overlay shown while a request runs and after its outcome; null when none.
    platform::ProgressHUD *HUD() const { return m_HUD; }
    // Whether a request has been sent and its outcome not yet heard.
    bool isSending() const { return m_sending; }

    // The area segment changed: "Location" makes the map touchable at full opacity, "Anywhere"
    // dims it and makes it untouchable.
    void segmentedControlIndexChanged();

    void didFinishServerComms(bool success) override;
    // Pops the screen with animation when it is the top of its navigation stack.
    void goBack();
    void hudWasHidden(platform::ProgressHUD *hud) override;
    bool textFieldShouldReturn(platform::TextField *textField) override;

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    // Makes the shared controls on a 320 x 416 root with the "Cloth" background; the subclass
    // places them.
    QWidget *makeRoot();
    // Shows the region on the map and marks the area segment ("Location" or "Anywhere"). The map
    // fits the region again whenever its size changes, until the user moves it.
    void showArea(const platform::CoordinateRegion &region, bool location, bool animated);
    // The area the segments and the map give, or nullopt (after the "Error" alert) when the map
    // shows no area.
    std::optional<APNSAlertArea> areaToSend();
    // The "Error" alert with the message and "OK".
    void showError(const QString &message);
    // Shows the overlay with the label, disables the main button and sends the request through a
    // new client that tells this screen the outcome.
    void send(const QString &label, const std::function<void(APNSDelegate &)> &request);

    // The overlay's text after YES ("Added alert...", "Changed alert...").
    virtual QString successText() const = 0;

    // Made by makeRoot().
    QPointer<platform::MapView> m_mapView;
    QPointer<platform::SegmentedControl> m_segmentedControl;
    QPointer<platform::TextField> m_textField;
    QPointer<KVButton> m_mainButton;

private:
    // Fits m_shownArea to the map at its present size and remembers where that put the map.
    void fitShownArea(bool animated);

    QPointer<platform::ProgressHUD> m_HUD;
    // The region showArea() was given and the map's centre and zoom it led to; empty once the
    // user has moved the map.
    std::optional<platform::CoordinateRegion> m_shownArea;
    platform::MapPoint m_fittedCenter;
    double m_fittedZoom = 0.0;
    std::unique_ptr<APNSDelegate> m_apnsDelegate;
    bool m_sending = false;
};
