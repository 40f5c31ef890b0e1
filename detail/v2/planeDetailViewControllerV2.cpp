/*
 * Runs the single-table aircraft detail screen: a header with the photo thumbnail, airline and
 * flight numbers, above a five-section table of route, flight figures, type with drawing, further
 * values and country. viewDidLoad builds the header and table, starts the photo-list and metadata
 * requests on its own operation queue, and fills m_table through KVPlaneDetailV2Table::load. Live
 * feed notifications, observed only while the screen is visible, and metadata replies rebuild
 * m_table and reload the table, and the data source methods read from it. Toolbar buttons route to
 * the alert and history screens; the photo area opens the viewer or the upload site.
 */
#include "detail/v2/planeDetailViewControllerV2.h"

#include "core/detail/KVPlaneDetailModel.h"
#include "core/feed/kvLiveDataManager.h"
#include "core/lookup/KVFlightDataManager.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/tabs/photos/KVPlaneImageViewController.h"
#include "detail/v2/planeDetailCellStyle.h"
#include "detail/v2/planeDetailFlagCell.h"
#include "detail/v2/planeDetailImageCell.h"
#include "detail/v2/planeDetailLongCell.h"
#include "detail/v2/planeDetailSplitCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVScreenRouter.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>

using platform::localized;

namespace {

// The table starts this far down, below the header.
constexpr int kHeaderHeight = 128;
const QColor kScreenColor = QColor::fromRgbF(0.071f, 0.231f, 0.49f);

} // namespace

planeDetailViewControllerV2::planeDetailViewControllerV2(QObject *parent)
    : platform::ViewController(parent), m_lookups(KVFlightDataManager::sharedInstance())
{
}

planeDetailViewControllerV2::~planeDetailViewControllerV2()
{
    // The looping sound is stopped before the rest of the teardown.
    m_backgroundMusicPlayer.reset();
    // The observer exists only while the screen is visible; this removes it for a screen destroyed
    // while still shown.
    if (m_notification)
        platform::NotificationCenter::defaultCenter().removeObserver(*m_notification);
    // Queued or running requests are cancelled; their handlers also check the guarded pointer and
    // return if the screen is gone.
    if (m_opQueue)
        m_opQueue->cancelAllOperations();
}

// This must be set before the view loads, since viewDidLoad builds nothing without a plane.
void planeDetailViewControllerV2::setDetailPlane(std::shared_ptr<QUILPlane> plane)
{
    m_detailPlane = std::move(plane);
}

// A non-empty address stored in the user defaults wins. Otherwise "upload/" is resolved against
// the web base address by the usual URL rules, which replace the base's last path segment when it
// lacks a trailing slash.
QUrl planeDetailViewControllerV2::uploadSiteUrl()
{
    const QString configured =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("kvPhotoUploadAddress"));
    if (!configured.isEmpty())
        return QUrl(configured);
    return platform::ServiceAddresses::baseUrl(platform::Service::Web).resolved(QUrl(QStringLiteral("upload/")));
}

