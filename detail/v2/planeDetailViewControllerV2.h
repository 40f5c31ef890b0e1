#pragma once

#include "core/detail/KVPlaneDetailV2Table.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "ui/KVScreenContext.h"

#include <QJsonValue>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class KVFlightDataManager;
class QUILPlane;

namespace platform {
class ActivityIndicatorView;
class AudioPlayer;
class Button;
class ImageView;
class Label;
class OperationQueue;
class TableView;
} // namespace platform

// The single-table detail design: the aircraft's photo (or an upload hint), its airline,
// callsign and flight number above one table of its route, live values, type with drawing,
// aircraft data and country. A toolbar offers an alert for the aircraft, its older flight
// history and sharing. The table follows the live feed while the screen is shown; the seasonal
// aircraft plays its looping sound meanwhile.
class planeDetailViewControllerV2 : public platform::ViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate
{
    Q_OBJECT

public:
    explicit planeDetailViewControllerV2(QObject *parent = nullptr);
    ~planeDetailViewControllerV2() override;

    // Set before the view loads.
    void setDetailPlane(std::shared_ptr<QUILPlane> plane);
    const std::shared_ptr<QUILPlane> &detailPlane() const { return m_detailPlane; }

    // The collaborators: the shared ones unless replaced before the view loads.
    const KVScreenContext &context() const { return m_context; }
    void setContext(const KVScreenContext &context) { m_context = context; }

    // The photo upload site the no-image hint names and opens (a setting of the web service's
    // address).
    static QUrl uploadSiteUrl();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    void closePress();
    void alarmPress();
    void detailPress();
    void sharePress();
    void thumbnailImagePress();
    void thumbnailNoImagePress();
    // The photo list reply; nothing for a failed request.
    void processImagesWithDict(const std::optional<QJsonValue> &reply);
    // The metadata reply (older form).
    void processMetadata(const QJsonValue &reply);
    // Recomputes the table's texts; the caller reloads the table.
    void loadTable();

    // What the screen shows (tests).
    platform::TableView *detailTableView() const { return m_detailTableView; }
    platform::ImageView *planeImageView() const { return m_planeImageView; }
    platform::Label *airlineNameLabel() const { return m_airlineNameLabel; }
    platform::Label *flightNoLabel() const { return m_flightNoLabel; }
    platform::Label *actualFlightNoLabel() const { return m_actualFlightNoLabel; }
    platform::Label *noImageLabel() const { return m_noImageLabel; }
    platform::Button *photoButton() const { return m_photoButton; }
    platform::ActivityIndicatorView *activityIndicator() const { return m_activityIndicator; }
    const KVPlaneDetailV2Table &table() const { return m_table; }
    const KVPlaneDetailV2Airline &airline() const { return m_airline; }
    const QStringList &fullImageArray() const { return m_fullImageArray; }
    const QStringList &thumbnailImageArray() const { return m_thumbnailImageArray; }
    platform::AudioPlayer *backgroundMusicPlayer() const { return m_backgroundMusicPlayer.get(); }
    int tableReloads() const { return m_tableReloads; }

    // Table data source and delegate.
    int numberOfSectionsInTableView(platform::TableView *) override { return 5; }
    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    qreal heightForHeaderInSection(platform::TableView *, int) override { return 0; }
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

private:
    void buildHeader(QWidget *root);
    void buildToolbar();
    void startRequests();
    void startSound();
    void reloadTable();
    void liveDataUpdated();
    platform::Button *addPhotoButton(void (planeDetailViewControllerV2::*action)());

    std::shared_ptr<QUILPlane> m_detailPlane;
    KVScreenContext m_context = KVScreenContext::shared();
    const KVFlightDataManager &m_lookups;

    platform::TableView *m_detailTableView = nullptr;
    platform::ImageView *m_planeImageView = nullptr;
    QWidget *m_planeImageViewFrame = nullptr;
    platform::ActivityIndicatorView *m_activityIndicator = nullptr;
    platform::Label *m_airlineNameLabel = nullptr;
    platform::Label *m_flightNoLabel = nullptr;
    platform::Label *m_actualFlightNoLabel = nullptr;
    platform::Label *m_noImageLabel = nullptr;
    platform::Button *m_photoButton = nullptr;

    std::optional<platform::ObserverToken> m_notification;
    std::unique_ptr<platform::AudioPlayer> m_backgroundMusicPlayer;
    std::shared_ptr<platform::OperationQueue> m_opQueue;
    QStringList m_fullImageArray;
    QStringList m_thumbnailImageArray;
    KVPlaneDetailV2Table m_table;
    KVPlaneDetailV2Airline m_airline;
    bool m_firstRender = false;
    int m_tableReloads = 0;
};
