/*
 * Runs the map screen: it builds the toolbar, the More popover and the overlays around a
 * KVMapController, sends taps to other screens through requestFor() and openScreen(), and compares
 * the live feed with the controller's backing index off the main thread. Every queued block checks
 * a shared alive flag (m_alive) and m_cleanedUp, so work still queued after cleanup() or
 * destruction is dropped. Airports are parsed once per launch, either ahead of time on a worker
 * thread or when asked, and passed over through a future guarded by a mutex. A web page or
 * location alert that cannot be shown while the map is covered is kept pending and shown from
 * viewDidAppear(); pendingPrompts() and takeOverPendingPrompts() hand this state on to a screen
 * that replaces this one.
 */
#include "map/KVMapBaseViewController.h"

#include "core/analytics/kvAnalyticsManager.h"
#include "core/clock/kvTimeManager.h"
#include "core/filter/kvFilterManager.h"
#include "core/model/QUILAirport.h"
#include "core/model/QUILAnnotation.h"
#include "core/model/QUILPlane.h"
#include "core/path/kvFlightPathDataManager.h"
#include "core/push/APNSManager.h"
#include "core/push/KVPushAlertMessage.h"
#include "core/settings/kvSettingsManager.h"
#include "map/KVMapController.h"
#include "map/KVMarkerCycleRules.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/map/GMapView.h"
#include "platform/map/MapView.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVMapLabelOverlay.h"
#include "ui/KVMapWarningOverlay.h"
#include "ui/KVPopover.h"
#include "ui/KVPopoverItem.h"
#include "ui/KVToolbar.h"
#include "ui/KVToolbarItem.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace {

} // namespace

// --- registries ------------------------------------------------------------------------------

const QStringList &KVMapBaseViewController::slowDeviceModels()
{
    // A function-local static, so the list is built once on the first call and every caller shares
    // the same list through the returned reference.
    static const QStringList models{
        QStringLiteral("iPhone1,1"), QStringLiteral("iPhone1,2"), QStringLiteral("iPhone2,1"),
        QStringLiteral("iPhone3,1"), QStringLiteral("iPhone3,2"), QStringLiteral("iPhone3,3"),
        QStringLiteral("iPod1,1"),   QStringLiteral("iPod2,1"),   QStringLiteral("iPod2,2"),
        QStringLiteral("iPod3,1"),   QStringLiteral("iPod4,1"),   QStringLiteral("iPad1,1")};
    return models;
}

bool KVMapBaseViewController::isSlowDeviceModel(const QString &hardwareModel)
{
    // The whole hardware model string must match a listed entry exactly; any model that is not
    // listed counts as not slow.
    return slowDeviceModels().contains(hardwareModel);
}

// --- life cycle ------------------------------------------------------------------------------

KVMapBaseViewController::KVMapBaseViewController(QObject *parent) : KVBaseViewController(parent)
{
    // Both constructors run commonInit() first, so m_alive exists before anything can capture it.
    commonInit();
}

KVMapBaseViewController::KVMapBaseViewController(const QString &selectedPlaneADSHEX, int zoomLevel,
                                                 platform::Coordinate centreCoordinate, QObject *parent)
    : KVBaseViewController(parent)
{
    commonInit();
    // These assignments must come after commonInit(), which sets m_isFirstLoad to true and the
    // zoom to 8. With m_isFirstLoad false, beginLocationFlowIfNeeded() returns false at once, so a
    // screen built from swapped values never starts the first-fix wait again.
    m_isFirstLoad = false;
    m_swappedCenterCoord = centreCoordinate;
    m_swappedPlaneADSHEX = selectedPlaneADSHEX;
    m_swappedZoomLevel = zoomLevel;
}

void KVMapBaseViewController::commonInit()
{
    // A new flag for each screen. Queued blocks hold only a weak_ptr to it and run only while it
    // locks and reads true, so setting it to false drops them even while a QPointer to this is
    // still valid.
    m_alive = std::make_shared<bool>(true);
    m_mapIsMoving = false;
    m_isFirstLoad = true;
    // This zoom applies only when the swap constructor does not overwrite it.
    m_swappedZoomLevel = 8;
    m_airports.clear();
}

// Repeats cleanup()'s teardown, so it still happens when cleanup() never ran. The flag is cleared
// first, so a block that is already queued and locks it afterwards returns without running.
KVMapBaseViewController::~KVMapBaseViewController()
{
    *m_alive = false;
    // Pairs with dispatchAfter(), which queues its delayed blocks with this as their owner.
    platform::DispatchQueue::cancelAfter(this);
    QObject::disconnect(m_activeNotifier);
    if (m_kvMessagingNotifier.isValid())
        platform::NotificationCenter::defaultCenter().removeObserver(m_kvMessagingNotifier);
    // The delegate is cleared before updates stop, so the location manager has no path left into
    // this object.
    if (m_locationManager) {
        m_locationManager->setDelegate(nullptr);
        m_locationManager->stopUpdatingLocation();
    }
    if (m_mapController)
        m_mapController->setController(nullptr);

    // QPointer::data() is null when the widget has already been deleted, for example along with
    // its parent, and deleting a null pointer does nothing.
    delete m_extraToolbar.data();
    delete m_countLabelOverlay.data();
    delete m_warningOverlay.data();
    delete m_toolbar.data();
    // m_popover is cleared and the delegate detached before the delete, so nothing that runs while
    // the popover closes can reach this screen or the dead pointer.
    if (KVPopover *popover = m_popover.data()) {
        m_popover = nullptr;
        popover->setDelegate(nullptr);
        popover->removeFromParentViewController();
        delete popover;
    }
    m_airports.clear();
}

void KVMapBaseViewController::cleanup()
{
    // Idempotent: only the first call does any work.
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    // Blocks this screen queued (fast start, title refreshes, messaging) are dropped from now on.
    *m_alive = false;
    platform::DispatchQueue::cancelAfter(this);
    if (m_kvMessagingNotifier.isValid()) {
        platform::NotificationCenter::defaultCenter().removeObserver(m_kvMessagingNotifier);
        // The token is reset so the destructor's isValid() check does not remove the observer a
        // second time.
        m_kvMessagingNotifier = {};
    }
    QObject::disconnect(m_activeNotifier);
    m_activeNotifier = {};
    if (m_locationManager) {
        m_locationManager->stopUpdatingLocation();
        m_locationManager->stopUpdatingHeading();
        m_locationManager->setDelegate(nullptr);
    }
    // Detaches this screen as the map controller's owner, so the controller stops calling into it.
    if (m_mapController)
        m_mapController->setController(nullptr);
}

void KVMapBaseViewController::setMapController(std::shared_ptr<KVMapController> controller)
{
    m_mapController = std::move(controller);
}

void KVMapBaseViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();

    // The analytics event name follows the map engine; a missing controller logs the second name.
    const bool appleMap = m_mapController && m_mapController->isAppleMap();
    kvAnalyticsManager::sharedInstance().logEventWithName(
        appleMap ? QStringLiteral("Apple Map") : QStringLiteral("Google Map"), 1);

    // Checked once per view load against the hardware model list above.
    m_isSlowDevice = isSlowDeviceModel(platform::DeviceInfo::hardwareModel());

    // The guard keeps a single observer when viewDidLoad() runs again, and adds none after
    // cleanup().
    if (!m_kvMessagingNotifier.isValid() && !m_cleanedUp) {
        QPointer<KVMapBaseViewController> self(this);
        // The block needs both checks: the QPointer catches a deleted screen, and the flag catches
        // one that still exists but has been cleaned up.
        std::weak_ptr<bool> alive = m_alive;
        m_kvMessagingNotifier = platform::NotificationCenter::defaultCenter().addObserver(
            kMessagingNotification, platform::DispatchQueue::main(),
            [self, alive](const platform::Notification &note) {
                const auto flag = alive.lock();
                if (!self || !flag || !*flag)
                    return;
                // The notification's object is read as text holding the page address.
                self->openWebPage(note.object);
            },
            this);
    }
}

void KVMapBaseViewController::openWebPage(const QVariant &object)
{
    const QString urlString = object.toString();
    // StrictMode rejects malformed text. The scheme is lowercased so "HTTPS" passes, and an
    // address with no host, such as "http:/path", is skipped.
    const QUrl url(urlString, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        platform::log(QStringLiteral("Message address skipped: not an http or https address"));
        return;
    }
    // The poller has already stored the message as seen: a page that cannot be opened now (the
    // map covered by another screen, or not shown yet) waits for the map, the newest one only.
    m_pendingMessageUrl = urlString;
    // Opens the page at once when the map is uncovered; otherwise the address waits for
    // viewDidAppear().
    openPendingMessage();
}

bool KVMapBaseViewController::isMapUncovered()
{
    // The map counts as uncovered only when its view is loaded and visible and no screen is
    // presented over it.
    return isViewLoaded() && view()->isVisible() && !presentedViewController();
}

void KVMapBaseViewController::openPendingMessage()
{
    // While the map is covered the address stays pending. After cleanup() it never opens.
    if (m_pendingMessageUrl.isEmpty() || m_cleanedUp || !isMapUncovered())
        return;
    KVScreenRouter::Request request = requestFor(KVScreenRouter::Screen::WebPage);
    // std::exchange empties the pending slot before openScreen() runs, so a viewDidAppear()
    // triggered along the way cannot open the same page twice.
    request.urlString = std::exchange(m_pendingMessageUrl, QString());
    openScreen(request, KVScreenRouter::Presentation::Modal);
}

void KVMapBaseViewController::viewDidAppear(bool animated)
{
    KVBaseViewController::viewDidAppear(animated);
    // showLocationServicesAlert() tests isMapUncovered(), not this flag. It clears its pending
    // flag only when it actually shows the alert, so an alert that is still blocked stays pending.
    m_isVisible = true;
    if (m_noSourceAlertPending)
        showLocationServicesAlert(LocationAlertReason::NoPositionSource);
    if (m_refusedAlertPending)
        showLocationServicesAlert(LocationAlertReason::AccessRefused);
    // Opened from the main queue: the screen that covered the map may have closed for an engine
    // swap that tears this screen down in the same step; the new screen then opens the page.
    if (!m_pendingMessageUrl.isEmpty()) {
        QPointer<KVMapBaseViewController> self(this);
        // dispatchOnMain() drops the block after cleanup(), and the QPointer covers deletion.
        dispatchOnMain([self] {
            if (self)
                self->openPendingMessage();
        });
    }
}

void KVMapBaseViewController::viewDidDisappear(bool animated)
{
    KVBaseViewController::viewDidDisappear(animated);
    m_isVisible = false;
}

bool KVMapBaseViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const
{
    return true;
}

bool KVMapBaseViewController::shouldAutorotate() const
{
    return true;
}

unsigned KVMapBaseViewController::supportedInterfaceOrientations() const
{
    // Orientation support is whatever the base controller allows.
    return KVBaseViewController::supportedInterfaceOrientations();
}

// --- presenting other screens -------------------------------------------------------------------

KVScreenRouter::Request KVMapBaseViewController::requestFor(KVScreenRouter::Screen screen) const
{
    // Adds the bookmark store and the map's current bounds to the base request; with no map
    // controller the base bounds stay as they are.
    KVScreenRouter::Request request = KVBaseViewController::requestFor(screen);
    request.managedObjectContext = m_managedObjectContext;
    if (m_mapController)
        request.bounds = m_mapController->currentMapBounds(false);
    return request;
}

platform::AlertView *KVMapBaseViewController::showAlert(const QString &title, const QString &message,
                                                        const QString &cancel, const QStringList &others, int tag,
                                                        platform::AlertViewStyle style)
{
    // this is passed to the alert, and clickedButtonAtIndex() below tells alerts apart by the tag
    // set here.
    auto *alert = new platform::AlertView(title, message, this, cancel, others);
    alert->setTag(tag);
    alert->setAlertViewStyle(style);
    // Only the newest alert is remembered.
    m_lastAlert = alert;
    QWidget *window = isViewLoaded() ? view()->window() : nullptr;
    // When a key window exists the alert is shown with no parent; otherwise it is parented to this
    // screen's window, or to none when the view is not loaded.
    alert->show(platform::AlertView::keyWindow() ? nullptr : window);
    return alert;
}

// --- toolbar and More menu ----------------------------------------------------------------------

void KVMapBaseViewController::searchPress(platform::Button *)
{
    // Any nonzero setting picks the older search screen: 0 opens Search, while 1 or 2 opens
    // OlderSearch.
    const bool older = kvSettingsManager::sharedInstance().getSearchScreen() != 0;
    openScreen(requestFor(older ? KVScreenRouter::Screen::OlderSearch : KVScreenRouter::Screen::Search),
               KVScreenRouter::Presentation::ModalInNavigation);
}

void KVMapBaseViewController::settingsPress(platform::Button *)
{
    openScreen(requestFor(KVScreenRouter::Screen::Settings), KVScreenRouter::Presentation::ModalInNavigation);
}

void KVMapBaseViewController::favPress(platform::Button *)
{
    openScreen(requestFor(KVScreenRouter::Screen::Bookmarks), KVScreenRouter::Presentation::ModalInNavigation);
}

void KVMapBaseViewController::filterPress(platform::Button *)
{
    openScreen(requestFor(KVScreenRouter::Screen::Filters), KVScreenRouter::Presentation::ModalInNavigation);
}

void KVMapBaseViewController::morePress(platform::Button *) {}

void KVMapBaseViewController::alertPress()
{
    openScreen(requestFor(KVScreenRouter::Screen::Alerts), KVScreenRouter::Presentation::ModalInNavigation);
}