void planeDetailViewControllerV2::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    if (!m_detailPlane)
        return;
    // This copy of the row is taken once, at load time; loadTable later reads the plane's row
    // afresh.
    const FeedRow row = m_detailPlane->row();
    QWidget *root = view();
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, kScreenColor);
    root->setPalette(palette);
    root->setAutoFillBackground(true);

    // Header texts: the airline only for an airline flight, the callsign and flight number.
    m_firstRender = row.planeFlightNo != row.planeReg;
    m_airline = KVPlaneDetailV2Airline::forCallsign(row.planeFlightNo, m_lookups);
    buildHeader(root);
    const std::optional<QString> airlineFullName = m_lookups.getAirlineFullName(m_airline.code);
    // The full name appears only when the lookup finds one and the flight number differs from the
    // registration; otherwise the line is left empty.
    m_airlineNameLabel->setText(airlineFullName && m_firstRender ? platform::format(QStringLiteral("%@"), *airlineFullName)
                                                                 : QString());
    // The feed's placeholder for a missing flight number shows as an empty label.
    m_flightNoLabel->setText(row.planeFlightNo == QLatin1String("z.NO-FLIGHTNO") ? QString() : row.planeFlightNo);
    // The actual flight number appears only when it differs from the one above it.
    if (row.planeActualFlightNo != row.planeFlightNo)
        m_actualFlightNoLabel->setText(row.planeActualFlightNo);

    // The table fills the space below the header and follows the root's size.
    m_detailTableView = new platform::TableView(platform::TableViewStyle::Plain, root);
    m_detailTableView->setSeparatorColor(Qt::white);
    m_detailTableView->setBackgroundColor(kScreenColor);
    // There is no background view, so the screen colour shows behind the rows.
    m_detailTableView->setBackgroundView(nullptr);
    m_detailTableView->setDataSource(this);
    m_detailTableView->setDelegate(this);
    m_detailTableView->setGeometry(0, kHeaderHeight, root->width(), std::max(0, root->height() - kHeaderHeight));
    platform::setAutoresizingMask(m_detailTableView,
                                  platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);

    setTitle(row.planeReg);
    // Only inside a navigation controller does the bar get the dark images, with a separate image
    // for landscape phone metrics.
    if (platform::NavigationController *navigation = navigationController()) {
        const platform::Image dark = platform::Image::named(QStringLiteral("dark-nav-bar-bg.png"));
        navigation->navigationBar()->setBackgroundImage(dark, platform::BarMetrics::Default);
        navigation->navigationBar()->setBackgroundImage(
            platform::Image::named(QStringLiteral("dark-nav-bar-bg-h.png")), platform::BarMetrics::LandscapePhone);
        navigation->navigationBar()->titleLabel()->setTextColor(Qt::white);
    }

    // The upload hint, shown when there is no photo.
    m_noImageLabel = new platform::Label(m_planeImageViewFrame);
    // The hint covers the whole photo frame and stays hidden until processImagesWithDict finds no
    // thumbnail.
    m_noImageLabel->setGeometry(m_planeImageViewFrame->rect());
    m_noImageLabel->setTextAlignment(Qt::AlignCenter);
    m_noImageLabel->setTextColor(Qt::white);
    m_noImageLabel->setBackgroundColor(Qt::black);
    m_noImageLabel->setFont(platform::Fonts::fontWithName(QStringLiteral("Helvetica Neue"), 11));
    m_noImageLabel->setNumberOfLines(3);
    // The "%@" in the localized text is replaced by the upload site's host before the text is
    // formatted.
    m_noImageLabel->setText(platform::format(
        QStringLiteral("%@"), localized(QStringLiteral("No Image Available\nUpload your own to\n%@"))
                                  .replace(QStringLiteral("%@"), uploadSiteUrl().host())));
    m_noImageLabel->hide();

    // The requests start after the header and the hint exist, because processImagesWithDict writes
    // into them.
    startRequests();
    navigationItem()->setLeftBarButtonItem(new platform::BarButtonItem(
        localized(QStringLiteral("Close")), platform::BarButtonItem::Style::Plain, this, [this] { closePress(); }));
    buildToolbar();
    // m_table is filled before the first reload, so the data source sees the row's values from the
    // start.
    loadTable();
    reloadTable();
    // The looping sound is started only for rows of data type 99.
    if (row.dataType == 99)
        startSound();
}

