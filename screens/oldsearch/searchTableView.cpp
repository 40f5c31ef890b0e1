/*
 * Drives the older search screen: a sort control, a list of aircraft taken from the live feed and,
 * while the search field holds text, a results table laid over that list. The controller is the
 * data source and the delegate for both tables. rowsOf decides which vector each callback reads.
 * Every change to the list goes through setListContent, which rebuilds the search keys and
 * reapplies any typed text. viewDidAppear resets the sort and the nearby filter and creates the
 * search field the first time. layoutTables places all the controls after load, on each appearance
 * and on every resize of the root.
 */
#include "screens/oldsearch/searchTableView.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/search/KVPlaneList.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "screens/oldsearch/searchTableCell.h"
#include "ui/SearchTableDelegate.h"

#include <QEvent>
#include <QPalette>

#include <algorithm>

using platform::localized;

namespace {

// Height of the strip that holds the sort control; both tables start below it.
constexpr int kSortBarHeight = 44;

QUILGridColumn::Field sortFieldOfSegment(int segment)
{
    // Segment 1 sorts by flight number. Any other index, including -1 for no selection, sorts by
    // registration.
    return segment == 1 ? QUILGridColumn::Field::PlaneFlightNo : QUILGridColumn::Field::PlaneReg;
}

} // namespace

searchTableView::searchTableView(QObject *parent) : KVBaseViewController(parent) {}

searchTableView::~searchTableView() = default;

SearchTableDelegate *searchTableView::searchDelegate() const
{
    // The delegate is stored as a plain view controller, so this cast returns null if that
    // controller does not implement SearchTableDelegate or has been destroyed.
    return dynamic_cast<SearchTableDelegate *>(m_delegate.data());
}

void searchTableView::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Search")));
    navigationItem()->setLeftBarButtonItem(new platform::BarButtonItem(
        localized(QStringLiteral("Close")), platform::BarButtonItem::Style::Bordered, this, [this] { closePress(); }));
    m_filterButton = new platform::BarButtonItem(localized(QStringLiteral("Nearby")),
                                                 platform::BarButtonItem::Style::Bordered, this,
                                                 [this] { toggleLocalArea(); });
    navigationItem()->setRightBarButtonItem(m_filterButton);

    QWidget *root = view();
    QPalette palette = root->palette();
    // The fabric image is used as a tiled window brush behind the transparent list.
    palette.setBrush(QPalette::Window, QBrush(platform::Image::named(QStringLiteral("fabric.png")).image()));
    root->setPalette(palette);
    root->setAutoFillBackground(true);

    m_segmentedSort = new platform::SegmentedControl(
        {localized(QStringLiteral("Registration")), localized(QStringLiteral("Flight Number"))}, root);
    // Starts on registration, the same sort that viewDidAppear applies.
    m_segmentedSort->setSelectedSegmentIndex(0);
    // The index in the signal is ignored because segmentChange reads the control itself.
    connect(m_segmentedSort, &platform::SegmentedControl::valueChanged, this, [this](int) { segmentChange(); });

    m_listTableView = new platform::TableView(platform::TableViewStyle::Plain, root);
    m_listTableView->setObjectName(QStringLiteral("searchList"));
    m_listTableView->setBackgroundColor(Qt::transparent);
    m_listTableView->setBackgroundView(nullptr);
    m_listTableView->setAttribute(Qt::WA_TranslucentBackground);
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);

    // The search field heads the list; while it holds text the results table covers the rows.
    m_resultsTableView = new platform::TableView(platform::TableViewStyle::Plain, root);
    m_resultsTableView->setObjectName(QStringLiteral("searchResults"));
    m_resultsTableView->setDataSource(this);
    m_resultsTableView->setDelegate(this);
    // Stays hidden until filterContentForSearchText receives non-empty text.
    m_resultsTableView->hide();
    // The tables have no autoresizing, so this filter lays them out again on every resize of the
    // root.
    root->installEventFilter(this);
    layoutTables();
}

bool searchTableView::eventFilter(QObject *watched, QEvent *event)
{
    // The loaded check comes first, so view() is only compared once the view exists.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutTables();
    return KVBaseViewController::eventFilter(watched, event);
}

void searchTableView::viewWillAppear(bool animated)
{
    KVBaseViewController::viewWillAppear(animated);
    layoutTables();
}

