#pragma once

#include "ui/KVBaseViewController.h"

#include <QPointer>

class KVPlaneDetailViewController;
namespace platform {
class TableView;
class TableViewDataSource;
class TableViewDelegate;
}

// The base of the tab screens of the aircraft detail screen and of the screens they push: the
// "fabric" background, "Close" on a tab's root screen (closing the whole detail screen), and
// the Share and debug actions.
class KVPlaneDetailBaseViewController : public KVBaseViewController
{
    Q_OBJECT

public:
    explicit KVPlaneDetailBaseViewController(QObject *parent = nullptr);

    void viewDidLoad() override;
    void setupNavigation() override;

    void sharePress();
    void debugPress();
    // Puts a "Share" button sending sharePress() on the right of the navigation bar.
    void addShareButton();

    // The detail screen this tab belongs to; null once it has gone.
    KVPlaneDetailViewController *detailController() const;
    void setDetailController(KVPlaneDetailViewController *controller);

protected:
    // A plain, transparent table without separators that fills the view.
    platform::TableView *addPlainTable(platform::TableViewDataSource *dataSource, platform::TableViewDelegate *delegate);

private:
    QPointer<KVPlaneDetailViewController> m_detailController;
};
