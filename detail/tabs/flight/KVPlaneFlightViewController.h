#pragma once

#include "detail/KVPlaneDetailTableViewController.h"
#include "detail/tabs/flight/KVPlaneFlightChartDataSource.h"
#include "detail/tabs/flight/KVPlaneFlightOverviewViewCell.h"

#include <QPointer>

// The Flight tab: the flight the aircraft is flying, in eight rows: the altitude and speed
// chart with the airline and flight number, the route, code-share designators, distance and
// terminals, live speed and altitude, schedule with the status, operation, and the aircraft.
// The chart comes from the metadata's "graph" and is drawn only on the platform map engine.
class KVPlaneFlightViewController : public KVPlaneDetailTableViewController, public KVPlaneFlightChartDataSource
{
    Q_OBJECT

public:
    enum Row { General, Route, Designator, ExtraRoute, Speed, Schedule, Operation, Aircraft, RowCount };

    explicit KVPlaneFlightViewController(QObject *parent = nullptr);
    ~KVPlaneFlightViewController() override;

    void viewDidLoad() override;

    // Fills the chart data and puts the chart (or, on the other engine, its notice) into the
    // view. Run when row 0's cell is made, and again when the metadata arrives afterwards.
    void setupFlightGraphInView(QWidget *container);
    // The row's chart button: the chart full screen (platform map engine only).
    void viewChartFullscreen();

    // The airline text of row 0: the airline's name with its callsign, else "N/A".
    QString airlineText() const;
    // The six operation values ("N/A" where the schedule has none).
    QVariantList operationValues() const;

    int numberOfRowsInSection(platform::TableView *, int) override { return RowCount; }
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &indexPath) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;

private:
    void metadataUpdated();

    platform::ObserverToken m_metadataNotification;
    // Row 0's chart area, once its cell is made.
    QPointer<KVPlaneFlightOverviewViewCell> m_chartCell;
};
