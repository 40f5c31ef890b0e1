#pragma once

#include "core/history/ArchiveFlight.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class KVFlightLookups;
namespace platform {
class HttpOperation;
class OperationQueue;
}

// The older list of an aircraft's earlier flights: "Loading..." until the flight archive has
// answered, then one row per run of equal flight numbers, in the archive's order. A row pushes
// the route map of its flight. The list is asked for whenever the screen appears without
// flights (a failed request is tried again at the next appearance); a reply that arrives after
// the screen has been closed is dropped.
class ArchiveRootViewController : public platform::ViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate
{
    Q_OBJECT

public:
    explicit ArchiveRootViewController(QObject *parent = nullptr);
    ~ArchiveRootViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    // Starts the flight list request of the hex code (unless one is running).
    void grabURLInBackground(const QString &adshex);
    // Reads a flight list reply: the table shows its flights, and flightArray holds them.
    void parseJSON(const QJsonValue &reply);
    // Shows the flights as the table's rows.
    void loadupTable(const QList<ArchiveFlight> &flights);

    // The reference lookups the route maps use (the shared ones by default).
    void setLookups(const KVFlightLookups *lookups) { m_lookups = lookups; }

    platform::TableView *tableView() const { return m_tableView; }
    QString adshex() const { return m_adshex; }
    void setAdshex(const QString &adshex) { m_adshex = adshex; }
    QString reg() const { return m_reg; }
    void setReg(const QString &reg) { m_reg = reg; }
    // Absent until a reply has been read.
    const std::optional<QList<ArchiveFlight>> &flightArray() const { return m_flightArray; }
    // True while the list request runs and has not been cancelled.
    bool isLoading() const;

    int numberOfSectionsInTableView(platform::TableView *) override { return 1; }
    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;
    qreal heightForHeaderInSection(platform::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

private:
    void cancelRequest();

    QPointer<platform::TableView> m_tableView;
    QString m_adshex;
    QString m_reg;
    std::optional<QList<ArchiveFlight>> m_flightArray;
    // The flights the table shows; absent while it shows the "Loading..." row.
    std::optional<QList<ArchiveFlight>> m_rows;
    const KVFlightLookups *m_lookups = nullptr;
    std::shared_ptr<platform::OperationQueue> m_queue;
    std::weak_ptr<platform::HttpOperation> m_request;
};
