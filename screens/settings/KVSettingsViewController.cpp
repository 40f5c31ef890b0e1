/*
 * Runs the settings screen as a grouped table whose rows come from m_settingsContent, which
 * buildContent fills once in viewDidLoad. Rows are addressed by logical sections 0 to 5 through
 * adjustedIndexPath, so the optional map-engine section can be absent without changing what the
 * other sections mean. Section 0 opens alerts and help, 1 picks the engine, 2 holds the
 * kSwitchRows switches, 3 and 4 hold segmented controls, and 5 opens the account and legal
 * screens. Each control writes its value through storeSetting as soon as it changes. Closing posts
 * kSettingsChangeNotification and flushes the user defaults; an engine choice hands the visible
 * map to the engine host and dismisses the screen before the swap runs.
 */
#include "screens/settings/KVSettingsViewController.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/markers/kvPlaneMarkerManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewSupport.h"
#include "screens/alerts/AlertTableView.h"
#include "screens/legal/KVLegalViewController.h"
#include "screens/settings/KVSettingsViewCell.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <limits>

using namespace platform;
using Setting = kvSettingsManager::Setting;

namespace {

// The same face name as the rows use. Header heights are measured in it at size 12, so measured
// and drawn text agree.
const QString kSettingsFont = QStringLiteral("Collator");
const QColor kSeparatorColour(151, 156, 166);
const QColor kFooterTextColour(151, 155, 166);
const QColor kShadowColour(72, 77, 86);

// One switch of section 2.
struct SettingsSwitchRow {
    const char *title;
    // An empty string gives a row with no subtitle, which heightWithData makes 45 tall.
    const char *description;
    Setting setting;
    // Called with the row's own switch each time it changes; makeSwitch makes the binding.
    void (KVSettingsViewController::*action)(Switch *);
};

// The switches of section 2, in row order. "Show Airports" stores the hide flag (see
// setShowAirports).
const SettingsSwitchRow kSwitchRows[] = {
    {"Show History Track", "Display plane trails", Setting::HistLine, &KVSettingsViewController::setHistoryTrack},
    {"Move Planes", "Animates planes between data updates", Setting::MoveShips,
     &KVSettingsViewController::setMovePlanes},
    {"Auto Refresh", "", Setting::AutoRefresh, &KVSettingsViewController::setAutoRefresh},
    {"Show User Location", "", Setting::UserLocation, &KVSettingsViewController::setShowUserLocation},
    {"Follow Plane", "The map will move to follow the plane", Setting::FollowPlane,
     &KVSettingsViewController::setScreenFollowPlane},
    {"Screen Sleep", "When OFF the screen will remain visible", Setting::IdleTimer,
     &KVSettingsViewController::setScreenSleep},
    {"Local Time", "OFF will display UTC time", Setting::LocalTime, &KVSettingsViewController::setLocalTime},
    {"Ash Cloud Overlay", "", Setting::ShowVolcanoOverlay, &KVSettingsViewController::setAshCloudOverlay},
    {"Scheduled Flights", "Display US delayed data (orange icons)", Setting::FAAData,
     &KVSettingsViewController::setScheduledFlights},
    {"Show Airports", "", Setting::hideAirports, &KVSettingsViewController::setShowAirports},
};

// An empty English text yields a null QString instead of a lookup, so rows without a description
// keep an empty detail label and the short row height.
QString settingsText(const char *english)
{
    return *english ? localized(QString::fromUtf8(english)) : QString();
}

// Keeps the given order, which is the segment index that the matching setting stores.
QStringList localizedList(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *text : texts)
        out << localized(QString::fromUtf8(text));
    return out;
}

} // namespace

KVSettingsViewController::KVSettingsViewController(QObject *parent) : KVBaseViewController(parent)
{
    setTitle(localized(QStringLiteral("Settings")));
}

KVSettingsViewController::~KVSettingsViewController() = default;

// Touches view() before returning m_tableView, which is only set in viewDidLoad.
TableView *KVSettingsViewController::tableView()
{
    view();
    return m_tableView;
}

