/*
 * Builds the aircraft detail screen as a tab bar of eight tab screens and keeps them supplied with
 * data. On load, the aircraft's current feed row goes into the detail model (built over the shared
 * flight data manager), the live texts are refreshed, and three HTTP requests are queued: the
 * photo list, the metadata and the technical drawing. Only after that are the tabs built, in the
 * user's saved order. Each reply and each live-feed update writes into the model and then posts
 * one named detail notification, which the tabs listen for. The tabs post the share and debug
 * notifications, which this controller observes to render a share image or compose a debug mail.
 * Every asynchronous callback holds a QPointer and returns once the controller is gone.
 */
#include "detail/KVPlaneDetailViewController.h"

#include "core/account/kvAuthManager.h"
#include "core/detail/KVPlaneDetailTabSettings.h"
#include "core/detail/KVSightingShare.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/lookup/KVFlightDataManager.h"
#include "core/model/QUILPlane.h"
#include "detail/KVPlaneDetailBaseViewController.h"
#include "detail/KVPlaneDetailPendingViewController.h"
#include "detail/KVPlaneDetailTableViewController.h"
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
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Static text of one tab: the screen title set on the tab screen, the shorter tab bar label, and
// the icon base name from which both the normal and the "-highlighted" PNG names are formed.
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

// Creates the tab screen for a built index. The cases must stay in step with kTabs, because
// buildTabs pairs makeTab(i) with kTabs[i]. An index outside 0 to 7 yields a pending placeholder
// screen, so this never returns null.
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

// Posts a bare named notification on the default center; the detail notifications carry no
// payload.
void post(const QString &name)
{
    platform::NotificationCenter::defaultCenter().post(name);
}

} // namespace

// Registers three main-queue observers before the view exists: live feed JSON updates, share
// requests and debug requests. The tokens are kept so the destructor can remove each of them.
KVPlaneDetailViewController::KVPlaneDetailViewController(std::shared_ptr<QUILPlane> plane, QObject *parent)
    : KVBaseViewController(parent), m_detailPlane(std::move(plane)), m_model(KVFlightDataManager::sharedInstance())
{
    // Observers may fire after the controller is deleted; the guarded pointer turns such late
    // calls into no-ops.
    QPointer<KVPlaneDetailViewController> self(this);
    m_livedataNotification = platform::NotificationCenter::defaultCenter().addObserver(
        kvLiveDataManager::kJsonUpdatedNotification, platform::DispatchQueue::main(),
        [self](const platform::Notification &) {
            if (!self)
                return;
            self->recacheLivePlaneData();
            // Posted only after the model has been recached, so a tab that reacts to it reads the
            // fresh values.
            post(kLiveDataUpdated);
        },
        this);
    // The tabs' Share and debug requests.
    const auto observe = [this, self](const QString &name, void (KVPlaneDetailViewController::*action)()) {
        return platform::NotificationCenter::defaultCenter().addObserver(
            name, platform::DispatchQueue::main(),
            [self, action](const platform::Notification &) {
                if (self)
                    (self.data()->*action)();
            },
            this);
    };
    m_shareNotification = observe(kShareNotification, &KVPlaneDetailViewController::socialShare);
    m_debugNotification = observe(kDebugSnapshotNotification, &KVPlaneDetailViewController::debugSnapshot);
}

KVPlaneDetailViewController::~KVPlaneDetailViewController()
{
    // A QPointer still reads as valid while this destructor body runs, so the observers are
    // removed first to keep notifications from reaching a controller that is being torn down.
    platform::NotificationCenter::defaultCenter().removeObserver(m_livedataNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(m_shareNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(m_debugNotification);
    // Tabs that are still alive are detached so they no longer refer to this controller; QPointer
    // entries for tabs already deleted read as null and are skipped.
    for (const auto &tab : m_allControllers)
        if (tab)
            tab->setDetailController(nullptr);
    m_allControllers.clear();
    // m_opQueue is null when the view never loaded, because only startRequests creates it.
    if (m_opQueue)
        m_opQueue->cancelAllOperations();
}

// The titles are localized from the screen-title column in kTabs order. buildTabs indexes them by
// built index and hands them to the saved-order lookup, so their order must match makeTab.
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
    // Without an aircraft this returns a default FeedRow, so the request paths and share texts are
    // built from empty fields.
    return m_detailPlane ? m_detailPlane->row() : FeedRow{};
}

void KVPlaneDetailViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    // Parsing and the requests come before the tabs exist, so the model already holds the derived
    // texts when each tab is created; replies arrive later through the notifications.
    parsePlaneData();
    buildTabs();
}

