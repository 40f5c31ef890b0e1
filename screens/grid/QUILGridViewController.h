#pragma once

#include "core/model/QUILPlane.h"
#include "core/search/QUILGridColumn.h"
#include "platform/geo/Geometry.h"
#include "ui/KVBaseViewController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class KVPlaneGridModel;
class QTableView;
class QUILSearchDelegate;

namespace platform {
class BarButtonItem;
}

// The plane list: the tracked aircraft nearby (inside the map's view) or worldwide in a grid
// of twelve columns. A tap on a column header sorts by it, alternately ascending and
// descending; a tap on an aircraft's row selects it on the map screen (the delegate) and
// closes the search. The rows are the aircraft as they were when the list was loaded; the
// cells show their present values.
class QUILGridViewController : public KVBaseViewController
{
    Q_OBJECT
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;

    static constexpr int kRowHeight = 25;
    static constexpr int kColumnWidth = 90;

    explicit QUILGridViewController(QObject *parent = nullptr);
    ~QUILGridViewController() override;

    // The map screen: it answers QUILSearchDelegate. Weak.
    void setDelegate(platform::ViewController *delegate) { m_delegate = delegate; }
    QUILSearchDelegate *searchDelegate() const;
    // The map's visible bounds; the nearby list is empty without usable ones.
    void setBoundsArray(const std::optional<platform::GeoBounds> &bounds) { m_boundsArray = bounds; }
    std::optional<platform::GeoBounds> boundsArray() const { return m_boundsArray; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void populateColumns();
    void loadNearbyData();
    void loadGlobalData();
    void toggleLocalArea();
    void sortData(QUILGridColumn::Field referenceObject);
    // A tap on the grid: row 0 is the header row, the aircraft start at row 1.
    void didSelectCell(int row, int column);

    bool localFilter() const { return m_localFilter; }
    bool sortAscending() const { return m_sortAscending; }
    const std::vector<PlanePtr> &gridContent() const;
    const std::vector<QUILGridColumn> &columnArray() const;
    platform::BarButtonItem *filterButton() const { return m_filterButton; }
    QTableView *gridView() const { return m_gridView; }

private:
    void showList(std::vector<PlanePtr> planes, bool nearby);
    void updateFilterButton();

    QTableView *m_gridView = nullptr;
    KVPlaneGridModel *m_model = nullptr;
    bool m_localFilter = true;
    bool m_sortAscending = true;
    std::optional<platform::GeoBounds> m_boundsArray;
    platform::BarButtonItem *m_filterButton = nullptr;
    QPointer<platform::ViewController> m_delegate;
};
