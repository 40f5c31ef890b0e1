#pragma once

#include "core/feed/FeedRow.h"
#include "detail/KVPlaneDetailTableViewController.h"

// The first tab: ten rows that sum the aircraft up, from its photo to its last position time.
class KVPlaneOverviewViewController : public KVPlaneDetailTableViewController
{
    Q_OBJECT

public:
    enum Row { Image, General, Designator, Airline, Route, Status, Speed, Squawk, Aircraft, Updated, RowCount };

    explicit KVPlaneOverviewViewController(QObject *parent = nullptr);

    void viewDidLoad() override;

    // The last-update text: local medium date and time when the setting asks for local time,
    // else the UTC text of the position time.
    static QString lastUpdatedText(const FeedRow &row, bool localTime);

    int numberOfRowsInSection(platform::TableView *, int) override { return RowCount; }
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
};