void KVMapBaseViewController::addPress()
{
    // A plain text alert tagged kBookmarkAlertTag; OK is button index 1, which
    // clickedButtonAtIndex() turns into addEventWithString().
    showAlert(platform::localized(QStringLiteral("Location Bookmark")),
              platform::localized(QStringLiteral("Name this location")),
              platform::localized(QStringLiteral("Cancel")), {platform::localized(QStringLiteral("OK"))},
              kBookmarkAlertTag, platform::AlertViewStyle::PlainTextInput);
}

void KVMapBaseViewController::chartPress() {}

void KVMapBaseViewController::refreshPress(platform::Button *)
{
    // A multitasking-capable device fetches once now; otherwise the feed's timer is started.
    if (kvSettingsManager::sharedInstance().isMultitaskingCapable())
        liveData().updateLiveDataFromServer();
    else
        liveData().startTimer();
}

void KVMapBaseViewController::openMoreMenu(QWidget *anchor)
{
    // Only one More menu can be open at a time; another tap is ignored until popoverDidClose()
    // clears m_popover.
    if (m_popover)
        return;
    // With no anchor given, the menu hangs from the last toolbar item, which buildToolbar() makes
    // the More button.
    if (!anchor && m_toolbar && !m_toolbar->items().isEmpty())
        anchor = m_toolbar->items().last();
    // More stays highlighted while the menu is open; popoverDidClose() clears it.
    if (m_toolbar && !m_toolbar->items().isEmpty())
        if (KVToolbarItem *more = m_toolbar->items().last())
            more->setSelected(true);

    struct Entry {
        const char *title;
        const char *image;
        std::function<void(KVMapBaseViewController *)> action;
    };
    // Each image base gets two suffixes: "popover-alert-button" becomes
    // "popover-alert-button-normal.png" and "popover-alert-button-highlighted.png".
    const Entry entries[] = {
        {"Current Alerts", "popover-alert-button", [](KVMapBaseViewController *s) { s->alertPress(); }},
        {"Bookmark Location", "popover-bookmark-button", [](KVMapBaseViewController *s) { s->addPress(); }},
        {"Aviation Charts", "popover-charts-button", [](KVMapBaseViewController *s) { s->chartPress(); }},
        {"Refresh Map", "popover-refresh-button", [](KVMapBaseViewController *s) { s->refreshPress(nullptr); }},
    };
    QList<KVPopoverItem *> items;
    QPointer<KVMapBaseViewController> self(this);
    for (const Entry &e : entries) {
        const QString base = QString::fromLatin1(e.image);
        // The action is copied into the item's callback, which runs it only while the screen still
        // exists.
        auto action = e.action;
        items.append(new KVPopoverItem(platform::localized(QString::fromLatin1(e.title)),
                                       platform::Image::named(base + QStringLiteral("-normal.png")),
                                       platform::Image::named(base + QStringLiteral("-highlighted.png")), this,
                                       [self, action](platform::Button *) {
                                           if (self)
                                               action(self);
                                       }));
    }
    auto *popover = new KVPopover(items, 4, anchor);
    popover->setDelegate(this);
    m_popover = popover;
    // The popover becomes a child controller, and its view is moved into this screen's view and
    // raised above the map and the toolbar.
    addChildViewController(popover);
    QWidget *menu = popover->view();
    menu->setParent(view());
    menu->raise();
    menu->show();
}

void KVMapBaseViewController::popoverDidClose(KVPopover *popover)
{
    if (m_toolbar && !m_toolbar->items().isEmpty())
        if (KVToolbarItem *more = m_toolbar->items().last())
            more->setSelected(false);
    // Falls back to m_popover when the caller passes null.
    KVPopover *closing = popover ? popover : m_popover.data();
    if (closing) {
        closing->setDelegate(nullptr);
        closing->removeFromParentViewController();
        if (closing->isViewLoaded())
            closing->view()->hide();
        // deleteLater() defers deletion to the event loop, so a popover that reports its own
        // closing is not destroyed while its code may still be running.
        closing->deleteLater();
    }
    m_popover = nullptr;
}

void KVMapBaseViewController::clickedButtonAtIndex(platform::AlertView *alertView, int buttonIndex)
{
    // Only the bookmark alert's OK button (index 1) acts; Cancel (index 0) and every other alert
    // are ignored.
    if (!alertView || alertView->tag() != kBookmarkAlertTag || buttonIndex != 1)
        return;
    // The text field can be null, and then no bookmark is made.
    if (QLineEdit *field = alertView->textFieldAtIndex(0))
        addEventWithString(field->text());
}

// --- selection -------------------------------------------------------------------------------

void KVMapBaseViewController::selectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation)
{
    // Any annotation becomes the selection, but only a plane gets live updates, a title refresh
    // and a path request.
    m_selectedMarker = annotation;
    auto plane = std::dynamic_pointer_cast<QUILPlane>(annotation);
    if (!plane)
        return;
    // Paired with removeUpdate() in deselectAnnotation().
    plane->addUpdate();
    std::weak_ptr<QUILPlane> weakPlane = plane;
    // Titles refresh one second later. The weak pointer skips a plane dropped in the meantime, and
    // dispatchAfter() drops the block after cleanup().
    dispatchAfter(1.0, [weakPlane] {
        if (auto p = weakPlane.lock())
            p->updateTitles();
    });
    requestPathForPlane(*plane);
}

void KVMapBaseViewController::requestPathForPlane(const QUILPlane &plane)
{
    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    // forPlane() may return no request, and then no path is requested.
    if (const auto request = KVPathRequest::forPlane(plane, settings.HistLine(), settings.MoveShips()))
        flightPaths().requestPath(*request);
}

void KVMapBaseViewController::refreshPathForPlane(const QUILPlane &plane)
{
    if (const auto request = KVPathRequest::refreshForPlane(plane, kvSettingsManager::sharedInstance().HistLine()))
        flightPaths().requestPath(*request);
}

kvLiveDataManager &KVMapBaseViewController::liveData() const
{
    // A feed set in this screen's context takes precedence; otherwise the shared instance is used.
    // flightPaths() picks the same way.
    return context().feed ? *context().feed : kvLiveDataManager::sharedInstance();
}

kvFlightPathDataManager &KVMapBaseViewController::flightPaths() const
{
    return context().paths ? *context().paths : kvFlightPathDataManager::sharedInstance();
}

void KVMapBaseViewController::deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation)
{
    // Any other annotation only clears the selection.
    if (auto plane = std::dynamic_pointer_cast<QUILPlane>(annotation))
        plane->removeUpdate();
    m_selectedMarker = nullptr;
}

