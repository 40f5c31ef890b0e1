/*
 * Shows the tracked aircraft in a QTableView over a KVPlaneGridModel that the constructor creates.
 * viewDidLoad loads the nearby list and the columns before it builds the grid, so the model
 * already holds data when the view attaches. Header taps and cell taps both end in didSelectCell,
 * with the header as row 0 and the aircraft shifted down by one. showList sorts each new list by
 * registration ascending, resets the model and records whether the list is nearby; the bar button
 * made in viewWillAppear switches between the nearby and the global lists.
 */
#include "screens/grid/QUILGridViewController.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/search/KVPlaneList.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "screens/grid/KVPlaneGridModel.h"
#include "ui/QUILSearchDelegate.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

using platform::localized;

QUILGridViewController::QUILGridViewController(QObject *parent) : KVBaseViewController(parent)
{
    setTitle(localized(QStringLiteral("Plane List")));
    m_model = new KVPlaneGridModel(this);
}

QUILGridViewController::~QUILGridViewController() = default;

QUILSearchDelegate *QUILGridViewController::searchDelegate() const
{
    // Null when the delegate is gone, since it is held through a QPointer, or when it does not
    // implement QUILSearchDelegate.
    return dynamic_cast<QUILSearchDelegate *>(m_delegate.data());
}

const std::vector<QUILGridViewController::PlanePtr> &QUILGridViewController::gridContent() const
{
    return m_model->planes();
}

const std::vector<QUILGridColumn> &QUILGridViewController::columnArray() const
{
    return m_model->columns();
}

void QUILGridViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    // The data and columns are loaded before the view is built, and the sort direction is reset so
    // the first header tap sorts ascending.
    loadNearbyData();
    populateColumns();
    m_sortAscending = true;

    QWidget *root = view();
    m_gridView = new QTableView(root);
    m_gridView->setObjectName(QStringLiteral("planeGrid"));
    m_gridView->setModel(m_model);
    // The grid fills the screen and follows its size.
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gridView);
    // No selection, editing or focus: taps reach the screen only through the clicked and
    // sectionClicked signals.
    m_gridView->setSelectionMode(QAbstractItemView::NoSelection);
    m_gridView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridView->setFocusPolicy(Qt::NoFocus);
    m_gridView->setWordWrap(false);
    m_gridView->verticalHeader()->hide();
    m_gridView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_gridView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_gridView->verticalHeader()->setMinimumSectionSize(kRowHeight);
    QHeaderView *header = m_gridView->horizontalHeader();
    header->setDefaultSectionSize(kColumnWidth);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setFixedHeight(kRowHeight);
    header->setFont(KVPlaneGridModel::cellFont());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_gridView->setStyleSheet(QStringLiteral(
        "QTableView#planeGrid { background: white; gridline-color: rgb(200, 200, 200); }"
        "QTableView#planeGrid QHeaderView::section { background: rgb(64, 64, 64); color: white;"
        " border: none; border-right: 1px solid rgb(110, 110, 110); padding-left: 4px; }"));
    // Header taps come in as row 0, so didSelectCell treats them as sort requests.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { didSelectCell(0, column); });
    connect(m_gridView, &QTableView::clicked, this,
            [this](const QModelIndex &index) { didSelectCell(index.row() + 1, index.column()); });
    m_gridView->show();
}

void QUILGridViewController::viewWillAppear(bool animated)
{
    KVBaseViewController::viewWillAppear(animated);
    // A new button is made on each appearance, and its title is set from the current mode before
    // it is shown.
    m_filterButton = new platform::BarButtonItem(QString(), platform::BarButtonItem::Style::Bordered, this,
                                                 [this] { toggleLocalArea(); });
    updateFilterButton();
    navigationItem()->setRightBarButtonItem(m_filterButton);
}

void QUILGridViewController::populateColumns()
{
    m_model->setColumns(QUILGridColumn::populateColumns());
}

void QUILGridViewController::showList(std::vector<PlanePtr> planes, bool nearby)
{
    // Every freshly loaded list starts sorted by registration ascending; the header-tap direction
    // flag is left as it was.
    KVPlaneList::sortBy(planes, QUILGridColumn::Field::PlaneReg, true);
    m_model->setPlanes(std::move(planes));
    m_localFilter = nearby;
    updateFilterButton();
}

void QUILGridViewController::loadNearbyData()
{
    // Without a feed the list is empty.
    const QList<PlanePtr> planes = context().feed ? context().feed->getPlaneArray() : QList<PlanePtr>{};
    showList(KVPlaneList::nearby(planes, m_boundsArray), true);
}

void QUILGridViewController::loadGlobalData()
{
    const QList<PlanePtr> planes = context().feed ? context().feed->getPlaneArray() : QList<PlanePtr>{};
    showList(KVPlaneList::all(planes), false);
}

void QUILGridViewController::toggleLocalArea()
{
    if (m_localFilter)
        loadGlobalData();
    else
        loadNearbyData();
}

void QUILGridViewController::updateFilterButton()
{
    if (m_filterButton)
        m_filterButton->setTitle(localized(m_localFilter ? QStringLiteral("Global") : QStringLiteral("Nearby")));
}

void QUILGridViewController::sortData(QUILGridColumn::Field referenceObject)
{
    // The direction flips after every sort, whatever the column: a first tap sorts one column
    // ascending, and a next tap on another column sorts that one descending.
    std::vector<PlanePtr> planes = m_model->planes();
    KVPlaneList::sortBy(planes, referenceObject, m_sortAscending);
    m_sortAscending = !m_sortAscending;
    m_model->setPlanes(std::move(planes));
}

void QUILGridViewController::didSelectCell(int row, int column)
{
    const auto &columns = m_model->columns();
    // A column outside the list is ignored, for header and cell taps alike.
    if (column < 0 || std::size_t(column) >= columns.size())
        return;
    if (row == 0) {
        sortData(columns[std::size_t(column)].referenceObject());
        return;
    }
    // planeAt gives null for a row past the end of the list.
    const PlanePtr plane = m_model->planeAt(row - 1);
    // An aircraft that has left the store since the list was loaded is not selected.
    if (!KVPlaneList::isStillTracked(context().feed, plane))
        return;
    // Without a delegate nothing is selected, but the screen still closes.
    if (QUILSearchDelegate *owner = searchDelegate())
        owner->selectPlane(plane);
    dismissViewController(true);
}