// A bare root of 320 by 416. The table fills it and follows its size through the autoresizing mask
// and eventFilter.
void KVSettingsViewController::loadView()
{
    auto *root = new QWidget;
    root->resize(320, 416);
    setView(root);
}

void KVSettingsViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    // Set before setupPlaneColour and the content are built. storeSetting and the readers fall
    // back to the shared instance while this is still null.
    m_settingsObject = &kvSettingsManager::sharedInstance();
    setupPlaneColour();
    // Decides whether the map-engine section exists. buildContent and adjustedIndexPath both
    // depend on this flag, so it is set before buildContent runs.
    m_mapImplementationChangeAvailable = DeviceInfo::systemVersionNumber() >= 6.0;

    setFabricBackground();
    QWidget *root = view();

    m_tableView = new TableView(TableViewStyle::Grouped, root);
    m_tableView->setGeometry(root->rect());
    setAutoresizingMask(m_tableView, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setBackgroundView(nullptr);
    m_tableView->setAttribute(Qt::WA_TranslucentBackground);
    m_tableView->setSeparatorStyle(TableViewSeparatorStyle::SingleLine);
    m_tableView->setSeparatorColor(kSeparatorColour);

    auto *footer = new Label;
    footer->resize(m_tableView->width(), 20);
    // The application's display name and its short version, joined with " v".
    footer->setText(platform::format(QStringLiteral("%@ v%@"),
                                     {QGuiApplication::applicationDisplayName(), DeviceInfo::bundleShortVersion()}));
    footer->setTextAlignment(Qt::AlignCenter);
    footer->setBackgroundColor(Qt::transparent);
    footer->setTextColor(kFooterTextColour);
    footer->setShadowColor(kShadowColour);
    footer->setShadowOffset(QPointF(0, 1));
    footer->setFont(Fonts::fontWithName(kSettingsFont, 13));
    m_tableView->setTableFooterView(footer);

    // Content is built before the data source is set, so the first load finds every section. The
    // filter installed next reloads the table on width changes.
    buildContent();
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    root->installEventFilter(this);
}

bool KVSettingsViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only a width change reloads, because description rows and headers are measured against the
    // view's and table's width; a change of height alone leaves every row height as it was.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view() && m_tableView) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->oldSize().width() != resize->size().width())
            m_tableView->reloadData();
    }
    return KVBaseViewController::eventFilter(watched, event);
}

void KVSettingsViewController::buildContent()
{
    const auto row = [](const char *title, const char *description = "") {
        return Row{settingsText(title), settingsText(description)};
    };
    QList<Row> switches;
    for (const SettingsSwitchRow &s : kSwitchRows)
        switches << row(s.title, s.description);

    // Sections in display order: navigation rows, the optional engine row, the switches, Style and
    // Label, the map and plane controls, then account and legal.
    m_settingsContent = {{row("Manage Alerts"), row("Open Help")}};
    m_settingsHeaders = {QString()};
    if (m_mapImplementationChangeAvailable) {
        m_settingsContent << QList<Row>{row("Map Type")};
        m_settingsHeaders << QString();
    }
    m_settingsContent << switches
                      << QList<Row>{row("Style"), row("Label")}
                      << QList<Row>{row("Airport Codes"), row("Measurements"), row("Map Type"), row("Plane Color"),
                                    row("Icon Set")}
                      << QList<Row>{row("Quillmere Account"), row("Legal")};
    // There is one header per section, in the same order as m_settingsContent. The hint therefore
    // always sits above the Style/Label section, whether or not the engine section was added.
    m_settingsHeaders << QString()
                      << localized(QStringLiteral("Change the appearance and content of the plane labels below the planes"))
                      << QString() << QString();
}

void KVSettingsViewController::viewDidAppear(bool animated)
{
    KVBaseViewController::viewDidAppear(animated);
    if (m_tableView) {
        // A row chosen before pushing alerts or legal is still selected on return; it is cleared
        // here with animation.
        if (const auto selected = m_tableView->indexPathForSelectedRow())
            m_tableView->deselectRowAtIndexPath(*selected, true);
    }
}