void KVPlaneDetailViewController::parsePlaneData()
{
    // The full derivation runs on a copy of the row; recacheLivePlaneData then refreshes the live
    // part and writes the timestamp back.
    m_model.parsePlaneData(planeRow());
    recacheLivePlaneData();
    startRequests();
}

void KVPlaneDetailViewController::recacheLivePlaneData()
{
    if (!m_detailPlane)
        return;
    FeedRow row = planeRow();
    // The timestamp written back to the aircraft is read from the row after the model has been
    // given it.
    m_model.recacheLivePlaneData(row);
    m_detailPlane->setTimestamp(row.timestamp);
}

void KVPlaneDetailViewController::startRequests()
{
    // The queue is created once and reused, so each further call adds another set of three
    // operations to the same queue.
    if (!m_opQueue)
        m_opQueue = platform::OperationQueue::create(QStringLiteral("plane detail"));
    const FeedRow row = planeRow();
    // Photos come from the photo host, the metadata from the app API host and the drawing from
    // the web host.
    platform::HttpClient client(platform::Service::Photo);
    platform::HttpClient api(platform::Service::AppApi);
    platform::HttpClient web(platform::Service::Web);
    QPointer<KVPlaneDetailViewController> self(this);

    // A successful array reply becomes the image list; a failure or any other reply shape passes
    // nullopt. kImagesUpdated is posted in both cases.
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
    // Failure is flagged when the request fails or when applyMetadata returns false, and
    // kMetadataUpdated is posted either way.
    auto metadata = api.operation(
        api.get(KVPlaneDetailModel::metadataPath(row.adsHex, row.planeActualFlightNo)),
        platform::HttpReplyKind::Json, [self](const platform::HttpResult &result) {
            if (!self)
                return;
            // A reply that is not an object (an array, say) is no metadata: the tabs show the
            // failure rather than wait for metadata that will not come.
            if (!result.success
                || !self->m_model.applyMetadata(result.json.isObject() ? QJsonValue(result.json.object())
                                                                         : QJsonValue()))
                self->m_model.setMetadataFailed(true);
            post(kMetadataUpdated);
        });
    // The drawing's path is built from the aircraft type and the screen scale. A reply that does
    // not decode to an image is dropped with no notification, unlike the other two requests.
    auto drawing = web.operation(
        web.get(m_model.technicalImagePath(row.planeType, platform::DeviceInfo::screenScale())),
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
    // Each callback writes its own part of the model and posts its own notification, so nothing
    // here depends on which reply returns first.
    m_opQueue->addOperation(photos);
    m_opQueue->addOperation(metadata);
    m_opQueue->addOperation(drawing);
}

void KVPlaneDetailViewController::buildTabs()
{
    // The tab bar controller is parented to this controller and held through a QPointer, so
    // tabBarController() returns null once it is deleted.
    m_tabBarController = new platform::TabBarController(this);
    QWidget *tabView = m_tabBarController->view();
    // The tab bar controller fills the screen and follows its size.
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabView);
    addChildViewController(m_tabBarController);
    // Being the delegate makes didSelectViewController save every selection.
    m_tabBarController->setDelegate(this);

    const QStringList titles = builtTitles();
    QList<KVPlaneDetailBaseViewController *> built;
    QList<platform::TabBarItem> items;
    // Every tab is built, titled, given the context and a back pointer, regardless of the saved
    // order. The lists built, items and m_allControllers are all indexed by built index.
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
    // savedOrder yields built indices in display order, and each tab is wrapped in its own
    // navigation controller. An order beginning 2, 0 puts Flight first and Overview second, each
    // with its matching bar item.
    for (int index : KVPlaneDetailTabSettings::savedOrder(titles)) {
        ordered.append(new platform::NavigationController(built[index]));
        orderedItems.append(items[index]);
    }
    m_tabBarController->setMoreItem({platform::localized(QStringLiteral("More")),
                                     platform::Image::named(QStringLiteral("more-icon-tab.png")),
                                     platform::Image::named(QStringLiteral("more-icon-tab-highlighted.png"))});
    // Controllers and items are passed as parallel lists in display order.
    m_tabBarController->setViewControllers(ordered, orderedItems);
    // savedSelectedIndex receives the number of displayed tabs, here eight.
    m_tabBarController->setSelectedIndex(KVPlaneDetailTabSettings::savedSelectedIndex(int(ordered.size())));
}

