#pragma once

#include "detail/KVPlaneDetailBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <QList>
#include <QStringList>

#include <functional>

class KVDetailTableViewCell;
class KVPlaneOverviewDesignatorViewCell;
class KVPlaneOverviewImageViewCell;
class KVPlaneOverviewRouteViewCell;

// The common part of the tabs that are one table of fixed rows: the table under the header
// strip (flight number, callsign, registration), reloaded whenever one of the detail
// notifications the tab names arrives. Rows answer their heights and cells in the subclass.
class KVPlaneDetailTableViewController : public KVPlaneDetailBaseViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate
{
    Q_OBJECT

public:
    static constexpr qreal kHeaderHeight = 25;

    explicit KVPlaneDetailTableViewController(QStringList reloadOn, QObject *parent = nullptr);
    ~KVPlaneDetailTableViewController() override;

    void viewDidLoad() override;
    platform::TableView *tableView() const { return m_tableView; }

    int numberOfSectionsInTableView(platform::TableView *) override { return 1; }
    QString titleForHeaderInSection(platform::TableView *, int) override;
    qreal heightForHeaderInSection(platform::TableView *, int) override { return kHeaderHeight; }
    QWidget *viewForHeaderInSection(platform::TableView *tableView, int section) override;
    bool shouldHighlightRowAtIndexPath(platform::TableView *, const platform::IndexPath &) override { return false; }

    // The photo row's Gallery button: pushes the Photos grid of this tab's detail screen.
    void galleryPress();

protected:
    // The photo row: the first photo, the no-photo banner, or the spinner while the photo list
    // is out. A new cell's Gallery button runs `gallery` when given.
    KVPlaneOverviewImageViewCell *photoCell(platform::TableView *tableView, std::function<void()> gallery = {});

    // The route row: the schedule's full routing or the live route's airports (a cell keeps its
    // stops when there is neither), and its height.
    KVPlaneOverviewRouteViewCell *routeCell(platform::TableView *tableView);
    qreal routeRowHeight() const;
    // The code-share designators row (no height without any).
    KVPlaneOverviewDesignatorViewCell *designatorCell(platform::TableView *tableView, bool lastRow = false);
    qreal designatorRowHeight() const;

    // The cell of the reuse identifier from the table, or a new one of the class; a new one
    // of the last row gets no separator.
    template <typename Cell>
    Cell *dequeue(platform::TableView *tableView, const QString &identifier, bool lastRow = false)
    {
        if (auto *cell = dynamic_cast<Cell *>(tableView->dequeueReusableCellWithIdentifier(identifier)))
            return cell;
        auto *cell = new Cell;
        if (lastRow)
            cell->setShowSeparator(false);
        return cell;
    }

private:
    QStringList m_reloadOn;
    QList<platform::ObserverToken> m_observers;
    QPointer<platform::TableView> m_tableView;
};