void KVSettingsViewController::viewWillDisappear(bool animated)
{
    KVBaseViewController::viewWillDisappear(animated);
    // Posted on every close, whether or not any value changed.
    NotificationCenter::defaultCenter().post(kSettingsChangeNotification);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.synchronize();
    // A data folder that cannot be written: the changes hold for this run only, and the user
    // hears it once (as for a bookmark that cannot be saved), not at every close.
    if (defaults.takeWriteFailureNotice()) {
        auto *alert = new platform::AlertView(
            localized(QStringLiteral("Settings Not Saved")),
            localized(QStringLiteral(
                "Your settings could not be saved on this device and will be lost when the app closes.")),
            nullptr, localized(QStringLiteral("OK")), {});
        // The alert gets no parent when a key window exists. Otherwise it uses the screen's
        // window, or no parent if the view never loaded.
        QWidget *window = isViewLoaded() ? view()->window() : nullptr;
        alert->show(platform::AlertView::keyWindow() ? nullptr : window);
    }
}

void KVSettingsViewController::setupNavigation()
{
    KVBaseViewController::setupNavigation();
    // The left bar button closes the screen through closePress.
    navigationItem()->setLeftBarButtonItem(new BarButtonItem(localized(QStringLiteral("Close")),
                                                             BarButtonItem::Style::Bordered, this,
                                                             [this] { closePress(); }));
}

// --- rows --------------------------------------------------------------------------------------

void KVSettingsViewController::showManageAlerts()
{
    // Without a navigation controller the row does nothing; the same holds for showLegal.
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *alerts = new AlertTableView;
    alerts->setContext(context());
    navigation->pushViewController(alerts, true);
}

QString KVSettingsViewController::helpUrlString()
{
    const QUrl base = ServiceAddresses::baseUrl(Service::Web);
    // Resolves kHelpPath against the web service's base address, then appends the preferred
    // language, percent-encoded, as the lang query value.
    return base.resolved(QUrl(kHelpPath)).toString() + QStringLiteral("?lang=")
        + percentEncodeQueryValue(DeviceInfo::preferredLanguage());
}

void KVSettingsViewController::showHelp()
{
    KVScreenRouter::Request request = requestFor(KVScreenRouter::Screen::WebPage);
    request.urlString = helpUrlString();
    // The flag marks the web page request as the help page.
    request.isHelp = true;
    openScreen(request, KVScreenRouter::Presentation::Modal);
}

void KVSettingsViewController::showAccount()
{
    openScreen(requestFor(KVScreenRouter::Screen::Account), KVScreenRouter::Presentation::ModalInNavigation);
}

void KVSettingsViewController::showLegal()
{
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *legal = new KVLegalViewController;
    legal->setContext(context());
    navigation->pushViewController(legal, true);
}

// --- settings ----------------------------------------------------------------------------------

void KVSettingsViewController::storeSetting(Setting setting, int value)
{
    // Falls back to the shared manager when called before viewDidLoad has set m_settingsObject.
    kvSettingsManager &settings = m_settingsObject ? *m_settingsObject : kvSettingsManager::sharedInstance();
    settings.storeValue(setting, value);
}

// Each switch setter stores its bool as 1 or 0 under the key of its kSwitchRows entry.
void KVSettingsViewController::setHistoryTrack(Switch *sender) { storeSetting(Setting::HistLine, sender->isOn()); }
void KVSettingsViewController::setMovePlanes(Switch *sender) { storeSetting(Setting::MoveShips, sender->isOn()); }
void KVSettingsViewController::setAutoRefresh(Switch *sender) { storeSetting(Setting::AutoRefresh, sender->isOn()); }
void KVSettingsViewController::setShowUserLocation(Switch *sender)
{
    storeSetting(Setting::UserLocation, sender->isOn());
}
void KVSettingsViewController::setScreenFollowPlane(Switch *sender)
{
    storeSetting(Setting::FollowPlane, sender->isOn());
}
void KVSettingsViewController::setScreenSleep(Switch *sender) { storeSetting(Setting::IdleTimer, sender->isOn()); }
void KVSettingsViewController::setLocalTime(Switch *sender) { storeSetting(Setting::LocalTime, sender->isOn()); }
void KVSettingsViewController::setAshCloudOverlay(Switch *sender)
{
    storeSetting(Setting::ShowVolcanoOverlay, sender->isOn());
}
void KVSettingsViewController::setScheduledFlights(Switch *sender) { storeSetting(Setting::FAAData, sender->isOn()); }
// Stores the inverse: a switch that is on stores hideAirports 0.
void KVSettingsViewController::setShowAirports(Switch *sender) { storeSetting(Setting::hideAirports, !sender->isOn()); }

