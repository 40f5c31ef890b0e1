#pragma once

#include "core/feed/kvLiveDataManager.h"
#include "core/path/KVPathRequest.h"
#include "map/KVLiveDataDiff.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/geo/Geometry.h"
#include "platform/services/BookmarkStore.h"
#include "platform/services/LocationManager.h"
#include "platform/services/SystemSound.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/InformationPanel.h"
#include "ui/FavoritesViewDelegate.h"
#include "ui/KVBaseViewController.h"
#include "ui/KVMapLabelOverlay.h"
#include "ui/KVMapWarningOverlay.h"
#include "ui/KVPopover.h"
#include "ui/KVPopoverDelegate.h"
#include "ui/KVToolbar.h"
#include "ui/QUILSearchDelegate.h"
#include "ui/SearchTableDelegate.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class KVMapController;
class KVMapControllerOwner;
class kvFlightPathDataManager;
class QUILAirport;
class QUILAnnotation;
class QUILPlane;
class QWidget;

namespace platform {
class Button;
}

// The common base of the two map screens (platform map and map-view package). It holds what
// both engines share: the selection, the movement and visibility flags, the slow-device flag,
// the count of aircraft in view, the airport list, the values handed over by an engine swap,
// the toolbar and More-menu actions that open the other screens, the bookmark prompt, the fast
// start of the live feed and the location flow of a first start without a home location.
//
// Each engine screen builds its own view (map view, toolbar, adapter) in loadView(), then this
// class's viewDidLoad() runs; it overrides the hooks that are empty here (updateScreen,
// addEventWithString, morePress, zoomMap, selectPlane, selectAirport, the location callback)
// and extends cleanup(), calling this class's cleanup() last.
//
// Screens of the upper layers (search, settings, bookmarks, filters, alerts, web page, aircraft
// detail, airport board, chart list) are opened through the context's router; they call back
// through the delegate interfaces this class adopts (selectPlane, selectAirport, zoomMap).
class KVMapBaseViewController : public KVBaseViewController,
                                public QUILSearchDelegate,
                                public SearchTableDelegate,
                                public FavoritesViewDelegate,
                                public KVPopoverDelegate,
                                public platform::AlertViewDelegate,
                                public platform::LocationManagerDelegate
{
    Q_OBJECT
public:
    // Alert tags of the map screens.
    static constexpr int kChartMessageAlertTag = 97;
    static constexpr int kBookmarkAlertTag = 98;
    static constexpr int kPushAlertTag = 99;

    // Seconds between a map screen's first region (or first location fix) and its fast start.
    static constexpr double kFastStartDelay = 5.0;
    // How long the first-launch flow waits for a position source's first answer (a fix or a
    // failure) before it asks the user to enable location services.
    static constexpr double kFirstFixWait = 30.0;
    // Fill timer interval of the marker cycle, normal and slow devices.
    static constexpr double kFillInterval = 0.1;
    static constexpr double kSlowFillInterval = 0.25;

    static inline const QString kMessagingNotification = QStringLiteral("com.quillmere.kvmessaging");

    // Seconds the "no longer visible" panel stays, and where it drops from (under the toolbar).
    static constexpr double kInformationPanelSeconds = 2.0;
    static constexpr int kInformationPanelTop = 44;
    static constexpr int kToolbarHeight = 44;

    // Hardware model strings of the devices that get the smaller marker-cycle figures.
    static const QStringList &slowDeviceModels();
    static bool isSlowDeviceModel(const QString &hardwareModel);

    // The path request that selecting this aircraft makes under the given settings, if any
    // (see KVPathRequest::forPlane).
    static std::optional<KVPathRequest> pathRequestForPlane(const QUILPlane &plane, int histLine, int moveShips)
    {
        return KVPathRequest::forPlane(plane, histLine, moveShips);
    }
    // Asks the context's path fetcher for the aircraft's track under the current settings, if
    // HistLine is on (KVPathRequest::forPlane). The selection uses it.
    void requestPathForPlane(const QUILPlane &plane);
    // Asks the context's path fetcher again for the selected aircraft's track after a feed
    // update, if HistLine is on: without a time stamp on both engines, whether or not the
    // aircraft are moved (KVPathRequest::refreshForPlane).
    void refreshPathForPlane(const QUILPlane &plane);

    // The feed and the path fetcher of this screen's context (the shared ones by default).
    kvLiveDataManager &liveData() const;
    kvFlightPathDataManager &flightPaths() const;

    // --- life cycle ------------------------------------------------------------------------------
    // `init`: first-load screen.
    explicit KVMapBaseViewController(QObject *parent = nullptr);
    // The screen made by an engine swap: not a first load; the selected aircraft's hex code is
    // only stored (nothing is selected after a swap).
    KVMapBaseViewController(const QString &selectedPlaneADSHEX, int zoomLevel,
                            platform::Coordinate centreCoordinate, QObject *parent = nullptr);
    ~KVMapBaseViewController() override;

    // Removes the observers, cancels this screen's queued and delayed work, stops location
    // updates and detaches the adapter. Engine screens extend it and call it last. Safe to call
    // more than once.
    virtual void cleanup();
    bool isCleanedUp() const { return m_cleanedUp; }

    // Records the engine event, sets the slow-device flag and observes the messaging
    // notification. Runs after the engine screen has built its view and adapter.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // A map screen is the root of nothing: no navigation items.
    void setupNavigation() override {}

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

    // --- toolbar and More menu -------------------------------------------------------------------
    virtual void searchPress(platform::Button *sender = nullptr);
    virtual void settingsPress(platform::Button *sender = nullptr);
    virtual void favPress(platform::Button *sender = nullptr);
    virtual void filterPress(platform::Button *sender = nullptr);
    // Empty here; the engine screens open the More menu (openMoreMenu).
    virtual void morePress(platform::Button *sender = nullptr);
    virtual void alertPress();
    // The bookmark prompt (tag 98, with a text field).
    virtual void addPress();
    // Engine specific; empty here.
    virtual void chartPress();
    virtual void refreshPress(platform::Button *sender = nullptr);

    // The More menu, as both engine screens build it: four items in four columns attached to
    // `anchor` ("Current Alerts", "Bookmark Location", "Aviation Charts", "Refresh Map"; the
    // toolbar's More item when null); the toolbar's last item shows selected while it is open.
    // Does nothing while a menu is open.
    void openMoreMenu(QWidget *anchor);
    void popoverDidClose(KVPopover *popover) override;

    // Alert buttons: handles tag 98 (engine screens call this first, then handle 97 and 99).
    void clickedButtonAtIndex(platform::AlertView *alertView, int buttonIndex) override;
    // The last alert this screen showed (for tests and the engine screens), or null.
    platform::AlertView *lastAlertView() const { return m_lastAlert; }

    // --- selection -------------------------------------------------------------------------------
    // The map selected an object: it becomes selectedMarker; an aircraft follows the feed, gets
    // its titles refreshed after 1.0 s and, by the path request rule, has its path requested.
    virtual void selectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation);
    // The map deselected an object: an aircraft stops following the feed; selectedMarker null.
    // (An engine screen that serves as the adapter's KVMapControllerOwner overrides it.)
    virtual void deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation);
    void showDetailViewForPlane(const std::shared_ptr<QUILPlane> &plane);

    // Callbacks of other screens; empty here, the engine screens answer them.
    void selectPlane(const std::shared_ptr<QUILPlane> &plane) override;
    void selectAirport(const std::shared_ptr<QUILAirport> &airport) override;
    void centerMapOn(platform::Coordinate coordinate, float zoom) override;
    void zoomMap(const platform::BookmarkEvent &bookmark) override;
    // First location fix (a first load without a home location); empty here.
    void locationManagerDidUpdateToLocation(platform::LocationManager *manager,
                                            const platform::Location &newLocation,
                                            const platform::Location &oldLocation) override;
    // Location access turned out to be refused after the flow started: the same alert as at
    // the start (see showLocationServicesAlert).
    void locationManagerDidChangeAuthorization(platform::LocationManager *manager,
                                               platform::AuthorizationStatus status) override;

    // --- feed, airports, count label -------------------------------------------------------------
    // Queues on the main queue a feed request limited to the map's bounds (widened by 1 degree on
    // the platform engine). Dropped when the screen is cleaned up before it runs.
    void performFastStart();
    // performFastStart after kFastStartDelay seconds (cancelled by cleanup).
    void scheduleFastStart();
    // On a device that cannot multitask: the feed's startTimer and the clock's getAndSetOffset.
    void startFeedIfCannotMultitask();

    // Reads the airport list resource into `airports` and the adapter's airport backing view.
    // The first call after prefetchAirportList() takes the list parsed there; when that is not
    // ready yet, the airports are added once it is (on the main thread, without waiting for it).
    // Any other call parses the file itself.
    void parseAirportList();
    // Starts reading and parsing the shipped airport list on a worker thread, so that the launch's
    // map screen does not parse it on the main thread. At most once per process; main thread.
    static void prefetchAirportList();
    // The same with a list that is being parsed elsewhere (tests).
    static void prefetchAirportList(QFuture<QList<std::shared_ptr<QUILAirport>>> parsing);
    // Parses the airport list file contents: the airports of the rows that fit, in file order.
    static QList<std::shared_ptr<QUILAirport>> airportsFromJson(const QByteArray &json);

    // Counts the aircraft of the backing view inside the visible rect and sets the label's text.
    void updatePlaneCountLabel();
    // "%i of %i visible", localized.
    static QString planeCountText(int visible, int total);

    // Builds the count label over `mapView` and the warning overlay over the screen's view
    // (first updateScreen of either engine), then refreshes the warning.
    void setupOverlays(QWidget *mapView);
    // The filter warning: shown exactly when a filter is set, unless dismissed.
    void refreshWarningOverlay();
    static QString filterWarningText();

    // --- first load ------------------------------------------------------------------------------
    // Step 1 of the first load: when this is a first load without a home location, starts the
    // location manager (or shows the location alert) and answers true: no region is set and the
    // fast start waits for the first fix. Otherwise answers false.
    bool beginLocationFlowIfNeeded();
    // Why the alert "Please enable location services" is asked for.
    enum class LocationAlertReason {
        NoPositionSource, // none at the first start, or one that never answers
        AccessRefused,    // the position source refused access
    };
    // The alert "Please enable location services". The application shows it once: for a missing
    // position source only while it has not shown it at all, for a refused access once more (at
    // most once). It waits while the screen is being built or covered by another screen; one
    // alert on screen stands for every reason that comes while it is shown.
    void showLocationServicesAlert(LocationAlertReason reason = LocationAlertReason::NoPositionSource);
    // Forgets the location alerts the application has shown, as at a new start (tests).
    static void forgetLocationAlertsShown();
    static QString locationPurposeText();
    // The common end of the first location fix, after the engine screen has centred and zoomed
    // the map: location updates stop, the feed and clock start on a device that cannot
    // multitask, and the fast start is scheduled.
    void finishFirstLocationFix();

    // --- prompts waiting for the map -------------------------------------------------------------
    // What this screen still has to put before the user: a maker message page held while the map
    // was covered, the first start's wait for a position (the seconds left of it) and location
    // alerts held while the map was covered. An engine swap takes them from the screen it tears
    // down and hands them to the new one (takeOverPendingPrompts).
    struct PendingPrompts {
        QString messageUrl;                      // empty when no message page waits
        std::optional<double> firstFixWaitLeft;  // set while the first start waits for a position
        bool noSourceAlert = false;
        bool refusedAlert = false;
    };
    PendingPrompts pendingPrompts() const;
    // Takes over what the screen this one replaces had waiting, before this screen is embedded:
    // the message page opens once this map is shown and uncovered; a first-start wait goes on
    // with this screen's own location request for the seconds that were left (a fix ends it as
    // at the first start, else the alert is asked for when it ends); held alerts show once this
    // map is shown and uncovered (still at most once for the application).
    void takeOverPendingPrompts(const PendingPrompts &prompts);
    // The message page waiting for the map to be uncovered, empty when none.
    QString pendingMessageUrl() const { return m_pendingMessageUrl; }

    // Bookmark of the given place in the bookmark store, saved at once; false when it could not
    // be saved, which is logged and told to the user (the alert "Bookmark Not Saved"). The
    // engine screens' addEventWithString uses it.
    bool saveBookmark(const QString &name, platform::Coordinate centre, platform::CoordinateSpan span);
    void showBookmarkNotSavedAlert();

    // --- live data diff (both engines) ---------------------------------------------------------------
    // The feed merged a reply: the backing index is copied here, on the main thread; the feed's
    // list is read and compared with the copy on the global queue; applyLiveDataDiff() runs on
    // the main queue with the result. Nothing once the screen is cleaned up.
    void liveDataUpdated();
    // The engine's main-thread step of a diff; false when it came too late and was dropped.
    // Empty here (answers false).
    virtual bool applyLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &ticket,
                                   const KVLiveDataDiff::Result &diff);
    // Diffs and rebuilds applied so far (tests).
    quint64 appliedDiffCount() const { return m_diffGeneration.appliedCount(); }
    // The order of this screen's diffs (a caller that runs the diff's steps itself takes its
    // ticket here).
    KVLiveDataDiff::Generation &diffGeneration() { return m_diffGeneration; }

    // --- notifications both engines answer the same way ------------------------------------------
    // "com.quillmere.apns.processed": outside the foreground push, the pushed aircraft is
    // selected (selectPlane); in front, a dictionary alert shows its formatted message (tag 99,
    // "Cancel" / "View") with the alert sound; a plain-text alert shows nothing.
    void pushAlertProcessed();
    // "com.quillmere.apns.processed.notpresent": the panel "This aircraft is no longer visible."
    void pushAlertNotPresent();
    // "com.quillmere.launch.processed": the launch flight is selected when it still exists.
    void launchProcessed();
    // The information panel while it is shown, else null.
    platform::InformationPanel *informationPanel() const { return m_informationPanel; }

    // --- hooks of the engine screens -------------------------------------------------------------
    virtual void updateScreen(bool relocate);
    virtual void addEventWithString(const QString &name);
    // The shown screen's map took a new size: the region it shows changed with it, although the
    // map did not move. The engine screen runs what a settled move of its map runs (count label,
    // bounds check, relocation, removal of what left the view). Queued once per burst of resizes;
    // empty here.
    virtual void mapViewResized();

    // --- other -----------------------------------------------------------------------------------
    bool slowDevice() const { return m_isSlowDevice; }
    double fillTimerInterval() const { return m_isSlowDevice ? kSlowFillInterval : kFillInterval; }
    // The alert sound and the vibration.
    void playBong();
    int bongCount() const { return m_bongCount; }
    // The alert chime, made by the first playBong(); null before it, or when it does not ship.
    const platform::SystemSound *bongSound() const { return m_bongSound.get(); }
    // A picture of the screen before system 6.0; null from 6.0.
    QImage screenshot();

    // Queues `task` on the main queue tied to this screen: it is dropped when the screen has been
    // cleaned up or destroyed before it runs.
    void dispatchOnMain(std::function<void()> task);
    // The same after `seconds`; cancelled by cleanup.
    void dispatchAfter(double seconds, std::function<void()> task);

    // --- fields ----------------------------------------------------------------------------------
    platform::ObserverToken kvMessagingNotifier() const { return m_kvMessagingNotifier; }
    platform::LocationManager *locationManager() const { return m_locationManager; }
    platform::BookmarkStore *managedObjectContext() const { return m_managedObjectContext; }
    void setManagedObjectContext(platform::BookmarkStore *context) { m_managedObjectContext = context; }
    std::shared_ptr<QUILAnnotation> markerToSelect() const { return m_markerToSelect; }
    void setMarkerToSelect(std::shared_ptr<QUILAnnotation> marker) { m_markerToSelect = std::move(marker); }
    std::shared_ptr<QUILAnnotation> selectedMarker() const { return m_selectedMarker; }
    void setSelectedMarker(std::shared_ptr<QUILAnnotation> marker) { m_selectedMarker = std::move(marker); }
    bool isVisible() const { return m_isVisible; }
    bool isSlowDevice() const { return m_isSlowDevice; }
    int visiblePlaneCount() const { return m_visiblePlaneCount; }
    KVMapController *mapController() const { return m_mapController.get(); }
    std::shared_ptr<KVMapController> mapControllerPtr() const { return m_mapController; }
    void setMapController(std::shared_ptr<KVMapController> controller);
    bool mapIsMoving() const { return m_mapIsMoving; }
    void setMapIsMoving(bool moving) { m_mapIsMoving = moving; }
    QString swappedPlaneADSHEX() const { return m_swappedPlaneADSHEX; }
    bool isFirstLoad() const { return m_isFirstLoad; }
    KVMapLabelOverlay *countLabelOverlay() const { return m_countLabelOverlay; }
    QList<std::shared_ptr<QUILAirport>> airports() const override { return m_airports; }
    int swappedZoomLevel() const { return m_swappedZoomLevel; }
    KVPopover *popover() const { return m_popover; }
    KVMapWarningOverlay *warningOverlay() const { return m_warningOverlay; }
    KVToolbar *toolbar() const { return m_toolbar; }
    void setToolbar(KVToolbar *toolbar) { m_toolbar = toolbar; }
    platform::Coordinate swappedCenterCoord() const { return m_swappedCenterCoord; }
    QWidget *extraToolbar() const { return m_extraToolbar; }
    void setExtraToolbar(QWidget *toolbar) { m_extraToolbar = toolbar; }

    // One aircraft of a relocation batch: where it goes, worked out from the feed values it
    // had then (`fromMtime`, `fromCoordinate`).
    struct Relocation {
        std::weak_ptr<QUILPlane> plane;
        platform::Coordinate to;
        double fromMtime = 0.0;
        platform::Coordinate fromCoordinate;
    };
    // The positions of a batch (any thread): the estimate at `localNow` with the server clock's
    // `offset` when `move`, else the feed position.
    static std::vector<Relocation> relocationsFor(const std::vector<std::weak_ptr<QUILPlane>> &planes, bool move,
                                                  double localNow, double offset);
    // Where an aircraft of a batch goes now, on the main thread: the batch's position, or one
    // worked out again when a merge changed its feed values meanwhile.
    static platform::Coordinate relocationTarget(const Relocation &relocation, const QUILPlane &plane, bool move);

