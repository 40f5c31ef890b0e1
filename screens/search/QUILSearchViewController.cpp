/*
 * Runs the main search screen: a search field in the navigation bar, a legend box shown while
 * there are no results, and one table of ranked results. viewDidLoad builds an index of aircraft
 * and airports once. Each change of text searches that index and asks the flight schedule service
 * about the phrase. After kExternalSearchDelay with no further typing, the same search runs again
 * and adds rows from the place geocoder. New rows collect in m_tmpResults, and reloadResults
 * copies, ranks and shows them as m_results. m_searchSerial ties each schedule reply to the search
 * that sent it, so late replies are dropped. Picking a row passes an aircraft, a place or an
 * airport to the map screen's delegate and closes the screen.
 */
#include "screens/search/QUILSearchViewController.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/model/QUILAirport.h"
#include "core/search/KVPlaceGeocoder.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UrlUtil.h"
#include "platform/graphics/BundleImages.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewSupport.h"
#include "screens/search/QUILSearchViewCell.h"
#include "ui/QUILSearchDelegate.h"

#include <QPainter>
#include <QPalette>

#include <cmath>

using platform::localized;

namespace {

QString iconForFlag(int flag)
{
    // Picks the narrow kind icon at the left of a row. Flight numbers and untracked flights share
    // one image. Any other flag gets no icon.
    switch (flag) {
    case KVSearchResult::FlightNumber:
    case KVSearchResult::UntrackedFlight:
        return QStringLiteral("search-flightno-icon.png");
    case KVSearchResult::Registration:
        return QStringLiteral("search-reg-icon.png");
    case KVSearchResult::HexCode:
        return QStringLiteral("search-hex-icon.png");
    case KVSearchResult::AirportName:
        return QStringLiteral("search-airport-name-icon.png");
    case KVSearchResult::AirportCode:
        return QStringLiteral("search-airport-code-icon.png");
    case KVSearchResult::Place:
        return QStringLiteral("search-location-icon.png");
    case KVSearchResult::Callsign:
        return QStringLiteral("search-callsign-icon.png");
    default:
        return {};
    }
}

// Heading to the marker's rotation: whole tens, halves away from zero, within 0..360.
int markerRotation(double heading)
{
    // Examples: 247 gives 250 and 355 gives 360. Headings below 0 clamp to 0, and headings above
    // 360 clamp to 360.
    return std::clamp(int(10 * std::round(heading / 10.0)), 0, 360);
}

} // namespace

QUILSearchViewController::QUILSearchViewController(QObject *parent) : KVBaseViewController(parent) {}

QUILSearchViewController::~QUILSearchViewController()
{
    // The pending delayed search and the schedule request are stopped so that neither runs on for
    // a destroyed screen.
    if (m_externalTimer)
        m_externalTimer->invalidate();
    if (m_scheduleRequest)
        m_scheduleRequest->cancel();
}

QUILSearchDelegate *QUILSearchViewController::searchDelegate() const
{
    return dynamic_cast<QUILSearchDelegate *>(m_delegate.data());
}

const KVPlaceGeocoder &QUILSearchViewController::geocoder()
{
    // A function-local static, built on first use and shared by every instance after that.
    static const KVPlaceGeocoder shipped;
    return shipped;
}

void QUILSearchViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    // The aircraft as they are now: feed updates while the screen is open do not change them.
    QList<std::shared_ptr<QUILPlane>> planes;
    if (context().feed)
        planes = context().feed->getPlaneArray();
    QUILSearchDelegate *owner = searchDelegate();
    // Airports come from the delegate. Without a delegate, only aircraft are indexed.
    m_index = KVSearchIndex(planes, owner ? owner->airports() : QList<std::shared_ptr<QUILAirport>>{});

    QWidget *root = view();
    QPalette palette = root->palette();
    palette.setBrush(QPalette::Window, QBrush(platform::Image::named(QStringLiteral("fabric.png")).image()));
    root->setPalette(palette);
    root->setAutoFillBackground(true);

    m_tableView = new platform::TableView(platform::TableViewStyle::Plain, root);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setBackgroundView(nullptr);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setGeometry(root->rect());
    platform::setAutoresizingMask(m_tableView,
                                  platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_tableView->setAttribute(Qt::WA_TranslucentBackground);

    m_legendView = new QWidget(root);
    // The legend is created after the table, so it is drawn above it.
    configureLegendView();

    auto *grid = new platform::Button;
    grid->setObjectName(QStringLiteral("gridButton"));
    grid->setImage(platform::Image::named(QStringLiteral("grid-icon.png")), platform::ControlStateNormal);
    grid->setBackgroundImage(platform::Image::named(QStringLiteral("navbar-button-normal.png")).stretchable(4, 0),
                             platform::ControlStateNormal);
    grid->resize(36, 30);
    grid->addTarget(this, [this](platform::Button *) { gridPress(); });
    navigationItem()->setRightBarButtonItem(new platform::BarButtonItem(grid));
    navigationItem()->setLeftBarButtonItem(new platform::BarButtonItem(
        localized(QStringLiteral("Close")), platform::BarButtonItem::Style::Bordered, this, [this] { closePress(); }));

    m_searchBar = new platform::TextField;
    m_searchBar->setAutocapitalizationType(platform::AutocapitalizationType::AllCharacters);
    m_searchBar->setReturnKeyType(platform::ReturnKeyType::Search);
    m_searchBar->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    m_searchBar->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    m_searchBar->setFixedWidth(180);
    connect(m_searchBar, &QLineEdit::textChanged, this, &QUILSearchViewController::searchBarTextDidChange);
    // Return runs the local search and the schedule request again and then hides the keyboard. It
    // does not start a place search.
    connect(m_searchBar, &QLineEdit::returnPressed, this, &QUILSearchViewController::searchBarSearchButtonClicked);
    navigationItem()->setTitleView(m_searchBar);
}

void QUILSearchViewController::viewWillAppear(bool animated)
{
    KVBaseViewController::viewWillAppear(animated);
    // Focuses the field on each appearance so typing can begin at once.
    if (m_searchBar)
        m_searchBar->becomeFirstResponder();
}

KVScreenRouter::Request QUILSearchViewController::requestFor(KVScreenRouter::Screen screen) const
{
    KVScreenRouter::Request request = KVBaseViewController::requestFor(screen);
    // The screens opened from here call back the map screen, not the search.
    request.delegate = m_delegate;
    // The map bounds are passed on as well.
    request.bounds = m_boundsArray;
    return request;
}

void QUILSearchViewController::configureLegendView()
{
    // A box 300 wide at x = 10 in the 320-wide view leaves 10 px at each side.
    m_legendView->setGeometry(10, 20, 300, 160);
    // Centred in the 320 pt wide view it is laid out in, and kept centred as the view widens.
    platform::setAutoresizingMask(m_legendView,
                                  platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin);
    m_legendView->setObjectName(QStringLiteral("searchLegend"));
    m_legendView->setStyleSheet(QStringLiteral(
        "#searchLegend { border: 2px solid rgb(151, 155, 166); border-radius: 5px; background: rgba(255, 255, 255, 220); }"));
    m_legendView->setAttribute(Qt::WA_StyledBackground);
    auto addLabel = [this](const QString &text, int y, bool title) {
        auto *label = new platform::Label(m_legendView);
        label->setText(localized(text));
        QFont font = platform::Fonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), title ? 13 : 11);
        font.setBold(true);
        label->setFont(font);
        label->setTextColor(title ? QColor(149, 157, 172) : QColor(120, 123, 129));
        label->setBackgroundColor(Qt::transparent);
        // Labels start at x = 12 and are 276 wide, which leaves a 12 px margin on both sides of
        // the 300-wide box.
        label->setGeometry(12, y, 276, title ? 20 : 16);
    };
    addLabel(QStringLiteral("Korvane searches include:"), 8, true);
    const char *lines[] = {"Flight Numbers", "Registration Numbers", "Location Names", "Callsigns",
                           "Airport Names",  "Airport Codes",        "Hex Codes"};
    // The first line sits below the title, which spans y = 8 to 28. Each following line is 17
    // lower, so the seventh starts at 32 + 6 * 17 = 134 and ends at 150, inside the 160 px box.
    int y = 32;
    for (const char *line : lines) {
        addLabel(QString::fromLatin1(line), y, false);
        y += 17;
    }
}

