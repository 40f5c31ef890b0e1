#pragma once

#include "core/model/QUILPlane.h"
#include "core/search/KVPlaneListSearch.h"
#include "platform/geo/Geometry.h"
#include "platform/ui/TableView.h"
#include "ui/KVBaseViewController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class SearchTableDelegate;

namespace platform {
class BarButtonItem;
class SegmentedControl;
class TextField;
}

// The older search screen: the tracked aircraft sorted by registration or by callsign, a
// search field that narrows them to those whose registration, flight number or callsign
// begins with the typed text (shown in a results table over the list), and a button that
// limits the list to the aircraft inside the map's view. Picking an aircraft selects it on the
// map screen (the delegate) and closes the screen.
class searchTableView : public KVBaseViewController,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate
{
    Q_OBJECT
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;

    static constexpr int kRowHeight = 50;
    static constexpr int kSearchBarHeight = 44;

    explicit searchTableView(QObject *parent = nullptr);
    ~searchTableView() override;

    // The map screen: it answers SearchTableDelegate. Weak.
    void setDelegate(platform::ViewController *delegate) { m_delegate = delegate; }
    SearchTableDelegate *searchDelegate() const;
    void setBoundsArray(const std::optional<platform::GeoBounds> &bounds) { m_boundsArray = bounds; }
    std::optional<platform::GeoBounds> boundsArray() const { return m_boundsArray; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void toggleLocalArea();
    void segmentChange();
    void filterContentForSearchText(const QString &text);
    // The search ends (the field emptied and left): the results table goes and the list scrolls
    // the search field out of sight.
    void searchDisplayControllerDidEndSearch();

    const std::vector<PlanePtr> &listContent() const { return m_listContent; }
    const std::vector<PlanePtr> &filteredListContent() const { return m_filteredListContent; }
    bool localFilter() const { return m_localFilter; }
    platform::TableView *listTableView() const { return m_listTableView; }
    platform::TableView *searchResultsTableView() const { return m_resultsTableView; }
    platform::SegmentedControl *segmentedSort() const { return m_segmentedSort; }
    platform::TextField *searchBar() const { return m_searchBar; }
    platform::BarButtonItem *filterButton() const { return m_filterButton; }

    // Tables.
    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &) override { return kRowHeight; }
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the list (and its search keys) and reloads it.
    void setListContent(std::vector<PlanePtr> planes);
    QList<PlanePtr> storePlanes() const;
    // The rows a table draws: the results table's or the list's.
    const std::vector<PlanePtr> &rowsOf(const platform::TableView *tableView) const;
    void layoutTables();

    platform::TableView *m_listTableView = nullptr;
    platform::TableView *m_resultsTableView = nullptr;
    std::vector<PlanePtr> m_listContent;
    std::vector<PlanePtr> m_filteredListContent;
    KVPlaneListSearch m_searchKeys;
    QPointer<platform::ViewController> m_delegate;
    platform::SegmentedControl *m_segmentedSort = nullptr;
    platform::TextField *m_searchBar = nullptr;
    std::optional<platform::GeoBounds> m_boundsArray;
    bool m_localFilter = false;
    platform::BarButtonItem *m_filterButton = nullptr;
};