protected:
    // Where a selection made on another screen (search, launch link, push alert) centres the map
    // on an aircraft. While the screens dead-reckon (MoveShips on) the aircraft is first moved to
    // its estimate, and the answer is that position, where its marker is drawn (a delayed row's
    // feed position lies tens of miles behind it); the backing index is told, so that the fill
    // finds the aircraft in the view centred there. Otherwise the feed position.
    platform::Coordinate moveForSelection(QUILPlane &plane);
    // A feed merge puts every aircraft back at its feed position. The selected aircraft, and one
    // that a selection waits to show, go back where their markers are drawn (moveForSelection),
    // so that the count, the fill and Follow Plane find them there. Answers the selected
    // aircraft's position; none without a selected aircraft.
    std::optional<platform::Coordinate> moveSelectionAfterMerge();
    // The generation check of a diff's apply: true when the diff may change the backing index
    // (counted as applied); otherwise false, and a fresh diff starts when it was the newest.
    bool admitLiveDataDiff(const KVLiveDataDiff::Generation::Ticket &ticket);
    // A rebuild changed the backing index: diffs still on their way are dropped.
    void markBackingIndexRebuilt() { m_diffGeneration.markApplied(); }
    // Observes `name` on the main queue; `handler` runs while the screen exists and is not
    // cleaned up.
    platform::ObserverToken observeOnMain(const QString &name, std::function<void()> handler);
    // The engine screen's view: `mapView` in `root` with the five toolbar items (Search,
    // Settings, Bookmarks, Filters, More) along the top; `root` becomes the screen's view and
    // lays both out at every resize. The adapter is made on `mapView`, with `owner` (the engine
    // screen) as its controller, and the airport list is read.
    void setUpMapScreenView(QWidget *root, QWidget *mapView, KVMapControllerOwner *owner);
    // The map view fills the screen's view; the toolbar stays on top along its top edge.
    void layoutMapScreen();
    // Arms a repeating timer tied to this screen, after invalidating the one held.
    void armRepeatingTimer(platform::TimerPtr &timer, double interval, std::function<void()> action);
    // What both engines do when the map appears: the feed and the server clock start and the
    // screen refreshes (updateScreen without relocation).
    void startFeedAndRefresh();
    // A diff's change of the backing index (main thread).
    void applyDiffToBackingIndex(const KVLiveDataDiff::Result &diff);
    // The bounds check after a settled move: with no bounds stored, the view's bounds are stored
    // (`viewBounds` gives them, widened as the engine widens them); when the centre has left the
    // stored bounds they are stored and a bounds poll goes out at once.
    void checkFeedBounds(const std::function<std::optional<platform::GeoBounds>()> &viewBounds);
    // The application becoming active refreshes the screen with a relocation (updateScreen(true))
    // until cleanup.
    void observeBecomeActive();
    // Removes these observers and clears their tokens.
    static void removeObservers(std::initializer_list<platform::ObserverToken *> tokens);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showInformationPanel(const QString &title, const QString &subtitle);

    // A request from this screen, with the bookmark store and the map's visible bounds.
    KVScreenRouter::Request requestFor(KVScreenRouter::Screen screen) const override;
    // Makes and shows an alert with this screen as delegate; remembered as lastAlertView().
    platform::AlertView *showAlert(const QString &title, const QString &message, const QString &cancel,
                                   const QStringList &others, int tag,
                                   platform::AlertViewStyle style = platform::AlertViewStyle::Default);