void planeDetailViewControllerV2::buildHeader(QWidget *root)
{
    m_planeImageViewFrame = new QWidget(root);
    m_planeImageViewFrame->setGeometry(8, 8, 150, 112);
    m_planeImageViewFrame->setAutoFillBackground(true);
    QPalette framePalette = m_planeImageViewFrame->palette();
    framePalette.setColor(QPalette::Window, QColor(8, 38, 70));
    m_planeImageViewFrame->setPalette(framePalette);
    // The image is inset 2 points on every side of the 150 by 112 frame, giving 146 by 108.
    m_planeImageView = new platform::ImageView(m_planeImageViewFrame);
    m_planeImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_planeImageView->setGeometry(m_planeImageViewFrame->rect().adjusted(2, 2, -2, -2));
    m_activityIndicator = new platform::ActivityIndicatorView(m_planeImageViewFrame);
    m_activityIndicator->setColor(Qt::white);
    m_activityIndicator->setHidesWhenStopped(true);
    // The 20 by 20 spinner is centred in the frame at (65, 46) and runs until the photo reply has
    // been handled.
    m_activityIndicator->setGeometry(m_planeImageViewFrame->width() / 2 - 10, m_planeImageViewFrame->height() / 2 - 10,
                                     20, 20);
    m_activityIndicator->startAnimating();

    const int textX = 170;
    m_airlineNameLabel = planeDetailCellStyle::makeLabel(root, platform::Fonts::boldSystemFont(15), Qt::white);
    m_airlineNameLabel->setNumberOfLines(2);
    // Header labels start at x 170. On a 320-wide root they are 140 wide, and below 280 the floor
    // of 100 applies.
    m_airlineNameLabel->setGeometry(textX, 10, std::max(100, root->width() - textX - 10), 40);
    platform::setAutoresizingMask(m_airlineNameLabel, platform::AutoresizingFlexibleWidth);
    m_flightNoLabel = planeDetailCellStyle::makeLabel(root, platform::Fonts::boldSystemFont(22), QColor(255, 216, 0));
    m_flightNoLabel->setGeometry(textX, 52, std::max(100, root->width() - textX - 10), 30);
    platform::setAutoresizingMask(m_flightNoLabel, platform::AutoresizingFlexibleWidth);
    m_actualFlightNoLabel = planeDetailCellStyle::makeLabel(root, platform::Fonts::systemFont(15), QColor(160, 186, 222));
    m_actualFlightNoLabel->setGeometry(textX, 86, std::max(100, root->width() - textX - 10), 24);
    platform::setAutoresizingMask(m_actualFlightNoLabel, platform::AutoresizingFlexibleWidth);
}

void planeDetailViewControllerV2::buildToolbar()
{
    auto *toolbar = new QWidget;
    toolbar->setFixedSize(103, 44);
    toolbar->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The lambda holds a member-function pointer, so each button calls its own handler on this
    // controller.
    auto add = [&](const char *name, const char *image, void (planeDetailViewControllerV2::*action)()) {
        auto *button = new platform::Button(toolbar);
        button->setObjectName(QString::fromLatin1(name));
        button->setImage(platform::Image::named(QString::fromLatin1(image)), platform::ControlStateNormal);
        button->setFixedSize(34, 44);
        button->addTarget(this, [this, action](platform::Button *) { (this->*action)(); });
        layout->addWidget(button);
    };
    add("alarmButton", "alarm.png", &planeDetailViewControllerV2::alarmPress);
    add("historyButton", "mapicon.png", &planeDetailViewControllerV2::detailPress);
    add("shareButton", "shareicon.png", &planeDetailViewControllerV2::sharePress);
    // Three 34 by 44 buttons fill the 103-wide translucent strip, which becomes the right bar
    // item.
    navigationItem()->setRightBarButtonItem(new platform::BarButtonItem(toolbar, this));
}

void planeDetailViewControllerV2::startRequests()
{
    // The requests get their own queue so the destructor can cancel both together.
    m_opQueue = platform::OperationQueue::create(QStringLiteral("plane detail v2"));
    const FeedRow row = m_detailPlane->row();
    QPointer<planeDetailViewControllerV2> self(this);

    platform::HttpClient photoClient(platform::Service::Photo);
    auto photos = photoClient.operation(photoClient.get(KVPlaneDetailModel::photoListPath(row.planeReg)),
                                        platform::HttpReplyKind::Json, [self](const platform::HttpResult &result) {
                                            if (!self)
                                                return;
                                            --self->m_pendingRequests;
                                            // A failed or non-array reply is still handled as "no
                                            // photos", so the spinner stops and the upload hint
                                            // and button appear.
                                            if (result.success && result.json.isArray())
                                                self->processImagesWithDict(QJsonValue(result.json.array()));
                                            else
                                                self->processImagesWithDict(std::nullopt);
                                        });
    platform::HttpClient apiClient(platform::Service::AppApi);
    auto metadata = apiClient.operation(apiClient.get(KVPlaneDetailV2Table::metadataPath(row.adsHex)),
                                        platform::HttpReplyKind::Json, [self](const platform::HttpResult &result) {
                                            if (!self)
                                                return;
                                            --self->m_pendingRequests;
                                            // A failed metadata reply changes nothing, and the
                                            // header and table keep their values.
                                            if (result.success && result.json.isObject())
                                                self->processMetadata(QJsonValue(result.json.object()));
                                        });
    // The count is set before either operation is queued, so no reply can decrement it before it
    // is known.
    m_pendingRequests = 2;
    m_opQueue->addOperation(photos);
    m_opQueue->addOperation(metadata);
}