void KVMapBaseViewController::showDetailViewForPlane(const std::shared_ptr<QUILPlane> &plane)
{
    if (!plane)
        return;
    // The user default picks the design: v2 opens inside a navigation controller, the older design
    // as a plain modal screen.
    const bool v2 = platform::UserDefaults::standard().boolForKey(QStringLiteral("useV2PlaneDetailDesign"));
    KVScreenRouter::Request request =
        requestFor(v2 ? KVScreenRouter::Screen::PlaneDetailV2 : KVScreenRouter::Screen::PlaneDetail);
    request.plane = plane;
    openScreen(request, v2 ? KVScreenRouter::Presentation::ModalInNavigation : KVScreenRouter::Presentation::Modal);
}

void KVMapBaseViewController::selectPlane(const std::shared_ptr<QUILPlane> &) {}

void KVMapBaseViewController::selectAirport(const std::shared_ptr<QUILAirport> &) {}

void KVMapBaseViewController::centerMapOn(platform::Coordinate coordinate, float zoom)
{
    if (!m_mapController)
        return;
    // The centre is set before the zoom.
    m_mapController->setCenterCoordinate(coordinate);
    m_mapController->setZoom(zoom);
}

void KVMapBaseViewController::zoomMap(const platform::BookmarkEvent &) {}

void KVMapBaseViewController::locationManagerDidUpdateToLocation(platform::LocationManager *,
                                                                 const platform::Location &,
                                                                 const platform::Location &)
{
}

void KVMapBaseViewController::locationManagerDidChangeAuthorization(platform::LocationManager *,
                                                                    platform::AuthorizationStatus status)
{
    // Only Denied and Restricted raise the alert; other status changes are ignored.
    if (status == platform::AuthorizationStatus::Denied || status == platform::AuthorizationStatus::Restricted)
        showLocationServicesAlert(LocationAlertReason::AccessRefused);
}

// --- feed, airports, count label ----------------------------------------------------------------

void KVMapBaseViewController::performFastStart()
{
    // The bounds are read now on the main thread; without a controller they stay empty and the
    // fetch is made with no bounds.
    std::optional<platform::GeoBounds> bounds;
    if (m_mapController)
        bounds = m_mapController->currentMapBounds(true);
    // The fetch runs on a later main-queue turn; dispatchOnMain() drops it if the screen is
    // cleaned up first.
    dispatchOnMain([feed = &liveData(), bounds] { feed->updateLiveDataFromServerWithBounds(bounds); });
}

void KVMapBaseViewController::scheduleFastStart()
{
    QPointer<KVMapBaseViewController> self(this);
    // Runs kFastStartDelay seconds later, only while the screen still exists and is not cleaned
    // up.
    dispatchAfter(kFastStartDelay, [self] {
        if (self)
            self->performFastStart();
    });
}

void KVMapBaseViewController::startFeedIfCannotMultitask()
{
    // A multitasking-capable device skips this; the polling timer and clock offset are started
    // only on the other kind.
    if (kvSettingsManager::sharedInstance().isMultitaskingCapable())
        return;
    liveData().startTimer();
    kvTimeManager::sharedInstance().getAndSetOffset();
}

QList<std::shared_ptr<QUILAirport>> KVMapBaseViewController::airportsFromJson(const QByteArray &json)
{
    QList<std::shared_ptr<QUILAirport>> result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Malformed JSON, a root that is not an object, or a missing or non-array "airports" value all
    // give an empty list.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return result;
    const QJsonValue list = doc.object().value(QStringLiteral("airports"));
    if (!list.isArray())
        return result;
    const QJsonArray rows = list.toArray();
    result.reserve(rows.size());
    // A row holds name, city, country, IATA, ICAO, latitude, longitude; a row whose position is
    // not a number (or a text holding one) is skipped rather than placed at 0, 0.
    const auto isNumber = [](const QJsonValue &v) {
        if (v.isDouble())
            return true;
        bool ok = false;
        if (v.isString())
            v.toString().trimmed().toDouble(&ok);
        return ok;
    };
    for (const QJsonValue &row : rows) {
        if (!row.isArray())
            continue;
        const QJsonArray values = row.toArray();
        // Rows with fewer than 7 values are skipped, and so is any row whose fields 5 and 6 (the
        // position) are not numbers.
        if (values.size() < 7 || !isNumber(values.at(5)) || !isNumber(values.at(6)))
            continue;
        // create() may return null, and then the row is dropped.
        if (auto airport = QUILAirport::create(values.toVariantList()))
            result.append(airport);
    }
    return result;
}

namespace {

// The airport list being parsed ahead of the launch's map screen; taken (and so emptied) by the
// first parseAirportList().
std::mutex g_airportPrefetchMutex;
// Stays true after parseAirportList() takes the future, so a later prefetchAirportList() call does
// not start a second parse.
bool g_airportPrefetchStarted = false;
std::optional<QFuture<QList<std::shared_ptr<QUILAirport>>>> g_airportPrefetch;

QList<std::shared_ptr<QUILAirport>> readShippedAirports()
{
    // Reads and parses the bundled file again on every call; nothing is cached here.
    return KVMapBaseViewController::airportsFromJson(
        platform::Bundle::dataForResource(QStringLiteral("airports"), QStringLiteral("json")));
}

} // namespace

void KVMapBaseViewController::prefetchAirportList()
{
    std::lock_guard lock(g_airportPrefetchMutex);
    if (g_airportPrefetchStarted)
        return;
    g_airportPrefetchStarted = true;
    // Runs once per process on Qt's global thread pool; the result is collected by
    // parseAirportList().
    g_airportPrefetch = QtConcurrent::run(readShippedAirports);
}

// Installs a future from the caller, replacing any earlier one, whether or not a parse has already
// started.
void KVMapBaseViewController::prefetchAirportList(QFuture<QList<std::shared_ptr<QUILAirport>>> parsing)
{
    std::lock_guard lock(g_airportPrefetchMutex);
    g_airportPrefetchStarted = true;
    g_airportPrefetch = std::move(parsing);
}

void KVMapBaseViewController::parseAirportList()
{
    std::optional<QFuture<QList<std::shared_ptr<QUILAirport>>>> prefetched;
    {
        std::lock_guard lock(g_airportPrefetchMutex);
        // Taken under the lock, so only the first caller gets the future; later calls parse the
        // bundle themselves on the calling thread.
        prefetched = std::exchange(g_airportPrefetch, std::nullopt);
    }
    if (!prefetched) {
        // With no prefetch, the file is parsed synchronously on the calling thread.
        addAirports(readShippedAirports());
        return;
    }
    if (prefetched->isFinished()) {
        // A finished future with no result, for example a cancelled one, falls back to a
        // synchronous parse.
        addAirports(prefetched->resultCount() > 0 ? prefetched->result() : readShippedAirports());
        return;
    }
    // Not parsed yet: the main thread goes on, and the airports join the map when they are.
    // Markers for them are added by the next fill, as for airports that come into view.
    prefetched->then(qApp, [self = QPointer<KVMapBaseViewController>(this)](
                              const QList<std::shared_ptr<QUILAirport>> &list) {
        if (self && !self->m_cleanedUp)
            self->addAirports(list);
    });
}

