#pragma once

#include "core/history/ArchiveFlight.h"
#include "detail/KVPlaneDetailBaseViewController.h"
#include "platform/ui/TableView.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

namespace platform {
class OperationQueue;
class ProgressHUD;
}

// The History tab: the aircraft's earlier flights from the maker's flight archive, one row per
// run of equal flight numbers, in the archive's order. The list is asked for once, when the
// view loads, under a progress overlay; a row opens the route map of its flight.
class KVPlaneHistoryViewController : public KVPlaneDetailBaseViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate
{
    Q_OBJECT

public:
    static constexpr qreal kRowHeight = 68;

    explicit KVPlaneHistoryViewController(QObject *parent = nullptr);
    ~KVPlaneHistoryViewController() override;

    void viewDidLoad() override;

    // Reads a flight list reply into flightArray and reloads the table.
    void parseJSON(const QJsonValue &reply);

    platform::TableView *tableView() const { return m_tableView; }
    // Absent until a reply has been read.
    const std::optional<QList<ArchiveFlight>> &flightArray() const { return m_flightArray; }
    // The notice shown in place of the rows when the list request failed; empty otherwise.
    QString failureNotice() const;
    static QString failureText();
    // The progress overlay while the request runs; null once it has gone.
    platform::ProgressHUD *progressHUD() const { return m_hud; }

    int numberOfSectionsInTableView(platform::TableView *) override { return 1; }
    int numberOfRowsInSection(platform::TableView *, int) override;
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &) override { return kRowHeight; }
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

private:
    void hideHUD();
    void showLoadFailure();

    QPointer<platform::TableView> m_tableView;
    std::optional<QList<ArchiveFlight>> m_flightArray;
    QPointer<platform::ProgressHUD> m_hud;
    std::shared_ptr<platform::OperationQueue> m_queue;
};