void searchTableView::layoutTables()
{
    // Until viewDidLoad has created the controls there is nothing to lay out.
    if (!m_listTableView)
        return;
    const QRect area = view()->rect();
    // The sort control is at most 300 wide, with at least 10 px at each side. A width of 320 gives
    // 300 at x = 10, and a width of 280 gives 260 at x = 10.
    const int controlWidth = std::min(area.width() - 20, 300);
    m_segmentedSort->setGeometry((area.width() - controlWidth) / 2, 7, controlWidth, 30);
    m_listTableView->setGeometry(0, kSortBarHeight, area.width(), area.height() - kSortBarHeight);
    // The results table starts below both the sort strip and the search bar, at 44 + 44 = 88.
    m_resultsTableView->setGeometry(0, kSortBarHeight + kSearchBarHeight, area.width(),
                                    area.height() - kSortBarHeight - kSearchBarHeight);
    if (m_searchBar)
        m_searchBar->setGeometry(8, 7, std::max(area.width() - 16, 100), 30);
}

void searchTableView::viewDidAppear(bool animated)
{
    KVBaseViewController::viewDidAppear(animated);
    // Each appearance starts again on the whole list, sorted by registration.
    m_localFilter = false;
    m_filterButton->setTitle(localized(QStringLiteral("Nearby")));
    m_segmentedSort->setSelectedSegmentIndex(0);
    m_segmentedSort->setEnabled(true);
    // Old results are dropped, but the field keeps its text. setListContent below filters again if
    // that text is not empty.
    m_filteredListContent.clear();
    // Created only once, on the first appearance. It becomes the list's header view, so it scrolls
    // with the rows.
    if (!m_searchBar) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("searchBarHolder"));
        bar->setFixedHeight(kSearchBarHeight);
        bar->setStyleSheet(QStringLiteral("#searchBarHolder { background: rgb(200, 204, 212); }"));
        m_searchBar = new platform::TextField(bar);
        m_searchBar->setAutocapitalizationType(platform::AutocapitalizationType::AllCharacters);
        m_searchBar->setBorderStyle(platform::TextBorderStyle::RoundedRect);
        m_searchBar->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
        m_searchBar->setPlaceholderText(localized(QStringLiteral("Search registration, flight no, callsign")));
        // The list is filtered again on every keystroke.
        connect(m_searchBar, &QLineEdit::textChanged, this, &searchTableView::filterContentForSearchText);
        // Leaving an empty field ends the search. Leaving with text keeps the results on screen.
        connect(m_searchBar, &QLineEdit::editingFinished, this, [this] {
            if (m_searchBar->text().isEmpty())
                searchDisplayControllerDidEndSearch();
        });
        m_listTableView->setTableHeaderView(bar);
        layoutTables();
    }
    // Each appearance takes a fresh snapshot from the feed, sorted ascending by registration.
    std::vector<PlanePtr> planes = KVPlaneList::all(storePlanes());
    KVPlaneList::sortBy(planes, QUILGridColumn::Field::PlaneReg, true);
    setListContent(std::move(planes));
}

QList<searchTableView::PlanePtr> searchTableView::storePlanes() const
{
    // With no feed attached the list is empty.
    return context().feed ? context().feed->getPlaneArray() : QList<PlanePtr>{};
}

void searchTableView::setListContent(std::vector<PlanePtr> planes)
{
    m_listContent = std::move(planes);
    // The keys are rebuilt from the new list, so filtering always matches what the list shows.
    m_searchKeys = KVPlaneListSearch(m_listContent);
    // Results already shown come from the new list too.
    if (m_searchBar && !m_searchBar->text().isEmpty())
        filterContentForSearchText(m_searchBar->text());
    // Only the list is reloaded here. The results table is reloaded inside
    // filterContentForSearchText.
    m_listTableView->reloadData();
}