void KVMapBaseViewController::addAirports(const QList<std::shared_ptr<QUILAirport>> &list)
{
    // Airports go into the controller's airport index when a controller exists, and into
    // m_airports in every case; duplicates are not filtered.
    if (m_mapController)
        m_mapController->backingAirportMapView().addObjects(list);
    m_airports.append(list);
}

QString KVMapBaseViewController::planeCountText(int visible, int total)
{
    // For example, 12 and 340 become "12 of 340 visible" in the localized format.
    return platform::format(platform::localized(QStringLiteral("%i of %i visible")), visible, total);
}

void KVMapBaseViewController::updatePlaneCountLabel()
{
    if (!m_mapController)
        return;
    const auto &backing = m_mapController->backingMapView();
    // Visible is the number of backing-index entries inside the visible map rectangle; total is
    // the size of the whole index.
    m_visiblePlaneCount = int(backing.countInMapRect(m_mapController->visibleMapRect()));
    if (m_countLabelOverlay)
        m_countLabelOverlay->setText(planeCountText(m_visiblePlaneCount, int(backing.count())));
}

QString KVMapBaseViewController::filterWarningText()
{
    return platform::localized(QStringLiteral("WARNING: A filter is applied which may limit the data you can see"));
}

void KVMapBaseViewController::setupOverlays(QWidget *mapView)
{
    // Created once, and only when a map view is given. It starts 200 wide, centred and just below
    // the bottom edge: for a 400 by 600 view its frame is (100, 600, 200, 17). Over 0.5 s it fades
    // in and moves up 27 to y 573.
    if (!m_countLabelOverlay && mapView) {
        const int width = mapView->width();
        const int height = mapView->height();
        auto *label = new KVMapLabelOverlay(QRect(width / 2 - 100, height, 200, 17), mapView);
        platform::setAlpha(label, 0.0);
        label->setText(planeCountText(0, 0));
        label->show();
        label->raise();
        m_countLabelOverlay = label;
        platform::animateAlpha(label, 1.0, 0.5);
        platform::animateFrame(label, label->geometry().translated(0, -27), 0.5);
    }
    if (!m_warningOverlay) {
        // Created hidden, centred horizontally 56 from the top; only refreshWarningOverlay() shows
        // it.
        auto *warning = new KVMapWarningOverlay(QRect(), view());
        warning->move((view()->width() - warning->width()) / 2, 56);
        warning->hide();
        warning->setDismissableByTap(true);
        m_warningOverlay = warning;
    }
    // Runs on every call, even when both overlays already exist.
    refreshWarningOverlay();
}

void KVMapBaseViewController::refreshWarningOverlay()
{
    if (!m_warningOverlay)
        return;
    m_warningOverlay->setText(filterWarningText());
    // Once dismissed with a tap, the warning stays hidden for the life of this overlay.
    if (m_warningOverlay->hasBeenDismissed()) {
        m_warningOverlay->hide();
        return;
    }
    m_warningOverlay->setDismissableByTap(true);
    // The warning is shown only while a filter is set.
    if (kvFilterManager::sharedInstance().isKvFilterSet()) {
        m_warningOverlay->show();
        m_warningOverlay->raise();
    } else {
        m_warningOverlay->hide();
    }
}

// --- first load ------------------------------------------------------------------------------

QString KVMapBaseViewController::locationPurposeText()
{
    return platform::localized(QStringLiteral("To zoom to area where device is currently located"));
}

bool KVMapBaseViewController::beginLocationFlowIfNeeded()
{
    // The flow starts only on a first load with no home location set; true means it started.
    if (!m_isFirstLoad || kvSettingsManager::sharedInstance().isHomeLocationSet())
        return false;
    waitForFirstFix(kFirstFixWait);
    const auto status = platform::LocationManager::authorizationStatus();
    // Authorized and NotDetermined raise no alert here; any other status raises the refused-access
    // alert while the fix is still awaited.
    if (status != platform::AuthorizationStatus::Authorized && status != platform::AuthorizationStatus::NotDetermined)
        showLocationServicesAlert(LocationAlertReason::AccessRefused);
    return true;
}

void KVMapBaseViewController::waitForFirstFix(double seconds)
{
    // With location services off there is no manager to start, so the no-source alert goes up
    // instead.
    if (!platform::LocationManager::locationServicesEnabled()) {
        showLocationServicesAlert(LocationAlertReason::NoPositionSource);
        return;
    }
    // The manager is made once and reused by later waits, including one resumed by
    // takeOverPendingPrompts().
    if (!m_locationManager) {
        m_locationManager = new platform::LocationManager(this);
        m_locationManager->setDelegate(this);
        m_locationManager->setDesiredAccuracy(platform::LocationManager::kAccuracyBest);
        m_locationManager->setPurpose(locationPurposeText());
    }
    m_locationManager->startUpdatingLocation();
    // A source that neither answers nor fails (a desktop plugin whose location service is not
    // running) is no position source: the user is asked, as when there is none.
    m_firstFixDeadline = platform::TimerScheduler::current()->now() + seconds;
    QPointer<KVMapBaseViewController> self(this);
    // If updates are still running when the wait ends, meaning finishFirstLocationFix() has not
    // stopped them, the no-source alert is raised. The deadline is cleared either way.
    dispatchAfter(seconds, [self] {
        if (!self)
            return;
        self->m_firstFixDeadline.reset();
        if (self->m_locationManager && self->m_locationManager->isUpdatingLocation())
            self->showLocationServicesAlert(LocationAlertReason::NoPositionSource);
    });
}

KVMapBaseViewController::PendingPrompts KVMapBaseViewController::pendingPrompts() const
{
    PendingPrompts prompts;
    prompts.messageUrl = m_pendingMessageUrl;
    if (m_firstFixDeadline && m_locationManager && m_locationManager->isUpdatingLocation())
        prompts.firstFixWaitLeft = std::max(0.0, *m_firstFixDeadline - platform::TimerScheduler::current()->now());
    prompts.noSourceAlert = m_noSourceAlertPending;
    prompts.refusedAlert = m_refusedAlertPending;
    return prompts;
}

void KVMapBaseViewController::takeOverPendingPrompts(const PendingPrompts &prompts)
{
    // Ignored after cleanup(). An empty address does not replace a pending one, the wait resumes
    // for the time that was left, and the alerts go through showLocationServicesAlert(), so the
    // shared record of shown alerts still applies.
    if (m_cleanedUp)
        return;
    if (!prompts.messageUrl.isEmpty())
        m_pendingMessageUrl = prompts.messageUrl;
    if (prompts.firstFixWaitLeft)
        waitForFirstFix(*prompts.firstFixWaitLeft);
    if (prompts.noSourceAlert)
        showLocationServicesAlert(LocationAlertReason::NoPositionSource);
    if (prompts.refusedAlert)
        showLocationServicesAlert(LocationAlertReason::AccessRefused);
}

