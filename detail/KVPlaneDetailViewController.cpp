#include "detail/KVPlaneDetailViewController.h"

#include "core/detail/KVPlaneDetailTabSettings.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/lookup/KVFlightDataManager.h"
#include "core/model/QUILPlane.h"
#include "detail/KVPlaneDetailBaseViewController.h"
#include "detail/KVPlaneDetailPendingViewController.h"
#include "detail/tabs/aircraft/KVPlaneAircraftViewController.h"
#include "detail/tabs/airline/KVPlaneAirlineViewController.h"
#include "detail/tabs/alert/KVPlaneAlertViewController.h"
#include "detail/tabs/departures/KVPlaneDepartureViewController.h"
#include "detail/tabs/flight/KVPlaneFlightViewController.h"
#include "detail/tabs/history/KVPlaneHistoryViewController.h"
#include "detail/tabs/overview/KVPlaneOverviewViewController.h"
#include "detail/tabs/photos/KVPlaneGalleryViewController.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/graphics/ImageReply.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QWidget>

namespace {

struct TabSpec {
    const char *screenTitle;
    const char *tabTitle;
    const char *icon;
};

// The tabs in built order.
constexpr TabSpec kTabs[] = {
    {"Overview", "Overview", "overview-icon"},
    {"Aircraft", "Aircraft", "aircraft-icon"},
    {"Flight", "Flight", "flight-icon"},
    {"Aircraft History", "History", "flight-history-icon"},
    {"Departures", "Departures", "departure-icon"},
    {"Airline", "Airline", "airline-icon"},
    {"Photos", "Photos", "gallery-icon"},
    {"Create Alert", "Alert", "alert-icon"},
};

KVPlaneDetailBaseViewController *makeTab(int index)
{
    switch (index) {
    case 0:
        return new KVPlaneOverviewViewController;
    case 1:
        return new KVPlaneAircraftViewController;
    case 2:
        return new KVPlaneFlightViewController;
    case 3:
        return new KVPlaneHistoryViewController;
    case 4:
        return new KVPlaneDepartureViewController;
    case 5:
        return new KVPlaneAirlineViewController;
    case 6:
        return new KVPlaneGalleryViewController;
    case 7:
        return new KVPlaneAlertViewController;
    default:
        return new KVPlaneDetailPendingViewController;
    }
}

void post(const QString &name)
{
    platform::NotificationCenter::defaultCenter().post(name);
}

} // namespace

KVPlaneDetailViewController::KVPlaneDetailViewController(std::shared_ptr<QUILPlane> plane, QObject *parent)
    : KVBaseViewController(parent), m_detailPlane(std::move(plane)), m_model(KVFlightDataManager::sharedInstance())
{
    QPointer<KVPlaneDetailViewController> self(this);
    m_livedataNotification = platform::NotificationCenter::defaultCenter().addObserver(
        kvLiveDataManager::kJsonUpdatedNotification, platform::DispatchQueue::main(),
        [self](const platform::Notification &) {
            if (!self)
                return;
            self->recacheLivePlaneData();
            post(kLiveDataUpdated);
        },
        this);
}

KVPlaneDetailViewController::~KVPlaneDetailViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_livedataNotification);
    for (const auto &tab : m_allControllers)
        if (tab)
            tab->setDetailController(nullptr);
    m_allControllers.clear();
    if (m_opQueue)
        m_opQueue->cancelAllOperations();
}

QStringList KVPlaneDetailViewController::builtTitles()
{
    QStringList titles;
    for (const TabSpec &spec : kTabs)
        titles.append(platform::localized(QString::fromLatin1(spec.screenTitle)));
    return titles;
}

platform::TabBarController *KVPlaneDetailViewController::tabBarController() const
{
    return m_tabBarController;
}

FeedRow KVPlaneDetailViewController::planeRow() const
{
    return m_detailPlane ? m_detailPlane->row() : FeedRow{};
}

void KVPlaneDetailViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    parsePlaneData();
    buildTabs();
}

void KVPlaneDetailViewController::parsePlaneData()
{
    m_model.parsePlaneData(planeRow());
    recacheLivePlaneData();
    startRequests();
}