void KVSettingsViewController::setMapImplementation(SegmentedControl *sender)
{
    switchMapEngine(sender->selectedSegmentIndex());
}

// The Style row (None, Normal, HiViz) stores under ShowFlightNo, the key makeSegments reads back
// for that row.
void KVSettingsViewController::setDisplayType(SegmentedControl *sender)
{
    storeSetting(Setting::ShowFlightNo, sender->selectedSegmentIndex());
}

// The Label row (Reg, Flight No, Callsign) stores under DisplayType, the key makeSegments reads
// back for it.
void KVSettingsViewController::setFlightNoLabel(SegmentedControl *sender)
{
    storeSetting(Setting::DisplayType, sender->selectedSegmentIndex());
}

void KVSettingsViewController::setAirportCode(SegmentedControl *sender)
{
    storeSetting(Setting::ICAOType, sender->selectedSegmentIndex());
}

void KVSettingsViewController::setMeasurement(SegmentedControl *sender)
{
    storeSetting(Setting::MeasureType, sender->selectedSegmentIndex());
}

void KVSettingsViewController::setMapType(SegmentedControl *sender)
{
    const int index = sender->selectedSegmentIndex();
    // A negative index, meaning no segment is chosen, stores nothing.
    if (index < 0)
        return;
    // "Terrain" exists on the second engine only: the platform map keeps its type.
    if (index <= 2)
        storeSetting(Setting::MapType, index);
    // Example: Satellite (1) is stored under both keys, while Terrain (3) is stored only under
    // googleMapType.
    storeSetting(Setting::googleMapType, index);
}

void KVSettingsViewController::setPlaneColor(SegmentedControl *sender)
{
    storeSetting(Setting::PlaneColour, sender->selectedSegmentIndex());
    // Refreshes m_planeColour, the letter used in the icon-set image names.
    setupPlaneColour();
    // The icon-set segments show the new colour. Deferred: the control that sent this is a
    // row's, which the reload replaces.
    QPointer<TableView> table = m_tableView;
    QMetaObject::invokeMethod(this, [table] {
        if (table)
            table->reloadData();
    }, Qt::QueuedConnection);
}

void KVSettingsViewController::setMarkerType(SegmentedControl *sender)
{
    storeSetting(Setting::oldIcons, sender->selectedSegmentIndex());
    // The marker cache is emptied so planes are drawn again with the chosen icon set.
    kvPlaneMarkerManager::sharedInstance().invalidateCache();
}

void KVSettingsViewController::setupPlaneColour()
{
    const kvSettingsManager &settings = m_settingsObject ? *m_settingsObject : kvSettingsManager::sharedInstance();
    // The letters follow the order of the colour segments: red, yellow, black, white. Any other
    // stored value, 0 included, gives R.
    switch (settings.PlaneColour()) {
    case 1: m_planeColour = QStringLiteral("Y"); break;
    case 2: m_planeColour = QStringLiteral("B"); break;
    case 3: m_planeColour = QStringLiteral("W"); break;
    default: m_planeColour = QStringLiteral("R"); break;
    }
}

// --- engine switch -----------------------------------------------------------------------------