void planeDetailViewControllerV2::processMetadata(const QJsonValue &reply)
{
    // When applyMetadata returns false the screen stays as it was; otherwise the header and table
    // are rebuilt with the updated airline.
    if (!m_airline.applyMetadata(reply, m_lookups))
        return;
    if (m_airline.operatorName)
        m_airlineNameLabel->setText(m_airline.operatorHeader());
    loadTable();
    reloadTable();
}

platform::Button *planeDetailViewControllerV2::addPhotoButton(void (planeDetailViewControllerV2::*action)())
{
    // The previous button is deleted first, so repeated photo replies leave a single button over
    // the frame.
    delete m_photoButton;
    m_photoButton = new platform::Button(view());
    m_photoButton->setObjectName(QStringLiteral("photoButton"));
    // The button takes the frame's geometry and is raised above it, so a tap anywhere on the photo
    // area reaches the action.
    m_photoButton->setGeometry(m_planeImageViewFrame->geometry());
    m_photoButton->addTarget(this, [this, action](platform::Button *) { (this->*action)(); });
    m_photoButton->show();
    m_photoButton->raise();
    return m_photoButton;
}

void planeDetailViewControllerV2::processImagesWithDict(const std::optional<QJsonValue> &reply)
{
    QStringList full, thumbnails;
    // With no reply both lists stay empty and the upload branch is taken.
    if (reply)
        KVPlaneDetailModel::parsePhotoList(*reply, full, thumbnails);
    if (!thumbnails.isEmpty()) {
        QPointer<planeDetailViewControllerV2> self(this);
        // Only the first thumbnail is loaded into the header, and only if the screen still exists
        // when the image arrives.
        platform::ImageLoader::shared().load(QUrl(thumbnails.first()), this, [self](const QImage &image) {
            if (self && !image.isNull())
                self->m_planeImageView->setImage(platform::Image(image));
        });
        m_noImageLabel->hide();
        addPhotoButton(&planeDetailViewControllerV2::thumbnailImagePress);
    } else {
        m_noImageLabel->show();
        m_noImageLabel->raise();
        addPhotoButton(&planeDetailViewControllerV2::thumbnailNoImagePress);
    }
    // Both lists are kept for thumbnailImagePress, which opens the full-size list.
    m_fullImageArray = full;
    m_thumbnailImageArray = thumbnails;
    m_activityIndicator->stopAnimating();
}

void planeDetailViewControllerV2::startSound()
{
    // Any earlier player is released before a new one is made.
    m_backgroundMusicPlayer.reset();
    QString error;
    m_backgroundMusicPlayer =
        platform::AudioPlayer::create(platform::Bundle::pathForResource(QStringLiteral("santa_loop"), QStringLiteral("wav")),
                                      &error);
    // A missing or unplayable resource is logged with the player's error and the screen stays
    // silent.
    if (!m_backgroundMusicPlayer) {
        platform::log(QStringLiteral("The seasonal sound stays silent: %@"), error);
        return;
    }
    m_backgroundMusicPlayer->setNumberOfLoops(-1);
    m_backgroundMusicPlayer->prepareToPlay();
    m_backgroundMusicPlayer->play();
}

void planeDetailViewControllerV2::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    // Adding the observer on appearance and removing it on disappearance means live updates reach
    // only a visible screen.
    if (!m_notification) {
        QPointer<planeDetailViewControllerV2> self(this);
        m_notification = platform::NotificationCenter::defaultCenter().addObserver(
            kvLiveDataManager::kJsonUpdatedNotification, platform::DispatchQueue::main(),
            [self](const platform::Notification &) {
                if (self)
                    self->liveDataUpdated();
            },
            this);
    }
    // This resumes the sound paused in viewDidDisappear.
    if (m_backgroundMusicPlayer && !m_backgroundMusicPlayer->isPlaying())
        m_backgroundMusicPlayer->play();
}