void QUILSearchViewController::searchBarTextDidChange(const QString &text)
{
    // Each keystroke cancels the pending place search, so it only runs after kExternalSearchDelay
    // with no further change.
    if (m_externalTimer) {
        m_externalTimer->invalidate();
        m_externalTimer.reset();
    }
    if (text.isEmpty()) {
        m_results.clear();
        m_tmpResults.clear();
        // A null text marks that no search is active. reloadResults then clears any rows that
        // arrive afterwards.
        m_previousSearchText = QString();
        ++m_searchSerial; // a reply still on its way answers nothing any more
        reloadResults();
        m_legendView->show();
        return;
    }
    m_legendView->hide();
    // The local index search and the schedule request start at once. The place search waits for
    // the timer.
    performSearchWithPhrase(text);
    QPointer<QUILSearchViewController> self(this);
    // The timer keeps only a weak pointer to the screen. It captures the text by value, so the
    // delayed search uses the phrase that was typed when it was scheduled.
    m_externalTimer = platform::Timer::scheduledTimer(kExternalSearchDelay, false, this, [self, text](platform::Timer &) {
        if (self)
            self->performExternalSearchWithPhrase(text);
    });
    m_previousSearchText = text;
}

void QUILSearchViewController::searchBarSearchButtonClicked()
{
    // Runs the local search and the schedule request again. Any timer already scheduled is left
    // running.
    performSearchWithPhrase(m_searchBar->text());
    m_searchBar->resignFirstResponder();
}

void QUILSearchViewController::performSearchWithPhrase(const QString &phrase)
{
    if (phrase.isEmpty())
        return;
    // This replaces the earlier rows, including place rows. Nothing is shown until the schedule
    // reply or the place search calls reloadResults.
    m_tmpResults = m_index.search(phrase);
    sendScheduleRequest(phrase);
}

void QUILSearchViewController::sendScheduleRequest(const QString &phrase)
{
    // A request that is still running is cancelled, so only one is ever in flight.
    if (m_scheduleRequest)
        m_scheduleRequest->cancel();
    // Increasing the serial makes every reply sent for an earlier phrase stale.
    const quint64 serial = ++m_searchSerial;
    platform::HttpClient client(platform::Service::AppApi);
    const auto request =
        client.get(QStringLiteral("/APPAPI/flightSchedule.php?icao=") + platform::percentEncodeQueryValue(phrase));
    QPointer<QUILSearchViewController> self(this);
    m_scheduleRequest = client.start(request, platform::HttpReplyKind::Json, [self, serial](const platform::HttpResult &result) {
        // Only the request of the present search adds its rows; one for an earlier phrase (or an
        // emptied field) is dropped.
        if (!self || serial != self->m_searchSerial)
            return;
        // The request is finished, so its handle is cleared and the next search does not try to
        // cancel it.
        self->m_scheduleRequest.reset();
        // A failed request or JSON that does not parse adds no rows. The reload still runs, so the
        // local rows appear anyway.
        if (result.success && result.jsonParsed) {
            auto rows = self->m_index.scheduleResults(result.json);
            self->m_tmpResults.insert(self->m_tmpResults.end(), std::make_move_iterator(rows.begin()),
                                      std::make_move_iterator(rows.end()));
        }
        self->reloadResults();
    });
}

void QUILSearchViewController::performExternalSearchWithPhrase(const QString &phrase)
{
    if (phrase.isEmpty())
        return;
    // This replaces m_tmpResults with the local rows and sends a new schedule request. The place
    // rows are appended after that, and the schedule rows follow when the reply arrives.
    performSearchWithPhrase(phrase);
    for (const KVPlace &place : geocoder().geocode(phrase)) {
        KVSearchResult r;
        r.flag = KVSearchResult::Place;
        r.key = QStringLiteral("locality");
        r.value = place.name;
        // Example: country "UK" at 51.50722, -0.1275 gives "UK (51.507, -0.128)".
        r.detail = QString::asprintf("%s (%0.3f, %0.3f)", qPrintable(place.country), place.latitude, place.longitude);
        r.place = place;
        m_tmpResults.push_back(std::move(r));
    }
    reloadResults();
}

void QUILSearchViewController::reloadResults()
{
    // A null previous text means the field has been emptied, so any rows built since then are
    // discarded.
    if (m_previousSearchText.isNull())
        m_tmpResults.clear();
    // Ranking works on a copy, so m_tmpResults keeps the order of arrival and later rows can still
    // be appended to it.
    m_results = m_tmpResults;
    KVSearchIndex::rank(m_results);
    if (m_legendView)
        m_legendView->setVisible(m_results.empty());
    if (m_tableView)
        m_tableView->reloadData();
}