namespace {

// The location alerts the application has shown (main thread). They outlive the screens: a map
// screen made later (after an engine swap, for instance) does not ask the user again.
struct LocationAlertsShown {
    bool any = false;
    bool refused = false;
};

LocationAlertsShown &locationAlertsShown()
{
    // A function-local static, so the record outlives every screen.
    static LocationAlertsShown shown;
    return shown;
}

} // namespace

void KVMapBaseViewController::forgetLocationAlertsShown()
{
    // Clears both flags, so either alert can be shown again.
    locationAlertsShown() = {};
}

void KVMapBaseViewController::showLocationServicesAlert(LocationAlertReason reason)
{
    if (m_cleanedUp)
        return;
    LocationAlertsShown &shown = locationAlertsShown();
    const bool refused = reason == LocationAlertReason::AccessRefused;
    // A missing position source is told once, and not after any other location alert; a refused
    // access once more at most.
    if (refused ? shown.refused : shown.any)
        return;
    // A reference to the member flag that matches the reason, set or cleared below.
    bool &pending = refused ? m_refusedAlertPending : m_noSourceAlertPending;
    // A screen still being built (its view not on screen yet, with no size) shows the alert once
    // it has appeared: an alert over a view that is not shown is never seen. Likewise while
    // another screen is presented over the map (settings, bookmarks...): the alert waits until
    // the map is back rather than interrupting that screen.
    if (!isMapUncovered()) {
        // Kept for viewDidAppear() or for takeOverPendingPrompts() in a replacing screen.
        pending = true;
        return;
    }
    pending = false;
    shown.any = true;
    // The alert is recorded as shown before the check below, so a reason that is covered by an
    // alert already on screen also counts as told.
    shown.refused = shown.refused || refused;
    // The alert on screen already says it (one that is closing does not).
    if (m_locationAlert && platform::AlertView::visibleAlertViews().contains(m_locationAlert.data()))
        return;
    // One OK button and tag 0, so clickedButtonAtIndex() ignores it; m_locationAlert lets a later
    // call spot it while it is still visible.
    m_locationAlert = showAlert(platform::localized(QStringLiteral("Alert")),
                                platform::localized(QStringLiteral("Please enable location services")),
                                platform::localized(QStringLiteral("OK")), {}, 0);
}

void KVMapBaseViewController::finishFirstLocationFix()
{
    // Stopping updates also stops waitForFirstFix()'s timeout from raising its alert, since that
    // alert depends on isUpdatingLocation().
    if (m_locationManager)
        m_locationManager->stopUpdatingLocation();
    startFeedIfCannotMultitask();
    scheduleFastStart();
}

bool KVMapBaseViewController::saveBookmark(const QString &name, platform::Coordinate centre,
                                           platform::CoordinateSpan span)
{
    // Without a store nothing is inserted; the user is told and false is returned.
    if (!m_managedObjectContext) {
        platform::log(QStringLiteral("Bookmark not stored: no bookmark store"));
        showBookmarkNotSavedAlert();
        return false;
    }
    platform::BookmarkEvent event;
    event.lat = centre.latitude;
    event.lon = centre.longitude;
    event.latspan = span.latitudeDelta;
    event.lonspan = span.longitudeDelta;
    event.name = name;
    // The event is inserted before the save, so on failure it stays in the store's memory.
    m_managedObjectContext->insertEvent(event);
    QString error;
    if (!m_managedObjectContext->save(&error)) {
        // Kept in the store's memory: a later save may still write it, else it goes at exit.
        platform::log(QStringLiteral("Bookmark kept unsaved: %@"), error);
        showBookmarkNotSavedAlert();
        return false;
    }
    return true;
}

void KVMapBaseViewController::showBookmarkNotSavedAlert()
{
    showAlert(platform::localized(QStringLiteral("Bookmark Not Saved")),
              platform::localized(
                  QStringLiteral("This bookmark could not be saved on this device and will be lost when the app closes.")),
              platform::localized(QStringLiteral("OK")), {}, 0);
}

// --- live data diff --------------------------------------------------------------------------

void KVMapBaseViewController::liveDataUpdated()
{
    if (m_cleanedUp || !m_mapController)
        return;
    // The backing index is a main-thread object: its copy is taken here. The feed's list is
    // read on the global queue (its reader takes the store's snapshot on the feed's queue).
    const KVLiveDataDiff::Generation::Ticket ticket = m_diffGeneration.begin();
    // The backing index is copied here on the main thread; the worker only reads the copy.
    std::vector<std::shared_ptr<QUILPlane>> backing = m_mapController->backingMapView().snapshot();
    kvLiveDataManager *feed = &liveData();
    QPointer<KVMapBaseViewController> self(this);
    std::weak_ptr<bool> alive = m_alive;
    // The feed is captured as a raw pointer; the flag check at the top of the block must come
    // before it is used.
    platform::DispatchQueue::global()->async([self, alive, ticket, feed, backing = std::move(backing)] {
        {
            const auto flag = alive.lock();
            if (!flag || !*flag)
                return; // the screen went while the diff waited: the feed may be gone too
        }
        const QList<std::shared_ptr<QUILPlane>> list = feed->getPlaneArray();
        const std::vector<std::shared_ptr<QUILPlane>> planes(list.begin(), list.end());
        // Held in a shared_ptr, so the main-queue block captures a pointer rather than copying the
        // lists.
        auto diff = std::make_shared<KVLiveDataDiff::Result>(KVLiveDataDiff::compute(planes, backing));
        // The result comes back to the main queue and is applied only if the screen still exists
        // and is not cleaned up.
        platform::DispatchQueue::main()->async([self, alive, ticket, diff] {
            const auto flag = alive.lock();
            if (self && flag && *flag)
                self->applyLiveDataDiff(ticket, *diff);
        });
    });
}

bool KVMapBaseViewController::applyLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &,
                                                const KVLiveDataDiff::Result &)
{
    return false;
}

bool KVMapBaseViewController::admitLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &ticket)
{
    // A ticket that can no longer be applied is stale. When it is also the newest ticket, nothing
    // newer is queued, so a fresh diff is started; otherwise the newer one is left to arrive.
    if (!m_diffGeneration.canApply(ticket)) {
        // Its lists describe an index that has changed since. When nothing newer is on its
        // way, a fresh diff brings the latest feed state.
        if (m_diffGeneration.isNewest(ticket))
            liveDataUpdated();
        return false;
    }
    // Recorded as applied; true tells the caller to apply the diff.
    m_diffGeneration.markApplied();
    return true;
}

// --- notifications -----------------------------------------------------------------------------

platform::ObserverToken KVMapBaseViewController::observeOnMain(const QString &name, std::function<void()> handler)
{
    // The handler runs on the main queue only while the screen exists and is not cleaned up. The
    // returned token must be removed by the caller, for example with removeObservers().
    QPointer<KVMapBaseViewController> self(this);
    std::weak_ptr<bool> alive = m_alive;
    return platform::NotificationCenter::defaultCenter().addObserver(
        name, platform::DispatchQueue::main(),
        [self, alive, handler = std::move(handler)](const platform::Notification &) {
            const auto flag = alive.lock();
            if (self && flag && *flag)
                handler();
        },
        this);
}

