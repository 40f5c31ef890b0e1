/*
 * Base of the alert forms. makeRoot builds the map, area segments, value field and main button,
 * and showArea puts a region on the map. An event filter refits that region on map resizes until
 * the user moves the map. On a press, the subclass takes areaToSend and calls send. send creates
 * one APNSDelegate per request and shows a progress overlay. didFinishServerComms turns the
 * overlay into the outcome, then re-enables the button or pops after a second. m_sending links the
 * two, so an outcome with no request in flight is ignored.
 */
#include "screens/alerts/AlertFormViewController.h"

#include "core/push/APNSDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/map/MapCanvas.h"
#include "platform/map/MapView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"

#include <QBrush>
#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <cmath>

using namespace platform;

namespace {

// These indices follow the order of the segment titles given in makeRoot.
constexpr int kAnywhereSegment = 0;
constexpr int kLocationSegment = 1;
// How long the outcome overlay stays, and the delay before the screen pops after success.
constexpr double kOutcomeSeconds = 1.0;

} // namespace

AlertFormViewController::AlertFormViewController(QObject *parent) : KVBaseViewController(parent) {}

AlertFormViewController::~AlertFormViewController() = default;

MapView *AlertFormViewController::mapView()
{
    // The controls are made during view loading, so view() runs first to make them exist.
    view();
    return m_mapView;
}

SegmentedControl *AlertFormViewController::segmentedControl()
{
    view();
    return m_segmentedControl;
}

TextField *AlertFormViewController::textField()
{
    view();
    return m_textField;
}

KVButton *AlertFormViewController::mainButton()
{
    view();
    return m_mainButton;
}

QWidget *AlertFormViewController::makeRoot()
{
    auto *root = new QWidget;
    root->resize(320, 416);
    QPalette palette = root->palette();
    // For a plain QWidget, Qt paints the palette's Window brush only when autoFillBackground is
    // set, as it is below.
    palette.setBrush(QPalette::Window, QBrush(Image::named(QStringLiteral("Cloth")).image()));
    root->setPalette(palette);
    root->setAutoFillBackground(true);

    m_mapView = new MapView(root);
    // Lets eventFilter see the map's resize events.
    m_mapView->installEventFilter(this);
    // The map is dimmed through an opacity effect; a canvas that claims to paint every pixel
    // itself is left out of the effect's drawing and shows whatever was on screen before.
    m_mapView->canvas()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_segmentedControl = new SegmentedControl({localized(QStringLiteral("Anywhere")), localized(QStringLiteral("Location"))},
                                              root);
    m_segmentedControl->setSelectedSegmentIndex(kAnywhereSegment);
    connect(m_segmentedControl, &SegmentedControl::valueChanged, this, [this] { segmentedControlIndexChanged(); });
    m_textField = new TextField(root);
    m_textField->setBorderStyle(TextBorderStyle::RoundedRect);
    m_textField->setAutocapitalizationType(AutocapitalizationType::AllCharacters);
    m_textField->setReturnKeyType(ReturnKeyType::Done);
    // Typing stops at KVAlertRules::kMaxValueLength characters.
    m_textField->setMaxLength(KVAlertRules::kMaxValueLength);
    // Makes Return ("Done") close the keyboard through textFieldShouldReturn.
    m_textField->setDelegate(this);
    m_mainButton = new KVButton(root);
    for (QWidget *control : std::initializer_list<QWidget *>{m_mapView, m_segmentedControl, m_textField, m_mainButton})
        setAutoresizingMask(control, AutoresizingFlexibleWidth);
    return root;
}

void AlertFormViewController::segmentedControlIndexChanged()
{
    const bool location = m_segmentedControl->selectedSegmentIndex() == kLocationSegment;
    // "Anywhere" draws the map at half opacity and lets clicks pass through it, so it can't be
    // panned.
    setAlpha(m_mapView, location ? 1.0 : 0.5);
    m_mapView->setAttribute(Qt::WA_TransparentForMouseEvents, !location);
}

void AlertFormViewController::showArea(const CoordinateRegion &region, bool location, bool animated)
{
    view();
    m_segmentedControl->setSelectedSegmentIndex(location ? kLocationSegment : kAnywhereSegment);
    // The dimming is applied by calling the handler directly, not through the control's signal.
    segmentedControlIndexChanged();
    m_shownArea = region;
    fitShownArea(animated);
}

void AlertFormViewController::fitShownArea(bool animated)
{
    // After setRegion, the canvas's target viewport is where the possibly animated move will end.
    // Saving it lets eventFilter tell whether the user has moved the map since. For example, a fit
    // to zoom 5.2 that is still at 5.2, with the same centre, at the next resize gets refitted.
    m_mapView->setRegion(*m_shownArea, animated);
    const MapViewport fitted = m_mapView->canvas()->targetViewport();
    m_fittedCenter = fitted.center;
    m_fittedZoom = fitted.zoom;
}