void QUILSearchViewController::gridPress()
{
    // The plane list opens only once the feed has loaded data; otherwise the alert below explains
    // why it cannot.
    if (context().feed && context().feed->hasLoadedData()) {
        openScreen(requestFor(KVScreenRouter::Screen::PlaneList), KVScreenRouter::Presentation::Push);
        return;
    }
    showAlert(localized(QStringLiteral("Error")),
              localized(QStringLiteral(
                  "Sorry cannot load the Plane List until you have planes on the map, try again shortly.")),
              localized(QStringLiteral("OK")));
}

void QUILSearchViewController::showAlert(const QString &title, const QString &message, const QString &button)
{
    auto *alert = new platform::AlertView(title, message, nullptr, button);
    // The alert is shown over the window that holds this screen's view.
    alert->show(view()->window());
}

int QUILSearchViewController::numberOfRowsInSection(platform::TableView *, int)
{
    return int(m_results.size());
}

platform::TableViewCell *QUILSearchViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                         const platform::IndexPath &indexPath)
{
    auto *cell = qobject_cast<QUILSearchViewCell *>(
        tableView->dequeueReusableCellWithIdentifier(QUILSearchViewCell::kReuseIdentifier));
    if (!cell)
        cell = new QUILSearchViewCell;
    if (indexPath.row < 0 || size_t(indexPath.row) >= m_results.size())
        return cell;
    const KVSearchResult &result = m_results[size_t(indexPath.row)];
    // The underline follows the text in the field now, which may be newer than the phrase that
    // produced this row.
    cell->setData(result, m_searchBar ? m_searchBar->text() : QString());
    QImage icon;
    if (result.plane) {
        const QVariantList marker = result.plane->getPlaneImageArray();
        // The marker list needs at least three entries. The first is the image name, the third is
        // the heading used for the rotation, and the second is passed on as it is. A shorter list
        // leaves the icon empty.
        if (marker.size() >= 3)
            icon = kvPlaneMarkerManager::sharedInstance().rotatedImageNamed(
                marker[0].toString(), markerRotation(marker[2].toDouble()), marker[1].toString());
    } else if (result.flag == KVSearchResult::AirportName || result.flag == KVSearchResult::AirportCode) {
        icon = platform::BundleImages::imageNamed(QStringLiteral("airport.png"));
    }
    // An image is set on every call, empty if need be, so a reused cell never keeps the icon of
    // its earlier row.
    cell->icon()->setImage(platform::Image(icon));
    const QString colorIcon = iconForFlag(result.flag);
    cell->colorIcon()->setImage(colorIcon.isEmpty() ? platform::Image() : platform::Image::named(colorIcon));
    return cell;
}

void QUILSearchViewController::didSelectRowAtIndexPath(platform::TableView *tableView,
                                                       const platform::IndexPath &indexPath)
{
    if (indexPath.row < 0 || size_t(indexPath.row) >= m_results.size())
        return;
    const KVSearchResult result = m_results[size_t(indexPath.row)];
    QUILSearchDelegate *owner = searchDelegate();
    // A result with an aircraft is handled first, whatever its flag. Places come next, then
    // untracked flights, then airports.
    if (result.plane) {
        if (owner)
            owner->selectPlane(result.plane);
        dismissViewController(true);
    } else if (result.flag == KVSearchResult::Place) {
        if (owner)
            owner->centerMapOn({result.place.latitude, result.place.longitude}, kPlaceZoom);
        dismissViewController(true);
    } else if (result.flag == KVSearchResult::UntrackedFlight) {
        // An untracked flight keeps the screen open and shows its marketed number and route in an
        // alert.
        showAlert(localized(QStringLiteral("Not currently tracked")),
                  platform::format(localized(QStringLiteral("Flight %@ from %@ to %@ is out of range or not currently tracked.")),
                                   {result.schedule.marketed, result.schedule.departure, result.schedule.arrival}),
                  localized(QStringLiteral("Continue")));
    } else if (result.airport) {
        if (owner)
            owner->selectAirport(result.airport);
        dismissViewController(true);
    }
    // The row is deselected after every branch, including the ones that close the screen.
    tableView->deselectRowAtIndexPath(indexPath, true);
}
