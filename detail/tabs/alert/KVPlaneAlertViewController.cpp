/*
 * Builds the Create Alert tab: two prompts, three identifier toggles, two area toggles, a map with
 * a veil and a dashed overlay, and an Add Alert button. Everything is placed by hand in layout(),
 * which runs again on each resize of the root view through the event filter. The chosen identifier
 * and the anywhere flag are the shared state. The toggles change them through select() and the
 * location setters, and saveAlert reads them to build a request. An APNSDelegate sends the request
 * and reports back through didFinishServerComms. The progress HUD is shared by saveAlert, the
 * completion callback and hudWasHidden, which clears and frees it.
 */
#include "detail/tabs/alert/KVPlaneAlertViewController.h"

#include "core/push/APNSDelegate.h"

#include "core/settings/kvSettingsManager.h"
#include "detail/KVPlaneDetailViewController.h"
#include "detail/cells/KVDetailValueLabel.h"
#include "detail/cells/KVMultilineSwitchButton.h"
#include "detail/cells/KVSwitchContainerView.h"
#include "detail/tabs/alert/KVPlaneAlertOverlayView.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/map/MapView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVButton.h"
#include "ui/KVMapLabelOverlay.h"

#include <QEvent>

using Identifier = KVPlaneAlertRequest::Identifier;

namespace {

// Seconds taken by the fade between the anywhere look and the specific-area look.
constexpr double kLookDuration = 0.3;

} // namespace

KVPlaneAlertViewController::KVPlaneAlertViewController(QObject *parent) : KVPlaneDetailBaseViewController(parent) {}

void KVPlaneAlertViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    QWidget *root = view();
    // Builds a white, shadowed prompt label reading the localized key followed by a colon.
    auto prompt = [root](const QString &key) {
        auto *label = new KVDetailValueLabel(14, root);
        label->setText(platform::format(QStringLiteral("%@:"), platform::localized(key)));
        // Light text on the fabric.
        label->setTextColor(Qt::white);
        label->setShadowColor(QColor(0, 0, 0, 90));
        label->setShadowOffset(QPointF(0, -1));
        return label;
    };
    m_selectAircraftLabel = prompt(QStringLiteral("Select an aircraft identifier option"));
    m_identifierTray = new KVSwitchContainerView(root);
    // Each button calls its own member-function setter when tapped; capturing the
    // pointer-to-member lets all three buttons share this one builder.
    auto identifierButton = [this](const QString &title, void (KVPlaneAlertViewController::*action)()) {
        auto *button = new KVMultilineSwitchButton(m_identifierTray);
        button->setTitle(platform::localized(title), platform::ControlStateNormal);
        button->addTarget(this, [this, action](platform::Button *) { (this->*action)(); });
        return button;
    };
    m_regButton = identifierButton(QStringLiteral("Reg."), &KVPlaneAlertViewController::setRegType);
    m_flightButton = identifierButton(QStringLiteral("Flight Number"), &KVPlaneAlertViewController::setFlightType);
    m_hexButton = identifierButton(QStringLiteral("Hex Code"), &KVPlaneAlertViewController::setAdshexType);

    m_selectLocationLabel = prompt(QStringLiteral("Select a location option"));
    m_areaTray = new KVSwitchContainerView(root);
    m_anywhereButton = new KVSwitchButton(m_areaTray);
    m_anywhereButton->setTitle(platform::localized(QStringLiteral("Anywhere")), platform::ControlStateNormal);
    m_anywhereButton->addTarget(this, [this](platform::Button *) { setAnywhereLocation(); });
    m_locationButton = new KVSwitchButton(m_areaTray);
    m_locationButton->setTitle(platform::localized(QStringLiteral("Location")), platform::ControlStateNormal);
    m_locationButton->addTarget(this, [this](platform::Button *) { setSpecificLocation(); });

    m_mapView = new platform::MapView(root);
    // Created after the map, so it stacks above it. It ignores the mouse, so gestures still reach
    // the map when a specific area is chosen.
    m_mapVeil = new QWidget(root);
    m_mapVeil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mapVeil->setAutoFillBackground(true);
    m_mapVeil->setPalette(root->palette());
    // Created last among the map layers, so the dashed frame draws above the veil.
    m_overlayView = new KVPlaneAlertOverlayView(root);

    m_addButton = new KVButton(root);
    m_addButton->setTitle(platform::localized(QStringLiteral("Add Alert")), platform::ControlStateNormal);
    m_addButton->addTarget(this, [this](platform::Button *) { saveAlert(); });

    // Initial state: the identifier is picked from the values the aircraft has, "Anywhere" is
    // selected to match m_anywhere's default of true, and the look is applied without animation.
    refreshIdentifiers();
    m_anywhereButton->setSelected(true);
    m_locationButton->setSelected(false);
    applyAreaLook(false);
    // The filter makes layout() run again on each resize of the root view.
    root->installEventFilter(this);
    layout();
}