KVMapEngineHost::Handover KVSettingsViewController::handoverFor(int engine,
                                                               const std::optional<KVMapEngineHost::VisibleMap> &map) const
{
    KVMapEngineHost::Handover handover;
    handover.engine = engine;
    handover.zoomLevel = kDefaultSwapZoomLevel;
    handover.centerCoordinate = m_centerCoord;
    // Without a visible map the handover keeps m_centerCoord and the default zoom. Any map passes
    // on its selected plane; only an Apple map also supplies its centre and a zoom capped at
    // kMaxSwapZoomLevel.
    if (map) {
        handover.selectedPlaneADSHEX = map->selectedPlaneADSHEX;
        if (map->isAppleMap) {
            handover.centerCoordinate = map->centerCoordinate;
            handover.zoomLevel = int(std::min<unsigned>(map->zoomLevel, kMaxSwapZoomLevel));
        }
    }
    return handover;
}

void KVSettingsViewController::switchMapEngine(int engine)
{
    // A negative index (no segment chosen) is ignored before anything is stored.
    if (engine < 0)
        return;
    // Stored first, so the choice holds even when no host can swap now.
    storeSetting(Setting::MapImplementationType, engine);
    kvLiveDataManager *feed = context().feed;
    KVMapEngineHost *host = m_engineHost.get();
    if (!host) {
        // Nothing to rebuild now: the chosen engine opens at the next start, and the feed goes on.
        platform::log(QStringLiteral("No map screen to swap: map engine %1 applies at the next start").arg(engine));
        return;
    }
    // The feed's timer is stopped before the host receives the handover; nothing in this screen
    // restarts it.
    if (feed)
        feed->stopTimer();
    // The handover is taken from the map as it is now, before dismissal. performMapEngineSwap runs
    // only once this screen is gone, and the weak pointer skips it if the host was destroyed in
    // the meantime.
    host->requestMapEngineSwap(handoverFor(engine, host->visibleMap()));
    platform::DelegatePointer<KVMapEngineHost> weakHost(host);
    dismissViewController(true, [weakHost] {
        if (KVMapEngineHost *h = weakHost.get())
            h->performMapEngineSwap();
    });
}

// --- table -------------------------------------------------------------------------------------

IndexPath KVSettingsViewController::adjustedIndexPath(const IndexPath &indexPath) const
{
    // Example: without the engine section, displayed section 1 (the switches) becomes logical 2
    // and displayed 4 (account) becomes 5. Section 0 is never shifted.
    if (!m_mapImplementationChangeAvailable && indexPath.section > 0)
        return {indexPath.section + 1, indexPath.row};
    return indexPath;
}

// True only when a host exists and its visible map is not the Apple one; the Map Type row then
// offers Terrain.
bool KVSettingsViewController::isSecondEngineShown() const
{
    if (KVMapEngineHost *host = m_engineHost.get()) {
        if (const auto map = host->visibleMap())
            return !map->isAppleMap;
    }
    return false;
}

int KVSettingsViewController::numberOfSectionsInTableView(TableView *)
{
    return int(m_settingsContent.size());
}

int KVSettingsViewController::numberOfRowsInSection(TableView *, int section)
{
    // A section outside the content has no rows.
    return section >= 0 && section < m_settingsContent.size() ? int(m_settingsContent.at(section).size()) : 0;
}

Switch *KVSettingsViewController::makeSwitch(int row)
{
    // The row must lie inside kSwitchRows; cellForRowAtIndexPath checks this before calling.
    const SettingsSwitchRow &spec = kSwitchRows[row];
    const kvSettingsManager &settings = m_settingsObject ? *m_settingsObject : kvSettingsManager::sharedInstance();
    const int value = settings.value(spec.setting);
    auto *control = new Switch;
    // Example: hideAirports stored as 0 shows the switch on. Every other setting is on for any
    // non-zero value.
    control->setOn(spec.setting == Setting::hideAirports ? value == 0 : value != 0);
    // The member pointer is captured by value, so each switch calls its own row's setter with
    // itself.
    connect(control, &Switch::valueChanged, this, [this, control, action = spec.action] { (this->*action)(control); });
    return control;
}

