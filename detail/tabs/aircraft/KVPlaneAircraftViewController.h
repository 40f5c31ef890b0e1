#pragma once

#include "detail/KVPlaneDetailTableViewController.h"

// The Aircraft tab: the airframe's photo, type, identifiers, registration, airline and owner,
// technical drawing with its build numbers and dates, and SELCAL code.
class KVPlaneAircraftViewController : public KVPlaneDetailTableViewController
{
    Q_OBJECT

public:
    enum Row { Image, General, Flight, Registered, Airline, Technical, Selcal, RowCount };

    explicit KVPlaneAircraftViewController(QObject *parent = nullptr);
    void viewDidLoad() override;

    int numberOfRowsInSection(platform::TableView *, int) override { return RowCount; }
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
};