bool AlertFormViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The form's map is first laid out at the nib's width and widened with the window, so a
    // region fitted before then would show more than asked. The widget already has its new size
    // here; setRegion() brings the canvas to it before fitting.
    // The type is asked first: the map's own destruction passes through here too, when it is no
    // longer a MapView to compare with.
    if (event->type() == QEvent::Resize && m_shownArea && watched == m_mapView) {
        const MapViewport now = m_mapView->canvas()->targetViewport();
        // x is compared after wrapMapX on both sides; y and zoom are compared directly, each
        // within a tiny tolerance.
        const bool untouched = std::abs(now.zoom - m_fittedZoom) < 1e-9
            && std::abs(wrapMapX(now.center.x) - wrapMapX(m_fittedCenter.x)) < 1e-6
            && std::abs(now.center.y - m_fittedCenter.y) < 1e-6;
        if (untouched)
            fitShownArea(false);
        else
            m_shownArea.reset();
    }
    // The event is always passed on and never consumed here.
    return KVBaseViewController::eventFilter(watched, event);
}

std::optional<APNSAlertArea> AlertFormViewController::areaToSend()
{
    // Any index other than "Location", including no selection at all, means "Anywhere".
    if (m_segmentedControl->selectedSegmentIndex() != kLocationSegment) {
        // No choice counts as the first, "Anywhere"; show it so.
        m_segmentedControl->setSelectedSegmentIndex(kAnywhereSegment);
        return APNSAlertArea::anywhere();
    }
    // areaOfRegion gives nullopt when the visible region has no size.
    const std::optional<APNSAlertArea> area = KVAlertRules::areaOfRegion(m_mapView->region());
    if (!area)
        showError(localized(QStringLiteral("The map shows no area. Zoom out or choose Anywhere.")));
    return area;
}

void AlertFormViewController::showError(const QString &message)
{
    // With no delegate, the alert only offers "OK" and reports nothing back.
    auto *alert = new AlertView(localized(QStringLiteral("Error")), message, nullptr, localized(QStringLiteral("OK")));
    alert->show(view()->window());
}

void AlertFormViewController::send(const QString &label, const std::function<void(APNSDelegate &)> &request)
{
    // Only one request at a time: a second call while one is outstanding is dropped entirely.
    if (m_sending)
        return;
    m_sending = true;
    m_mainButton->setEnabled(false);
    // An overlay still fading from an earlier outcome is replaced.
    if (m_HUD)
        m_HUD->deleteLater();
    m_HUD = ProgressHUD::showHUDAddedTo(view(), true);
    m_HUD->setLabelText(label);
    // A fresh client for each request; replacing the unique_ptr destroys the previous client.
    m_apnsDelegate = std::make_unique<APNSDelegate>(context().push);
    // The cast picks the APNSDelegateProtocol base among the several this class inherits.
    m_apnsDelegate->setDelegate(static_cast<APNSDelegateProtocol *>(this));
    // m_sending is already true, so an outcome reported during request() is still accepted.
    request(*m_apnsDelegate);
}

void AlertFormViewController::didFinishServerComms(bool success)
{
    // Ignores an outcome with no request in flight, such as a repeated callback.
    if (!m_sending)
        return;
    m_sending = false;
    // If the overlay is already gone, an outcome overlay is made without animation.
    if (!m_HUD)
        m_HUD = ProgressHUD::showHUDAddedTo(view(), false);
    m_HUD->setCustomView(Image::named(success ? QStringLiteral("check.png") : QStringLiteral("x.png")));
    m_HUD->setMode(ProgressHUDMode::CustomView);
    m_HUD->setLabelText(success ? successText() : localized(QStringLiteral("Failed to add, please try again")));
    m_HUD->setDelegate(this);
    // After it hides, hudWasHidden releases it.
    m_HUD->hide(true, kOutcomeSeconds);
    if (success) {
        // The button stays disabled: the alert is made and the screen is about to go. The timer
        // dies with the screen.
        Timer::scheduledTimer(kOutcomeSeconds, false, this, [this](Timer &) { goBack(); });
    } else {
        // On failure the user can press again.
        m_mainButton->setEnabled(true);
    }
}

void AlertFormViewController::goBack()
{
    NavigationController *navigation = navigationController();
    // navigationController() may be null once the screen has been removed.
    if (navigation && navigation->topViewController() == this)
        navigation->popViewController(true);
}

void AlertFormViewController::hudWasHidden(ProgressHUD *hud)
{
    // Clears m_HUD only for the current overlay; an older overlay replaced in send is still
    // deleted.
    if (hud == m_HUD)
        m_HUD = nullptr;
    hud->deleteLater();
}

bool AlertFormViewController::textFieldShouldReturn(TextField *textField)
{
    textField->resignFirstResponder();
    return true;
}

bool AlertFormViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    // Portrait only.
    return orientation == InterfaceOrientation::Portrait;
}