SegmentedControl *KVSettingsViewController::makeSegments(int section, int row)
{
    const kvSettingsManager &settings = m_settingsObject ? *m_settingsObject : kvSettingsManager::sharedInstance();
    auto *control = new SegmentedControl;
    control->setSegmentedControlStyle(SegmentedControlStyle::Bar);
    const auto titled = [control](const QStringList &titles) {
        for (const QString &title : titles)
            control->insertSegmentWithTitle(title, control->numberOfSegments());
    };
    const auto imaged = [control](const QStringList &names) {
        for (const QString &name : names)
            control->insertSegmentWithImage(Image::named(name), control->numberOfSegments());
    };
    void (KVSettingsViewController::*action)(SegmentedControl *) = nullptr;
    // Each branch below sets the titles, the stored selection and the setter. Section 4 rows are
    // told apart by row alone, and row 4 or beyond gets the icon set.
    int selected = SegmentedControl::kNoSegment;
    if (section == 1) {
        titled(localizedList({"Apple", "Google"}));
        selected = settings.MapImplementationType();
        action = &KVSettingsViewController::setMapImplementation;
    } else if (section == 3 && row == 0) {
        titled(localizedList({"None", "Normal", "HiViz"}));
        selected = settings.ShowFlightNo();
        action = &KVSettingsViewController::setDisplayType;
    } else if (section == 3) {
        titled(localizedList({"Reg", "Flight No", "Callsign"}));
        selected = settings.DisplayType();
        action = &KVSettingsViewController::setFlightNoLabel;
    } else if (row == 0) {
        titled(localizedList({"ICAO", "IATA"}));
        selected = settings.ICAOType();
        action = &KVSettingsViewController::setAirportCode;
    } else if (row == 1) {
        titled(localizedList({"Imperial", "Metric"}));
        selected = settings.MeasureType();
        action = &KVSettingsViewController::setMeasurement;
    } else if (row == 2) {
        // The number of segments follows the engine on screen. The second engine gets four
        // segments including Terrain and reads googleMapType; otherwise there are three and
        // MapType is read. setMapType writes both keys to match.
        if (isSecondEngineShown()) {
            titled(localizedList({"Normal", "Satellite", "Hybrid", "Terrain"}));
            selected = settings.googleMapType();
        } else {
            titled(localizedList({"Normal", "Satellite", "Hybrid"}));
            selected = settings.MapType();
        }
        action = &KVSettingsViewController::setMapType;
    } else if (row == 3) {
        imaged({QStringLiteral("red-block.png"), QStringLiteral("yellow-block.png"), QStringLiteral("black-block.png"),
                QStringLiteral("white-block.png")});
        selected = settings.PlaneColour();
        action = &KVSettingsViewController::setPlaneColor;
    } else {
        // Both icon images are picked by the plane-colour letter, which is why setPlaneColor
        // reloads the table.
        imaged({QStringLiteral("A380_%1.png").arg(m_planeColour), QStringLiteral("A380_%1_old.png").arg(m_planeColour)});
        selected = settings.oldIcons();
        action = &KVSettingsViewController::setMarkerType;
    }
    control->setSelectedSegmentIndex(selected);
    // Sized to fit its segments; the cell then widens it across the row.
    control->resize(control->sizeHint());
    connect(control, &SegmentedControl::valueChanged, this, [this, control, action] { (this->*action)(control); });
    return control;
}

TableViewCell *KVSettingsViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    // A dequeued cell keeps the previous row's detail text, controls and selection style. All of
    // them are reset before this row is applied; the old bottom control is deleted.
    auto *cell = static_cast<KVSettingsViewCell *>(tableView->dequeueReusableCellWithIdentifier(KVSettingsViewCell::kReuseIdentifier));
    if (!cell)
        cell = new KVSettingsViewCell;
    cell->detailTextLabel()->setText(QString());
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    cell->setBottomAccessoryView(nullptr);
    cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);

    // Content is looked up with the displayed path, since m_settingsContent holds only the
    // sections actually shown.
    const Row &row = m_settingsContent.at(indexPath.section).at(indexPath.row);
    if (!row.first.isEmpty())
        cell->textLabel()->setText(row.first);
    if (!row.second.isEmpty())
        cell->detailTextLabel()->setText(row.second);

    // Behaviour is chosen by logical section, so it stays the same whether or not the engine
    // section is present.
    const IndexPath adjusted = adjustedIndexPath(indexPath);
    switch (adjusted.section) {
    case 0:
    case 5:
        // Navigation rows show a disclosure indicator; section 5 takes its title from the row
        // index.
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        if (adjusted.section == 5)
            cell->textLabel()->setText(localized(adjusted.row == 0 ? QStringLiteral("Quillmere Account")
                                                                  : QStringLiteral("Legal")));
        break;
    case 2:
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        // Rows past the end of kSwitchRows get no switch.
        if (adjusted.row >= 0 && adjusted.row < int(std::size(kSwitchRows)))
            cell->setAccessoryView(makeSwitch(adjusted.row));
        break;
    default:
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        // Sections 1, 3 and 4 get a new segmented control under the texts on every call.
        cell->setBottomAccessoryView(makeSegments(adjusted.section, adjusted.row));
        break;
    }
    return cell;
}