private:
    void addAirports(const QList<std::shared_ptr<QUILAirport>> &list);
    void commonInit();
    // A maker message: its page waits to be opened (replacing one that was waiting).
    void openWebPage(const QVariant &object);
    // Opens the waiting message page when the map is shown and uncovered; else it keeps waiting.
    void openPendingMessage();
    // The map is on screen with no other screen presented over it.
    bool isMapUncovered();
    // Starts the location request of the first start and the wait of `seconds` for its first
    // answer (the alert when there is none by then); the alert at once without location services.
    void waitForFirstFix(double seconds);

    void buildToolbar(QWidget *root);

    platform::ObserverToken m_kvMessagingNotifier;
    QPointer<QWidget> m_layoutMapView;
    QMetaObject::Connection m_activeNotifier;
    QPointer<platform::LocationManager> m_locationManager;
    platform::BookmarkStore *m_managedObjectContext = nullptr;
    std::shared_ptr<QUILAnnotation> m_markerToSelect;
    std::shared_ptr<QUILAnnotation> m_selectedMarker;
    bool m_isVisible = false;
    bool m_isSlowDevice = false;
    int m_visiblePlaneCount = 0;
    std::shared_ptr<KVMapController> m_mapController;
    bool m_mapIsMoving = false;
    QString m_swappedPlaneADSHEX;
    bool m_isFirstLoad = true;
    QPointer<KVMapLabelOverlay> m_countLabelOverlay;
    QList<std::shared_ptr<QUILAirport>> m_airports;
    int m_swappedZoomLevel = 8;
    QPointer<KVPopover> m_popover;
    QPointer<KVMapWarningOverlay> m_warningOverlay;
    QPointer<KVToolbar> m_toolbar;
    platform::Coordinate m_swappedCenterCoord;
    QPointer<QWidget> m_extraToolbar;

    QPointer<platform::AlertView> m_lastAlert;
    KVLiveDataDiff::Generation m_diffGeneration;
    QPointer<platform::InformationPanel> m_informationPanel;
    bool m_mapResizePending = false;
    // Location alerts asked for while the screen could not show them (being built or covered).
    bool m_noSourceAlertPending = false;
    bool m_refusedAlertPending = false;
    // When the first start's wait for a position ends (scheduler clock), while it runs.
    std::optional<double> m_firstFixDeadline;
    QString m_pendingMessageUrl;
    QPointer<platform::AlertView> m_locationAlert;
    bool m_cleanedUp = false;
    int m_bongCount = 0;
    std::unique_ptr<platform::SystemSound> m_bongSound;
    // Shared with queued blocks: false once the screen is cleaned up or gone.
    std::shared_ptr<bool> m_alive;
};