void KVPlaneDetailViewController::recacheLivePlaneData()
{
    if (!m_detailPlane)
        return;
    FeedRow row = planeRow();
    m_model.recacheLivePlaneData(row);
    m_detailPlane->setTimestamp(row.timestamp);
}

void KVPlaneDetailViewController::startRequests()
{
    if (!m_opQueue)
        m_opQueue = platform::OperationQueue::create(QStringLiteral("plane detail"));
    const FeedRow row = planeRow();
    platform::HttpClient client(platform::Service::Photo);
    QPointer<KVPlaneDetailViewController> self(this);

    auto photos = client.operation(client.get(KVPlaneDetailModel::photoListPath(row.planeReg)),
                                   platform::HttpReplyKind::Json, [self](const platform::HttpResult &result) {
                                       if (!self)
                                           return;
                                       if (result.success && result.json.isArray())
                                           self->m_model.processImages(QJsonValue(result.json.array()));
                                       else
                                           self->m_model.processImages(std::nullopt);
                                       post(kImagesUpdated);
                                   });
    auto metadata = client.operation(
        client.get(KVPlaneDetailModel::metadataPath(row.adsHex, row.planeActualFlightNo)),
        platform::HttpReplyKind::Json, [self](const platform::HttpResult &result) {
            if (!self)
                return;
            if (!result.success) {
                post(kMetadataUpdated);
                return;
            }
            if (self->m_model.applyMetadata(result.json.isObject() ? QJsonValue(result.json.object()) : QJsonValue()))
                post(kMetadataUpdated);
        });
    auto drawing = client.operation(
        client.get(m_model.technicalImagePath(row.planeType, platform::DeviceInfo::screenScale())),
        platform::HttpReplyKind::Data, [self](const platform::HttpResult &reply) {
            if (!self)
                return;
            platform::HttpResult result = reply;
            const QImage image = platform::ImageReply::decode(result);
            if (image.isNull())
                return;
            self->m_model.setPlaneTechnicalImage(image);
            post(kTechnicalImageUpdated);
        });
    m_opQueue->addOperation(photos);
    m_opQueue->addOperation(metadata);
    m_opQueue->addOperation(drawing);
}

void KVPlaneDetailViewController::buildTabs()
{
    m_tabBarController = new platform::TabBarController(this);
    QWidget *tabView = m_tabBarController->view();
    // The tab bar controller fills the screen and follows its size.
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabView);
    addChildViewController(m_tabBarController);
    m_tabBarController->setDelegate(this);

    const QStringList titles = builtTitles();
    QList<KVPlaneDetailBaseViewController *> built;
    QList<platform::TabBarItem> items;
    for (int i = 0; i < int(std::size(kTabs)); ++i) {
        KVPlaneDetailBaseViewController *tab = makeTab(i);
        tab->setTitle(titles[i]);
        tab->setContext(context());
        tab->setDetailController(this);
        built.append(tab);
        const QString icon = QString::fromLatin1(kTabs[i].icon);
        items.append({platform::localized(QString::fromLatin1(kTabs[i].tabTitle)),
                      platform::Image::named(icon + QStringLiteral(".png")),
                      platform::Image::named(icon + QStringLiteral("-highlighted.png"))});
        m_allControllers.append(tab);
    }
    QList<platform::ViewController *> ordered;
    QList<platform::TabBarItem> orderedItems;
    for (int index : KVPlaneDetailTabSettings::savedOrder(titles)) {
        ordered.append(new platform::NavigationController(built[index]));
        orderedItems.append(items[index]);
    }
    m_tabBarController->setMoreItem({platform::localized(QStringLiteral("More")),
                                     platform::Image::named(QStringLiteral("more-icon-tab.png")),
                                     platform::Image::named(QStringLiteral("more-icon-tab-highlighted.png"))});
    m_tabBarController->setViewControllers(ordered, orderedItems);
    m_tabBarController->setSelectedIndex(KVPlaneDetailTabSettings::savedSelectedIndex(int(ordered.size())));
}

void KVPlaneDetailViewController::didSelectViewController(platform::TabBarController *tabBarController,
                                                          platform::ViewController *)
{
    KVPlaneDetailTabSettings::saveSelectedIndex(tabBarController->selectedIndex());
}