void KVPlaneAlertViewController::viewWillAppear(bool animated)
{
    KVPlaneDetailBaseViewController::viewWillAppear(animated);
    // The aircraft may have changed since the tab was last shown, so values and enabled states are
    // read again.
    refreshIdentifiers();
}

void KVPlaneAlertViewController::refreshIdentifiers()
{
    KVPlaneDetailViewController *detail = detailController();
    // Without a detail controller, a default-constructed row is used.
    const FeedRow row = detail ? detail->planeRow() : FeedRow{};
    const int displayType = kvSettingsManager::sharedInstance().DisplayType();
    const std::pair<KVMultilineSwitchButton *, Identifier> buttons[] = {
        {m_regButton, Identifier::Registration}, {m_flightButton, Identifier::Flight}, {m_hexButton, Identifier::Hex}};
    for (const auto &[button, id] : buttons) {
        const auto value = KVPlaneAlertRequest::valueFor(id, row, displayType);
        button->subLabel()->setText(value.value_or(platform::localized(QStringLiteral("N/A"))));
        // An identifier the aircraft does not have cannot be chosen.
        button->setEnabled(value.has_value());
    }
    // The current choice is kept if its value still exists. Otherwise the first of flight,
    // registration and hex that has a value wins. For example, a flight choice moves to hex when
    // neither flight nor registration has a value. If none has a value, the old choice stays, with
    // its button disabled.
    Identifier chosen = m_identifier;
    auto enabled = [&](Identifier id) {
        return KVPlaneAlertRequest::valueFor(id, row, displayType).has_value();
    };
    if (!enabled(chosen)) {
        for (Identifier id : {Identifier::Flight, Identifier::Registration, Identifier::Hex})
            if (enabled(id)) {
                chosen = id;
                break;
            }
    }
    select(chosen);
}

void KVPlaneAlertViewController::select(Identifier identifier)
{
    m_identifier = identifier;
    // Exactly one identifier button ends up selected. select() does not check whether that button
    // is enabled.
    m_regButton->setSelected(identifier == Identifier::Registration);
    m_flightButton->setSelected(identifier == Identifier::Flight);
    m_hexButton->setSelected(identifier == Identifier::Hex);
}

void KVPlaneAlertViewController::setRegType()
{
    select(Identifier::Registration);
}

void KVPlaneAlertViewController::setFlightType()
{
    select(Identifier::Flight);
}

void KVPlaneAlertViewController::setAdshexType()
{
    select(Identifier::Hex);
}

void KVPlaneAlertViewController::setAnywhereLocation()
{
    m_anywhere = true;
    m_anywhereButton->setSelected(true);
    m_locationButton->setSelected(false);
    // User taps animate the change; viewDidLoad applies the same look without animation.
    applyAreaLook(true);
}

void KVPlaneAlertViewController::setSpecificLocation()
{
    m_anywhere = false;
    m_anywhereButton->setSelected(false);
    m_locationButton->setSelected(true);
    applyAreaLook(true);
}

void KVPlaneAlertViewController::applyAreaLook(bool animated)
{
    // In anywhere mode the map shows at 0.25 (the veil at 0.75), the frame at 0.5 and the hint is
    // hidden. For a specific area the veil is at 0 and the frame and hint are fully visible.
    const double mapAlpha = m_anywhere ? 0.25 : 1.0;
    const double overlayAlpha = m_anywhere ? 0.5 : 1.0;
    const double hintAlpha = m_anywhere ? 0.0 : 1.0;
    // The map takes pan and zoom only for a specific area. In anywhere mode clicks also pass
    // through it.
    m_mapView->setScrollEnabled(!m_anywhere);
    m_mapView->setZoomEnabled(!m_anywhere);
    m_mapView->setAttribute(Qt::WA_TransparentForMouseEvents, m_anywhere);
    if (animated) {
        platform::animateAlpha(m_mapVeil, 1.0 - mapAlpha, kLookDuration);
        platform::animateAlpha(m_overlayView, overlayAlpha, kLookDuration);
        platform::animateAlpha(m_overlayView->labelOverlay(), hintAlpha, kLookDuration);
    } else {
        platform::setAlpha(m_mapVeil, 1.0 - mapAlpha);
        platform::setAlpha(m_overlayView, overlayAlpha);
        platform::setAlpha(m_overlayView->labelOverlay(), hintAlpha);
    }
}

qreal KVPlaneAlertViewController::mapAlpha() const
{
    // Derived from the veil: a veil at 0.75 gives 0.25.
    return 1.0 - platform::alpha(m_mapVeil);
}

KVPlaneAlertViewController::~KVPlaneAlertViewController() = default;

