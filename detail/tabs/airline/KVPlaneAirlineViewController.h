#pragma once

#include "detail/KVPlaneDetailTableViewController.h"

// The Airline tab: the airline's name and radio callsign, and the country of registration with
// its flag.
class KVPlaneAirlineViewController : public KVPlaneDetailTableViewController
{
    Q_OBJECT

public:
    enum Row { General, Country, RowCount };

    explicit KVPlaneAirlineViewController(QObject *parent = nullptr);

    int numberOfRowsInSection(platform::TableView *, int) override { return RowCount; }
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
};