void planeDetailViewControllerV2::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    if (m_backgroundMusicPlayer)
        m_backgroundMusicPlayer->pause();
    if (m_notification) {
        platform::NotificationCenter::defaultCenter().removeObserver(*m_notification);
        m_notification.reset();
    }
}

void planeDetailViewControllerV2::liveDataUpdated()
{
    // Without a plane, or without a feed in the context, there is nothing to refresh from.
    if (!m_detailPlane || !m_context.feed)
        return;
    // An aircraft that left the store keeps the values last shown.
    if (!m_context.feed->getPlaneObject(m_detailPlane->adsHex()))
        return;
    loadTable();
    reloadTable();
}

void planeDetailViewControllerV2::loadTable()
{
    if (!m_detailPlane)
        return;
    const kvSettingsManager &settings = kvSettingsManager::sharedInstance();
    // The table is rebuilt with the current unit and local-time settings; a timestamp, when there
    // is one, is written back to the plane.
    m_table = KVPlaneDetailV2Table::load(m_detailPlane->row(), m_airline, settings.MeasureType(),
                                         settings.LocalTime() != 0, m_lookups);
    if (!m_table.timestamp.isEmpty())
        m_detailPlane->setTimestamp(m_table.timestamp);
}

void planeDetailViewControllerV2::reloadTable()
{
    if (!m_detailTableView)
        return;
    // The counter records every reload that actually reaches the table view.
    ++m_tableReloads;
    m_detailTableView->reloadData();
}

void planeDetailViewControllerV2::closePress()
{
    dismissViewController(true);
}

void planeDetailViewControllerV2::alarmPress()
{
    if (!m_context.router || !m_detailPlane)
        return;
    KVScreenRouter::Request request;
    request.screen = KVScreenRouter::Screen::AlertCreator;
    request.delegate = this;
    request.context = &m_context;
    request.plane = m_detailPlane;
    m_context.router->open(this, request, KVScreenRouter::Presentation::Push);
}

void planeDetailViewControllerV2::detailPress()
{
    if (!m_context.router || !m_detailPlane)
        return;
    KVScreenRouter::Request request;
    request.screen = KVScreenRouter::Screen::OlderHistory;
    request.delegate = this;
    request.context = &m_context;
    request.plane = m_detailPlane;
    m_context.router->open(this, request, KVScreenRouter::Presentation::Push);
}

void planeDetailViewControllerV2::sharePress()
{
    auto *alert = new platform::AlertView(QStringLiteral("Error"),
                                          QStringLiteral("Sharing is only available in our new design!"), nullptr,
                                          QStringLiteral("OK"));
    alert->show(view()->window());
}

void planeDetailViewControllerV2::thumbnailImagePress()
{
    platform::NavigationController *navigation = navigationController();
    if (!navigation || m_fullImageArray.isEmpty())
        return;
    // The viewer always opens on the first photo and is pushed onto the stack.
    navigation->pushViewController(new KVPlaneImageViewController(m_fullImageArray, 0), true);
}

void planeDetailViewControllerV2::thumbnailNoImagePress()
{
    platform::SystemBrowser::open(uploadSiteUrl());
}

int planeDetailViewControllerV2::numberOfRowsInSection(platform::TableView *, int section)
{
    switch (section) {
    case 0:
        return int(m_table.routeArray.size());
    case 1:
        // Section 1 always has three rows: two split rows carry titles 0 to 3, and a long row
        // carries title 4.
        return 3;
    case 2:
        return 1;
    case 3:
        return int(m_table.sectionFourValues.size());
    case 4:
        return int(m_table.sectionFiveValues.size());
    default:
        return 0;
    }
}

qreal planeDetailViewControllerV2::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath)
{
    // The drawing row is 88 high and every other row is 44.
    return indexPath.section == 2 ? 88 : 44;
}