void KVPlaneAlertViewController::saveAlert()
{
    KVPlaneDetailViewController *detail = detailController();
    const FeedRow row = detail ? detail->planeRow() : FeedRow{};
    const auto value = KVPlaneAlertRequest::valueFor(m_identifier, row, kvSettingsManager::sharedInstance().DisplayType());
    const auto area = bounds();
    // Nothing happens when the identifier has no value or bounds() yields no area.
    if (!value || !area)
        return;
    // A HUD left over from an earlier attempt is freed before a new one replaces it.
    if (m_HUD)
        m_HUD->deleteLater();
    m_HUD = platform::ProgressHUD::showHUDAddedTo(view(), true);
    m_HUD->setLabelText(platform::localized(QStringLiteral("Creating alert...")));
    // One request at a time: the button waits for the outcome.
    m_addButton->setEnabled(false);
    // A fresh delegate is made for each request; replacing the unique_ptr destroys the previous
    // one.
    m_apnsDelegate = std::make_unique<APNSDelegate>(context().push);
    m_apnsDelegate->setDelegate(static_cast<APNSDelegateProtocol *>(this));
    // The texts are indexed 0 to 3 here, so boundTexts must yield at least four; their order is
    // passed through as given.
    const QStringList texts = KVPlaneAlertRequest::boundTexts(*area);
    m_apnsDelegate->registerAlertWithType(KVPlaneAlertRequest::typeFor(m_identifier), texts[0], texts[1], texts[2],
                                          texts[3], *value);
}

void KVPlaneAlertViewController::didFinishServerComms(bool success)
{
    // The button is enabled again whatever the outcome.
    m_addButton->setEnabled(true);
    // If the progress HUD is gone, a new one is created without animation to show the result.
    if (!m_HUD)
        m_HUD = platform::ProgressHUD::showHUDAddedTo(view(), false);
    m_HUD->setCustomView(platform::Image::named(success ? QStringLiteral("check.png") : QStringLiteral("x.png")));
    m_HUD->setMode(platform::ProgressHUDMode::CustomView);
    m_HUD->setLabelText(platform::localized(success ? QStringLiteral("Successfully created alert")
                                                    : QStringLiteral("Failed to create alert")));
    // As the delegate, this object gets hudWasHidden once the HUD hides after 1.0 s, and then
    // clears m_HUD and frees the HUD.
    m_HUD->setDelegate(this);
    m_HUD->show(true);
    m_HUD->hide(true, 1.0);
}

void KVPlaneAlertViewController::hudWasHidden(platform::ProgressHUD *hud)
{
    // Only the current HUD clears the pointer; an older HUD is still freed.
    if (hud == m_HUD)
        m_HUD = nullptr;
    hud->deleteLater();
}

std::optional<APNSAlertArea> KVPlaneAlertViewController::bounds() const
{
    // Anywhere mode, or no map yet (before viewDidLoad), gives the anywhere area. Otherwise the
    // map region is converted, which may yield no area.
    if (m_anywhere || !m_mapView)
        return APNSAlertArea::anywhere();
    return KVAlertRules::areaOfRegion(m_mapView->region());
}

void KVPlaneAlertViewController::layout()
{
    // A fixed vertical stack starting at 8 from the top. The prompt comes first, the identifier
    // tray at 32 (42 high), the second prompt at 82 and the area tray at 106 (38 high). The map
    // runs from 154 down to 52 above the bottom, and the Add button sits 44 from the bottom.
    const int w = view()->width(), h = view()->height();
    const int top = 8;
    m_selectAircraftLabel->setGeometry(12, top, w - 24, 20);
    m_identifierTray->setGeometry(8, top + 24, w - 16, 42);
    // The tray width less 8 of insets is split in three, and the last button takes the remainder.
    // For w = 320 the inner width is 296, so each third is 98 and the hex button is 100.
    const int third = (w - 16 - 8) / 3;
    m_regButton->setGeometry(4, 4, third, 34);
    m_flightButton->setGeometry(4 + third, 4, third, 34);
    m_hexButton->setGeometry(4 + 2 * third, 4, w - 16 - 8 - 2 * third, 34);
    m_selectLocationLabel->setGeometry(12, top + 74, w - 24, 20);
    m_areaTray->setGeometry(8, top + 98, w - 16, 38);
    // The two area buttons split the same way; at w = 320 each gets 148.
    const int half = (w - 16 - 8) / 2;
    m_anywhereButton->setGeometry(4, 4, half, 30);
    m_locationButton->setGeometry(4 + half, 4, w - 16 - 8 - half, 30);
    const int mapTop = top + 146;
    const int mapBottom = h - 52;
    // The height is clamped at zero on short views so the geometry never goes negative.
    m_mapView->setGeometry(8, mapTop, w - 16, std::max(0, mapBottom - mapTop));
    // The veil and the overlay share the map's frame exactly, so the dimming and the dashed frame
    // line up with it.
    m_mapVeil->setGeometry(m_mapView->geometry());
    m_overlayView->setGeometry(m_mapView->geometry());
    // The button is its size hint plus 30, but at least 120 wide, and is centred horizontally.
    const int addWidth = std::max(120, m_addButton->sizeHint().width() + 30);
    m_addButton->setGeometry((w - addWidth) / 2, h - 44, addWidth, 36);
}

bool KVPlaneAlertViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Resize)
        layout();
    // The resize is not consumed; the base filter still sees every event.
    return KVPlaneDetailBaseViewController::eventFilter(watched, event);
}