qreal KVSettingsViewController::heightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    const IndexPath adjusted = adjustedIndexPath(indexPath);
    switch (adjusted.section) {
    case 0:
    case 5:
        return 45;
    case 2:
        // Switch rows use their description's height measured at the view's width minus 40, the
        // width that layoutSubviews gives the detail label.
        return KVSettingsViewCell::heightWithData(m_settingsContent.at(indexPath.section).at(indexPath.row),
                                                  view()->width() - 40);
    default:
        // Segmented rows have a fixed height that leaves room for the title and the control placed
        // 40 down.
        return 80;
    }
}

qreal KVSettingsViewController::heightForHeaderInSection(TableView *tableView, int section)
{
    // value() gives an empty string for a section without a header, which yields height 0 and no
    // header view.
    const QString text = m_settingsHeaders.value(section);
    if (text.isEmpty())
        return 0;
    // Measured at the table width minus 18, the width of the label in viewForHeaderInSection, plus
    // 15 for its 10-point top offset and spacing.
    return TextMeasurer::shared()
               .sizeWithFont(text, Fonts::fontWithName(kSettingsFont, 12),
                             QSizeF(tableView->width() - 18, std::numeric_limits<qreal>::max()), LineBreakMode::WordWrap)
               .height()
        + 15;
}

QWidget *KVSettingsViewController::viewForHeaderInSection(TableView *tableView, int section)
{
    const QString text = m_settingsHeaders.value(section);
    if (text.isEmpty())
        return nullptr;
    const QFont font = Fonts::fontWithName(kSettingsFont, 12);
    const qreal textHeight = TextMeasurer::shared()
                                 .sizeWithFont(text, font, QSizeF(tableView->width() - 18, std::numeric_limits<qreal>::max()),
                                               LineBreakMode::WordWrap)
                                 .height();
    auto *header = new QWidget;
    // The container is as tall as the text; the label inside it starts 10 down.
    header->resize(tableView->width(), int(textHeight));
    setAutoresizingMask(header, AutoresizingFlexibleWidth);
    auto *label = new Label(header);
    label->setGeometry(9, 10, header->width() - 18, int(textHeight));
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setShadowColor(kShadowColour);
    label->setShadowOffset(QPointF(0, 1));
    label->setFont(font);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setText(text);
    setAutoresizingMask(label, AutoresizingFlexibleWidth);
    return header;
}

bool KVSettingsViewController::shouldHighlightRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    const int section = adjustedIndexPath(indexPath).section;
    // Only the sections that open another screen highlight; rows holding controls never do.
    return section == 0 || section == 5;
}

void KVSettingsViewController::didSelectRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    const IndexPath adjusted = adjustedIndexPath(indexPath);
    // Logical sections 0 and 5 open the alerts, help, account and legal screens; the other rows
    // act only through their controls.
    if (adjusted.section == 0 && adjusted.row == 0)
        showManageAlerts();
    else if (adjusted.section == 0 && adjusted.row == 1)
        showHelp();
    else if (adjusted.section == 5 && adjusted.row == 0)
        showAccount();
    else if (adjusted.section == 5 && adjusted.row == 1)
        showLegal();
}