namespace {

template <typename Cell> Cell *dequeue(platform::TableView *tableView)
{
    // qobject_cast yields null for a spare cell of another class, and a new cell is made then.
    if (auto *cell = qobject_cast<Cell *>(tableView->dequeueReusableCellWithIdentifier(Cell::kReuseIdentifier)))
        return cell;
    return new Cell;
}

void setRowBackground(platform::TableViewCell *cell, const QColor &color)
{
    cell->setBackgroundColor(color);
    // Rows do not highlight when tapped.
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

} // namespace

platform::TableViewCell *planeDetailViewControllerV2::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                          const platform::IndexPath &indexPath)
{
    const int row = indexPath.row;
    platform::TableViewCell *made = nullptr;
    switch (indexPath.section) {
    case 0: {
        auto *cell = dequeue<planeDetailLongCell>(tableView);
        // Row 0 is "From:", row 1 "To:", and any later row "Via:".
        cell->titleLabel()->setText(localized(row == 0 ? QStringLiteral("From:")
                                              : row == 1 ? QStringLiteral("To:")
                                                         : QStringLiteral("Via:")));
        // QStringList::value gives an empty string past the end, so a short list shows blank
        // values rather than failing.
        cell->dataLabel()->setText(m_table.routeArray.value(row));
        made = cell;
        break;
    }
    case 1:
        if (row < 2) {
            auto *cell = dequeue<planeDetailSplitCell>(tableView);
            // Row 1, for example, shows titles and values 2 and 3.
            cell->titleOneLabel()->setText(m_table.sectionTwoTitles.value(row * 2));
            cell->dataOneLabel()->setText(m_table.sectionTwoValues.value(row * 2));
            cell->titleTwoLabel()->setText(m_table.sectionTwoTitles.value(row * 2 + 1));
            cell->dataTwoLabel()->setText(m_table.sectionTwoValues.value(row * 2 + 1));
            made = cell;
        } else {
            auto *cell = dequeue<planeDetailLongCell>(tableView);
            cell->titleLabel()->setText(m_table.sectionTwoTitles.value(4));
            cell->dataLabel()->setText(m_table.sectionTwoValues.value(4));
            made = cell;
        }
        break;
    case 2: {
        auto *cell = dequeue<planeDetailImageCell>(tableView);
        cell->planeTypeTitle()->setText(localized(QStringLiteral("Aircraft Type:")));
        const QString type = m_detailPlane ? m_detailPlane->planeType() : QString();
        cell->planeType()->setText(type);
        platform::HttpClient web(platform::Service::Web);
        // The drawing address comes from the airline and the type through the web service;
        // loadDrawing skips the load when the address is unchanged.
        cell->loadDrawing(web.urlForPath(KVPlaneDetailV2Table::technicalImagePath(m_airline, type)));
        setRowBackground(cell, planeDetailCellStyle::kImageRowColor);
        // The early return keeps the image row's own colour instead of the common row colour set
        // below.
        return cell;
    }
    case 3: {
        auto *cell = dequeue<planeDetailLongCell>(tableView);
        cell->titleLabel()->setText(m_table.sectionFourTitles.value(row));
        cell->dataLabel()->setText(m_table.sectionFourValues.value(row));
        made = cell;
        break;
    }
    default: {
        auto *cell = dequeue<planeDetailFlagCell>(tableView);
        const QString country = m_table.sectionFiveValues.value(row);
        cell->countryTitle()->setText(localized(QStringLiteral("Country:")));
        cell->countryName()->setText(country);
        // The flag image is looked up by the country text, so "France" asks for "France.png".
        cell->flag()->setImage(platform::Image::named(platform::format(QStringLiteral("%@.png"), country)));
        made = cell;
        break;
    }
    }
    setRowBackground(made, planeDetailCellStyle::kRowColor);
    return made;
}

void planeDetailViewControllerV2::didSelectRowAtIndexPath(platform::TableView *tableView,
                                                          const platform::IndexPath &indexPath)
{
    // The row is deselected at once, because rows carry no action.
    tableView->deselectRowAtIndexPath(indexPath, false);
}