void KVMapBaseViewController::pushAlertProcessed()
{
    APNSManager *push = context().push;
    // With no push manager, or nothing waiting to load, the alert's aircraft is selected if the
    // feed still has it.
    if (!push || !push->needsLoading()) {
        // An alert aircraft that has left the store is null: nothing is selected.
        if (auto plane = liveData().getAlertObject())
            selectPlane(plane);
        return;
    }
    const QVariantMap aps = push->lastCustom();
    const std::optional<QString> message = KVPushAlertMessage::message(aps.value(QStringLiteral("alert")));
    if (!message)
        return; // a plain-text alert shows nothing; needsLoading stays set
    // The alert offers a View button under kPushAlertTag. needsLoading is cleared only after the
    // sound plays, so the same push is not shown twice.
    showAlert(platform::localized(QStringLiteral("Alert")), *message, platform::localized(QStringLiteral("Cancel")),
              {platform::localized(QStringLiteral("View"))}, kPushAlertTag);
    playBong();
    push->setNeedsLoading(false);
}

void KVMapBaseViewController::pushAlertNotPresent()
{
    showInformationPanel(platform::localized(QStringLiteral("Alert!")),
                         platform::localized(QStringLiteral("This aircraft is no longer visible.")));
}

void KVMapBaseViewController::showInformationPanel(const QString &title, const QString &subtitle)
{
    // No panel is shown before the view exists.
    if (!isViewLoaded())
        return;
    m_informationPanel = platform::InformationPanel::showPanelInView(
        view(), platform::InformationPanelType::Notice, title, subtitle, kInformationPanelSeconds,
        kInformationPanelTop);
}

void KVMapBaseViewController::launchProcessed()
{
    // Selects the plane for the launch flight number, if the feed still has it.
    if (auto plane = liveData().getFlightnoObject())
        selectPlane(plane);
}

// --- view set-up shared by the engine screens --------------------------------------------------------

void KVMapBaseViewController::buildToolbar(QWidget *root)
{
    struct Item {
        const char *title;
        const char *image;
        const char *highlighted;
        void (KVMapBaseViewController::*action)(platform::Button *);
    };
    // Five items; More must stay last, because openMoreMenu() and popoverDidClose() find it with
    // items().last().
    const Item items[] = {
        {"Search", "search-icon.png", "search-icon-highlighted.png", &KVMapBaseViewController::searchPress},
        {"Settings", "settings-icon.png", "settings-icon-highlighted.png", &KVMapBaseViewController::settingsPress},
        {"Bookmarks", "favourite-icon.png", "favourite-icon-highlighted.png", &KVMapBaseViewController::favPress},
        {"Filters", "filter-icon.png", "filter-icon-highlighted.png", &KVMapBaseViewController::filterPress},
        {"More", "more-icon.png", "more-icon-highlighted.png", &KVMapBaseViewController::morePress},
    };
    QList<KVToolbarItem *> toolbarItems;
    for (const Item &item : items) {
        const auto action = item.action;
        QPointer<KVMapBaseViewController> self(this);
        toolbarItems.append(new KVToolbarItem(
            platform::localized(QString::fromLatin1(item.title)),
            platform::Image::named(QString::fromLatin1(item.image)),
            platform::Image::named(QString::fromLatin1(item.highlighted)), this,
            [self, action](platform::Button *sender) {
                if (self)
                    (self.data()->*action)(sender);
            }));
    }
    auto *bar = new KVToolbar(toolbarItems, QRect(0, 0, root->width(), kToolbarHeight), root);
    // layoutMapScreen() places it at every resize of the screen's view; resizing it with its
    // superview as well would widen it twice.
    platform::setAutoresizingMask(bar, 0);
    setToolbar(bar);
}

void KVMapBaseViewController::setUpMapScreenView(QWidget *root, QWidget *mapView, KVMapControllerOwner *owner)
{
    // Remembered so layoutMapScreen() can size the map to the root view.
    m_layoutMapView = mapView;
    buildToolbar(root);
    // Resize events of the root view reach eventFilter() below.
    root->installEventFilter(this);
    setView(root);

    // The controller is attached before parseAirportList(), so airports parsed at once also reach
    // the controller's airport index rather than only m_airports.
    auto controller = std::make_shared<KVMapController>();
    controller->setMapView(mapView);
    controller->setController(owner);
    setMapController(controller);

    parseAirportList();
    layoutMapScreen();
}

void KVMapBaseViewController::layoutMapScreen()
{
    QWidget *root = isViewLoaded() ? view() : nullptr;
    if (!root)
        return;
    // The map fills the root view, and the toolbar lies across the top at kToolbarHeight, raised
    // above the map.
    if (m_layoutMapView)
        m_layoutMapView->setGeometry(root->rect());
    if (KVToolbar *bar = toolbar()) {
        bar->setGeometry(0, 0, root->width(), kToolbarHeight);
        bar->raise();
    }
}

bool KVMapBaseViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) {
        layoutMapScreen();
        // A shown screen that changes size (the window was resized) shows another region. The
        // first layout of a screen that is being shown is no such change.
        const auto *resize = static_cast<const QResizeEvent *>(event);
        // The first layout has an invalid old size and is skipped; a visible screen going from 800
        // by 600 to 1024 by 768 queues mapViewResized(). m_mapResizePending merges several resizes
        // in one turn into a single call.
        if (resize->oldSize().isValid() && !resize->oldSize().isEmpty() && !resize->size().isEmpty()
            && resize->oldSize() != resize->size() && view()->isVisible() && !m_mapResizePending && !m_cleanedUp) {
            m_mapResizePending = true;
            QPointer<KVMapBaseViewController> self(this);
            dispatchOnMain([self] {
                if (!self)
                    return;
                self->m_mapResizePending = false;
                self->mapViewResized();
            });
        }
    }
    // The event is always passed on; it is never consumed here.
    return KVBaseViewController::eventFilter(watched, event);
}

void KVMapBaseViewController::armRepeatingTimer(platform::TimerPtr &timer, double interval,
                                                std::function<void()> action)
{
    // The old timer in the caller's slot is invalidated first, so only one repeating timer runs
    // per slot.
    if (timer)
        timer->invalidate();
    timer = platform::Timer::scheduledTimer(interval, true, this, [action = std::move(action)](platform::Timer &) {
        action();
    });
}

void KVMapBaseViewController::startFeedAndRefresh()
{
    liveData().startTimer();
    kvTimeManager::sharedInstance().getAndSetOffset();
    updateScreen(false);
}

