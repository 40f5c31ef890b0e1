#pragma once

#include "detail/KVPlaneDetailTableViewController.h"

// The Departures tab: the scheduled flight the aircraft flies: airline and flight number,
// route, terminals, times with the estimated arrival, status and code-share designators.
class KVPlaneDepartureViewController : public KVPlaneDetailTableViewController
{
    Q_OBJECT

public:
    enum Row { General, Route, Terminal, Schedule, Status, Designator, RowCount };

    explicit KVPlaneDepartureViewController(QObject *parent = nullptr);

    int numberOfRowsInSection(platform::TableView *, int) override { return RowCount; }
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
};
