#pragma once

#include "core/alerts/AlertListClient.h"
#include "core/alerts/AlertObject.h"
#include "core/push/APNSDelegateProtocol.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/KVBaseViewController.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class APNSDelegate;

namespace platform {
class Label;
class TableView;
}

// "Alerts": the push alerts this device has registered, fetched each time the screen appears.
// "Add" opens the creator, a row opens the editor, a swipe (the Delete key, the context menu)
// deletes an alert.
//
// - A delete removes the alert whose identifier was taken at the swipe; while it runs, the list
//   replies leave that alert out. When the service refuses it (or it cannot be delivered) the
//   row comes back at once, the overlay shows "Failed" and goes, and the list is fetched again.
// - A failed list request leaves the rows as they are (see AlertListClient) and says so above
//   them ("Could not load your alerts. Try again later."), so an empty table never stands for
//   a list that did not arrive; the next list that arrives takes the notice away.
class AlertTableView : public KVBaseViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public APNSDelegateProtocol,
                       public platform::ProgressHUDDelegate
{
    Q_OBJECT
public:
    explicit AlertTableView(QObject *parent = nullptr);
    ~AlertTableView() override;

    platform::TableView *tableViewGlobal();
    const QList<AlertObject> &tableArray() const { return m_tableArray; }
    platform::ProgressHUD *HUD() const { return m_HUD; }
    // The notice of a failed list request, or null while the last request did not fail.
    platform::Label *failureLabel() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // "Close" when the screen is the root of its stack (opened from the map), and "Add".
    void setupNavigation() override;

    // Fetches the list; the rows are replaced when it arrives.
    void refreshData();
    // Shows the alerts as the rows.
    void parseJSON(const QList<AlertObject> &alerts);
    void reloadTable();
    // Shows or takes away the notice of a failed list request.
    void showListFailed(bool failed);
    // Pushes the free-text creator.
    void addPress();

    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;
    void commitEditingStyle(platform::TableView *tableView, platform::TableViewCellEditingStyle style,
                            const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

    // The outcome of a delete.
    void didFinishServerComms(bool success) override;
    void hudWasHidden(platform::ProgressHUD *hud) override;

private:
    // The alert being deleted and the row it had.
    struct PendingDelete {
        AlertObject alert;
        int row = 0;
    };

    QPointer<platform::TableView> m_tableViewGlobal;
    QList<AlertObject> m_tableArray;
    std::unique_ptr<APNSDelegate> m_apnsDelegate;
    QPointer<platform::ProgressHUD> m_HUD;
    QPointer<platform::Label> m_failureLabel;
    AlertListClient m_listClient;
    std::optional<PendingDelete> m_pendingDelete;
};