void KVMapBaseViewController::applyDiffToBackingIndex(const KVLiveDataDiff::Result &diff)
{
    if (!m_mapController)
        return;
    auto &backing = m_mapController->backingMapView();
    // Removals come before additions, and positionsChanged() is called once after both.
    backing.removeObjects(diff.toRemove);
    backing.addObjects(diff.toAdd);
    backing.positionsChanged();
}

std::vector<KVMapBaseViewController::Relocation> KVMapBaseViewController::relocationsFor(
    const std::vector<std::weak_ptr<QUILPlane>> &planes, bool move, double localNow, double offset)
{
    // Planes that have already been freed are skipped. Each entry records the plane's mtime and
    // position, so relocationTarget() can tell whether a merge changed the plane afterwards. With
    // move false the target is the current position.
    std::vector<Relocation> batch;
    batch.reserve(planes.size());
    for (const auto &weak : planes) {
        const std::shared_ptr<QUILPlane> plane = weak.lock();
        if (!plane)
            continue;
        Relocation r;
        r.plane = plane;
        r.fromMtime = plane->mtime();
        r.fromCoordinate = plane->actualCoord();
        r.to = move ? plane->estimateCoordAt(localNow, offset) : r.fromCoordinate;
        batch.push_back(r);
    }
    return batch;
}

platform::Coordinate KVMapBaseViewController::relocationTarget(const Relocation &relocation, const QUILPlane &plane,
                                                              bool move)
{
    // If the plane is unchanged since the batch was built, the precomputed target is used;
    // otherwise the target is worked out again from the plane as it is now.
    if (plane.mtime() == relocation.fromMtime && plane.actualCoord() == relocation.fromCoordinate)
        return relocation.to;
    return move ? plane.estimateCoord() : plane.actualCoord(); // a merge came in between
}

platform::Coordinate KVMapBaseViewController::moveForSelection(QUILPlane &plane)
{
    // Any MoveShips value other than 1 leaves the plane where it is and returns its threaded
    // coordinate.
    if (kvSettingsManager::sharedInstance().MoveShips() != 1)
        return plane.threadedCoordinate();
    // The estimated position is drawn through the controller when there is one, otherwise set on
    // the plane directly.
    const platform::Coordinate drawn = plane.estimateCoord();
    if (m_mapController)
        m_mapController->updatePlaneLocation(plane, drawn);
    else
        plane.updateLocation(drawn);
    return drawn;
}

std::optional<platform::Coordinate> KVMapBaseViewController::moveSelectionAfterMerge()
{
    const auto selected = std::dynamic_pointer_cast<QUILPlane>(m_selectedMarker);
    // A marker waiting to be selected is moved too, unless it is the selected plane, which is then
    // moved only once.
    if (const auto waiting = std::dynamic_pointer_cast<QUILPlane>(m_markerToSelect); waiting && waiting != selected)
        moveForSelection(*waiting);
    if (!selected)
        return std::nullopt;
    return moveForSelection(*selected);
}

void KVMapBaseViewController::checkFeedBounds(const std::function<std::optional<platform::GeoBounds>()> &viewBounds)
{
    if (!m_mapController)
        return;
    kvLiveDataManager &feed = liveData();
    // The rules decide from the stored bounds and the map centre; viewBounds() is called only when
    // bounds must be stored.
    switch (KVMarkerCycleRules::boundsAction(feed.mainBoundsArray(), m_mapController->centerCoordinate())) {
    case KVMarkerCycleRules::BoundsAction::None:
        break;
    case KVMarkerCycleRules::BoundsAction::Store:
        feed.setMainBoundsArray(viewBounds());
        break;
    case KVMarkerCycleRules::BoundsAction::StoreAndPoll:
        feed.setMainBoundsArray(viewBounds());
        feed.updateLiveDataFromServerWithCurrentBounds();
        break;
    }
}

void KVMapBaseViewController::observeBecomeActive()
{
    // The earlier connection is dropped first, so repeated calls keep a single one.
    QObject::disconnect(m_activeNotifier);
    // The signal is delivered on the main thread, where it is sent.
    m_activeNotifier = QObject::connect(&platform::AppLifecycle::sharedInstance(),
                                        &platform::AppLifecycle::didBecomeActive, this, [this] {
                                            if (!m_cleanedUp)
                                                updateScreen(true);
                                        });
}

void KVMapBaseViewController::removeObservers(std::initializer_list<platform::ObserverToken *> tokens)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    for (platform::ObserverToken *token : tokens) {
        // Each token is removed and then reset; every pointer in the list must be non-null.
        center.removeObserver(*token);
        *token = {};
    }
}

// --- hooks -----------------------------------------------------------------------------------

void KVMapBaseViewController::updateScreen(bool) {}

void KVMapBaseViewController::addEventWithString(const QString &) {}

void KVMapBaseViewController::mapViewResized() {}

// --- other -----------------------------------------------------------------------------------

void KVMapBaseViewController::playBong()
{
    // The count goes up even when the sound cannot be played.
    ++m_bongCount;
    // The chime ships as WAV, which Qt decodes itself; it is decoded once and kept for later bongs.
    if (!m_bongSound) {
        QString error;
        // Loaded on first use; if loading fails it is logged, and the load is tried again on the
        // next bong because m_bongSound stays empty.
        m_bongSound = platform::SystemSound::create(
            platform::Bundle::pathForResource(QStringLiteral("cabinbong"), QStringLiteral("wav")), &error);
        if (!m_bongSound)
            platform::log(QStringLiteral("The alert sound is missing: %@"), error);
    }
    if (m_bongSound)
        m_bongSound->play();
    // The desktop has no vibration; the system alert sound stands in for it.
    QApplication::beep();
}

QImage KVMapBaseViewController::screenshot()
{
    // Returns an empty image when the system version is 6.0 or more, or when the view is not
    // loaded.
    if (platform::DeviceInfo::systemVersionNumber() >= 6.0 || !isViewLoaded())
        return {};
    QWidget *v = view();
    const qreal scale = platform::DeviceInfo::screenScale();
    // A 320 by 480 view at scale 2 gives a 640 by 960 image; the pixel ratio of 2 lets render()
    // paint at the logical size.
    QImage image(v->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    v->render(&painter);
    return image;
}

void KVMapBaseViewController::dispatchOnMain(std::function<void()> task)
{
    // After cleanup() the task is dropped at once; otherwise the alive flag is checked again when
    // it runs.
    if (m_cleanedUp)
        return;
    std::weak_ptr<bool> alive = m_alive;
    platform::DispatchQueue::main()->async([alive, task = std::move(task)] {
        const auto flag = alive.lock();
        if (flag && *flag)
            task();
    });
}

void KVMapBaseViewController::dispatchAfter(double seconds, std::function<void()> task)
{
    if (m_cleanedUp)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // this is passed as the owner, which is what cancelAfter(this) in cleanup() and the destructor
    // uses.
    platform::DispatchQueue::main()->after(
        seconds,
        [alive, task = std::move(task)] {
            const auto flag = alive.lock();
            if (flag && *flag)
                task();
        },
        this);
}
