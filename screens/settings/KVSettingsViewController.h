#pragma once

#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/DelegatePointer.h"
#include "platform/geo/Geometry.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/KVBaseViewController.h"
#include "ui/KVMapEngineHost.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace platform {
class SegmentedControl;
class Switch;
class TableView;
} // namespace platform

// "Settings": every user setting as a switch or a segmented control, the alert list, the help
// page, the account screens, the legal page, and the map engine switch. Each change goes into
// the settings store at once and is written to the user defaults under the setting's key in the
// key's encoding; leaving the screen tells the map screens that settings changed.
//
// Sections (numbered as with the engine row; below system 6.0 section 1 is missing and the
// sections above 0 are shifted up by one before they are read, adjustedIndexPath):
//   0 "Manage Alerts", "Open Help"; 1 the engine; 2 ten switches; 3 label style and content;
//   4 airport codes, measurements, map type, plane colour, icon set; 5 account, legal.
class KVSettingsViewController : public KVBaseViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate
{
    Q_OBJECT
public:
    using Row = QPair<QString, QString>; // [title, description], "" where there is none

    static inline const QString kSettingsChangeNotification = QStringLiteral("com.quillmere.kvsettingschange");
    // The help page's path on the maker's web host.
    static inline const QString kHelpPath = QStringLiteral("apphelp/faq.php");
    // The largest zoom level handed over from the platform map, and the level from the other.
    static constexpr int kMaxSwapZoomLevel = 10;
    static constexpr int kDefaultSwapZoomLevel = 8;

    explicit KVSettingsViewController(QObject *parent = nullptr);
    ~KVSettingsViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // "Close" on the left.
    void setupNavigation() override;

    // The holder of the visible map screen, which makes the engine swap (not owned; a QObject
    // holder is forgotten when it goes).
    void setEngineHost(KVMapEngineHost *host) { m_engineHost.reset(host); }
    KVMapEngineHost *engineHost() const { return m_engineHost.get(); }

    // --- rows ---------------------------------------------------------------------------------
    void showManageAlerts();
    void showHelp();
    void showAccount();
    void showLegal();
    // The help page's address: the web host's help page with the user's language.
    static QString helpUrlString();

    // Switch actions (section 2).
    void setHistoryTrack(platform::Switch *sender);
    void setMovePlanes(platform::Switch *sender);
    void setAutoRefresh(platform::Switch *sender);
    void setShowUserLocation(platform::Switch *sender);
    void setScreenFollowPlane(platform::Switch *sender);
    void setScreenSleep(platform::Switch *sender);
    void setLocalTime(platform::Switch *sender);
    void setAshCloudOverlay(platform::Switch *sender);
    void setScheduledFlights(platform::Switch *sender);
    void setShowAirports(platform::Switch *sender);
    // Segmented control actions (sections 1, 3 and 4).
    void setMapImplementation(platform::SegmentedControl *sender);
    void setDisplayType(platform::SegmentedControl *sender);
    void setFlightNoLabel(platform::SegmentedControl *sender);
    void setAirportCode(platform::SegmentedControl *sender);
    void setMeasurement(platform::SegmentedControl *sender);
    void setMapType(platform::SegmentedControl *sender);
    void setPlaneColor(platform::SegmentedControl *sender);
    void setMarkerType(platform::SegmentedControl *sender);

    // The engine switch with the chosen engine: stored, the feed stopped, the hand-over values
    // collected, the swap recorded with the engine host, the screen dismissed; the host swaps
    // once the dismissal has finished.
    void switchMapEngine(int engine);
    // The values the switch hands to the new engine's screen, from the visible map (if any).
    KVMapEngineHost::Handover handoverFor(int engine, const std::optional<KVMapEngineHost::VisibleMap> &map) const;

    void setupPlaneColour();
    platform::IndexPath adjustedIndexPath(const platform::IndexPath &indexPath) const;
    // Whether the map type row offers the second engine's "Terrain" (the visible map is not the
    // platform map).
    bool isSecondEngineShown() const;

    // --- table ----------------------------------------------------------------------------------
    int numberOfSectionsInTableView(platform::TableView *tableView) override;
    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;
    qreal heightForHeaderInSection(platform::TableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(platform::TableView *tableView, int section) override;
    bool shouldHighlightRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

    // --- fields ---------------------------------------------------------------------------------
    bool mapImplementationChangeAvailable() const { return m_mapImplementationChangeAvailable; }
    platform::TableView *tableView();
    QStringList settingsHeaders() const { return m_settingsHeaders; }
    QList<QList<Row>> settingsContent() const { return m_settingsContent; }
    platform::Coordinate centerCoord() const { return m_centerCoord; }
    void setCenterCoord(platform::Coordinate centre) { m_centerCoord = centre; }
    QString planeColour() const { return m_planeColour; }

protected:
    // A change of the view's width (the desktop's turn of the device) reloads the table, whose
    // row heights follow the width.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    void storeSetting(kvSettingsManager::Setting setting, int value);
    platform::Switch *makeSwitch(int row);
    platform::SegmentedControl *makeSegments(int section, int row);

    kvSettingsManager *m_settingsObject = nullptr;
    bool m_mapImplementationChangeAvailable = true;
    QPointer<platform::TableView> m_tableView;
    QStringList m_settingsHeaders;
    platform::Coordinate m_centerCoord;
    QList<QList<Row>> m_settingsContent;
    QString m_planeColour = QStringLiteral("R");
    platform::DelegatePointer<KVMapEngineHost> m_engineHost;
};