void KVPlaneDetailViewController::didSelectViewController(platform::TabBarController *tabBarController,
                                                          platform::ViewController *)
{
    // Stores the position in display order, not the built index, which is what setSelectedIndex
    // takes on the next build.
    KVPlaneDetailTabSettings::saveSelectedIndex(tabBarController->selectedIndex());
}

QImage KVPlaneDetailViewController::renderShareImage() const
{
    // Only a selected tab whose root screen is a table controller can be rendered. With no tab
    // bar, a non-navigation tab or a non-table root, the result is a null image, and socialShare
    // keeps the previous screenshot.
    auto *navigation = m_tabBarController
                           ? qobject_cast<platform::NavigationController *>(m_tabBarController->selectedViewController())
                           : nullptr;
    if (!navigation || navigation->viewControllers().isEmpty())
        return {};
    auto *tab = qobject_cast<KVPlaneDetailTableViewController *>(navigation->viewControllers().first());
    platform::TableView *table = tab ? tab->tableView() : nullptr;
    if (!table)
        return {};
    // Both sides are at least 1, so an empty or zero-width table still gives a valid size for the
    // scale computation.
    const QSizeF content(std::max(1, table->viewport()->width()), std::max<qreal>(1, table->contentSize().height()));
    const qreal strip = KVSightingShare::kLogoStripHeight;
    // The scale is computed for the content plus the logo strip together with the screen scale.
    const qreal scale = KVSightingShare::shareImageScale(QSizeF(content.width(), content.height() + strip),
                                                         platform::DeviceInfo::screenScale());
    const QImage tableImage = table->renderToImage(scale);
    // The logical size is recovered from the rendered pixels. For example, a 640×2000 pixel render
    // at scale 2 is 320×1000 points; with a 30 point strip, the canvas would be 640×2060 pixels.
    const qreal width = tableImage.width() / scale;
    const qreal height = tableImage.height() / scale;
    QImage image(int(std::ceil(width * scale)), int(std::ceil((height + strip) * scale)), QImage::Format_RGB32);
    // The device pixel ratio makes painter coordinates logical points, so the logo is placed at y
    // = height in points.
    image.setDevicePixelRatio(scale);
    // The white fill is the strip's background, and the RGB32 format has no alpha.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), tableImage);
    const platform::Image logo = platform::Image::named(QStringLiteral("mini-logo.png"));
    // A missing logo leaves the strip plain white.
    if (!logo.isNull())
        painter.drawImage(QRectF(QPointF(0, height), logo.size()), logo.image());
    painter.end();
    return image;
}