void searchTableView::toggleLocalArea()
{
    if (m_localFilter) {
        // Leaving the nearby filter selects segment 1 when the DisplayType setting is 1 and
        // segment 0 otherwise. The sort therefore follows that setting rather than the segment
        // chosen before.
        m_segmentedSort->setSelectedSegmentIndex(kvSettingsManager::sharedInstance().DisplayType() == 1 ? 1 : 0);
        std::vector<PlanePtr> planes = KVPlaneList::all(storePlanes());
        KVPlaneList::sortBy(planes, sortFieldOfSegment(m_segmentedSort->selectedSegmentIndex()), true);
        m_localFilter = false;
        m_filterButton->setTitle(localized(QStringLiteral("Nearby")));
        m_segmentedSort->setEnabled(true);
        setListContent(std::move(planes));
    } else {
        // Entering the nearby filter keeps only the aircraft that KVPlaneList::nearby returns for
        // the bounds from setBoundsArray, sorted by the current segment. The sort control stays
        // disabled until the filter ends.
        std::vector<PlanePtr> planes = KVPlaneList::nearby(storePlanes(), m_boundsArray);
        KVPlaneList::sortBy(planes, sortFieldOfSegment(m_segmentedSort->selectedSegmentIndex()), true);
        m_localFilter = true;
        m_filterButton->setTitle(localized(QStringLiteral("Done")));
        m_segmentedSort->setEnabled(false);
        setListContent(std::move(planes));
    }
}

void searchTableView::segmentChange()
{
    // Any change of sort ends the nearby filter and goes back to every aircraft in the feed.
    m_filterButton->setTitle(localized(QStringLiteral("Nearby")));
    m_localFilter = false;
    m_segmentedSort->setEnabled(true);
    std::vector<PlanePtr> planes = KVPlaneList::all(storePlanes());
    KVPlaneList::sortBy(planes, sortFieldOfSegment(m_segmentedSort->selectedSegmentIndex()), true);
    setListContent(std::move(planes));
}

void searchTableView::filterContentForSearchText(const QString &text)
{
    // The results are computed even before the results table exists, so filteredListContent is
    // always current.
    m_filteredListContent = m_searchKeys.filter(text);
    if (!m_resultsTableView)
        return;
    // The results cover the list while there is text to match.
    if (text.isEmpty()) {
        m_resultsTableView->hide();
    } else if (m_resultsTableView->isHidden()) {
        // When the results first appear, the list underneath is returned to its top.
        m_listTableView->setContentOffset(QPointF(0, 0));
        m_resultsTableView->show();
        m_resultsTableView->raise();
    }
    m_resultsTableView->reloadData();
}

void searchTableView::searchDisplayControllerDidEndSearch()
{
    m_filteredListContent.clear();
    if (m_resultsTableView)
        m_resultsTableView->hide();
    if (m_listTableView)
        m_listTableView->setContentOffset(QPointF(0, kSearchBarHeight), true);
}

const std::vector<searchTableView::PlanePtr> &searchTableView::rowsOf(const platform::TableView *tableView) const
{
    // Any table other than the results table reads the main list.
    return tableView == m_resultsTableView ? m_filteredListContent : m_listContent;
}

int searchTableView::numberOfRowsInSection(platform::TableView *tableView, int)
{
    return int(rowsOf(tableView).size());
}

platform::TableViewCell *searchTableView::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                const platform::IndexPath &indexPath)
{
    // If no reusable cell of this kind is available, a new one is created without a parent.
    auto *cell = qobject_cast<searchTableCell *>(tableView->dequeueReusableCellWithIdentifier(searchTableCell::kReuseIdentifier));
    if (!cell)
        cell = new searchTableCell;
    const auto &rows = rowsOf(tableView);
    // A row out of range gets the cell back unfilled. A reused cell then still shows the texts of
    // its earlier row.
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= rows.size())
        return cell;
    const FeedRow row = rows[std::size_t(indexPath.row)]->row();
    // planeFlightNo is passed in as the callsign argument.
    cell->flightNoLabel()->setText(searchTableCell::flightText(row.planeActualFlightNo, row.planeFlightNo));
    cell->regLabel()->setText(row.planeReg);
    cell->typeLabel()->setText(row.planeType);
    cell->routeLabel()->setText(row.planeRoute);
    return cell;
}

void searchTableView::didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath)
{
    const auto &rows = rowsOf(tableView);
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= rows.size())
        return;
    const PlanePtr plane = rows[std::size_t(indexPath.row)];
    // The row is deselected before the tracking check, so a stale row still loses its highlight.
    tableView->deselectRowAtIndexPath(indexPath, true);
    // An aircraft that has left the store since the list was made is not selected.
    if (!KVPlaneList::isStillTracked(context().feed, plane))
        return;
    // After a valid pick the screen closes even when there is no delegate to receive the aircraft.
    if (SearchTableDelegate *owner = searchDelegate())
        owner->selectPlane(plane);
    dismissViewController(true);
}