void KVPlaneDetailViewController::socialShare()
{
    const QImage rendered = renderShareImage();
    // A failed render keeps the earlier screenshot rather than clearing it.
    if (!rendered.isNull())
        m_screenshot = rendered;
    const FeedRow row = planeRow();
    const QString text = KVSightingShare::shareText(row.planeReg, row.planeFlightNo);
    const QUrl link = KVSightingShare::shareLink(row.planeFlightNo);

    // From system version 6.0, the share sheet gets the text, the screenshot if there is one, and
    // the link. Older systems get an action sheet with a single Twitter button, which is handled
    // by clickedButtonAtIndex.
    if (platform::DeviceInfo::systemVersionNumber() >= 6.0) {
        QVariantList items{text};
        if (!m_screenshot.isNull())
            items.append(m_screenshot);
        items.append(link.toString(QUrl::FullyEncoded));
        auto *sheet = new platform::ActivityViewController(items);
        sheet->setExcludedActivityTypes({platform::ActivityViewController::kActivityTypePostToWeibo,
                                         platform::ActivityViewController::kActivityTypeAssignToContact,
                                         platform::ActivityViewController::kActivityTypePrint,
                                         platform::ActivityViewController::kActivityTypeCopyToPasteboard});
        presentViewController(sheet, true);
        return;
    }
    auto *sheet = new platform::ActionSheet(platform::localized(QStringLiteral("Share Options")), this,
                                            platform::localized(QStringLiteral("Cancel")), QString(),
                                            {platform::localized(QStringLiteral("Twitter"))});
    sheet->setActionSheetStyle(platform::ActionSheetStyle::BlackTranslucent);
    // Shown from the tab bar when it exists, and otherwise from this view.
    QWidget *from = m_tabBarController ? static_cast<QWidget *>(m_tabBarController->tabBar()) : view();
    sheet->showInView(from);
}

void KVPlaneDetailViewController::clickedButtonAtIndex(platform::ActionSheet *, int buttonIndex)
{
    // Only index 0 acts; every other index returns without doing anything.
    if (buttonIndex != 0)
        return;
    const FeedRow row = planeRow();
    auto *compose = new platform::ComposeViewController;
    compose->setInitialText(KVSightingShare::shareText(row.planeReg, row.planeFlightNo));
    compose->addURL(KVSightingShare::shareLink(row.planeFlightNo));
    if (!m_screenshot.isNull())
        compose->addImage(m_screenshot);
    // The completion handler guards both this controller and the sheet, since either may be gone
    // when it runs.
    const QPointer<KVPlaneDetailViewController> self(this);
    const QPointer<platform::ComposeViewController> sheet(compose);
    compose->setCompletionHandler([self, sheet](platform::ComposeViewControllerResult result) {
        if (!self)
            return;
        // Any result other than Done shows the cancelled alert.
        if (result == platform::ComposeViewControllerResult::Done)
            (new platform::AlertView(QStringLiteral("Success"), QStringLiteral("Your tweet was posted successfully"),
                                     nullptr, QStringLiteral("Dismiss")))
                ->show(self->view()->window());
        else
            (new platform::AlertView(QStringLiteral("Cancelled"), QStringLiteral("You cancelled posting your tweet"),
                                     nullptr, QStringLiteral("Dismiss")))
                ->show(self->view()->window());
        if (sheet)
            sheet->dismissViewController(true);
    });
    presentViewController(compose, true);
}

void KVPlaneDetailViewController::debugSnapshot()
{
    // When mail cannot be sent, the request is ignored with no feedback.
    if (!platform::MailComposeViewController::canSendMail())
        return;
    // The body gathers the device info, the aircraft's description (empty without an aircraft),
    // and the model's OAG data and metadata.
    const QString body = KVSightingShare::debugMailBody(kvAuthManager::sharedInstance().deviceInfo(),
                                                        m_detailPlane ? m_detailPlane->description() : QString(),
                                                        m_model.oagData(), m_model.metadata());
    auto *composer = new platform::MailComposeViewController;
    // Being the mail delegate lets mailComposeController dismiss the draft.
    composer->setMailComposeDelegate(this);
    composer->setSubject(KVSightingShare::kDebugSubject);
    composer->setMessageBody(body, false);
    composer->setToRecipients({});
    presentViewController(composer, true);
}

void KVPlaneDetailViewController::mailComposeController(platform::MailComposeViewController *controller,
                                                        platform::MailComposeResult, const QString &)
{
    // Dismisses the composer whatever the result; neither the result nor the error is examined.
    if (controller)
        controller->dismissViewController(true);
}
