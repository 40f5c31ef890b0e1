/*
 * Supplies what every aircraft-detail tab screen shares: the fabric background, a keyboard
 * shortcut that posts a debug-snapshot notification, a Share action that posts a notification, a
 * Close button on a tab's root screen, and a helper that fills the view with a plain table. The
 * owning detail screen is held weakly and is used to close the whole screen.
 */
#include "detail/KVPlaneDetailBaseViewController.h"

#include "detail/KVPlaneDetailViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"

#include <QKeySequence>
#include <QPalette>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

KVPlaneDetailBaseViewController::KVPlaneDetailBaseViewController(QObject *parent) : KVBaseViewController(parent) {}

void KVPlaneDetailBaseViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    QWidget *v = view();
    QPalette palette = v->palette();
    const platform::Image fabric = platform::Image::named(QStringLiteral("fabric.png"));
    // Without the image, the window is filled with a flat colour instead.
    palette.setBrush(QPalette::Window, fabric.isNull() ? QBrush(QColor(93, 100, 116)) : QBrush(fabric.image()));
    v->setPalette(palette);
    v->setAutoFillBackground(true);
    // The debug mail has no button of its own: Ctrl+Alt+D on a tab asks for it.
    auto *debug = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+D")), v);
    // The shortcut fires only while focus is inside this view, so each tab's shortcut acts for
    // that tab alone.
    debug->setContext(Qt::WidgetWithChildrenShortcut);
    connect(debug, &QShortcut::activated, this, [this] { debugPress(); });
}

void KVPlaneDetailBaseViewController::setupNavigation()
{
    platform::NavigationController *nav = navigationController();
    // Close is added only on a root screen, meaning there is no navigation controller or it holds
    // fewer than two screens, and it never replaces a left button already set.
    if ((!nav || nav->viewControllers().size() < 2) && !navigationItem()->leftBarButtonItem()) {
        navigationItem()->setLeftBarButtonItem(new platform::BarButtonItem(
            platform::localized(QStringLiteral("Close")), platform::BarButtonItem::Style::Bordered, this,
            [this] {
                // The detail screen is what was presented; dismiss it as a whole.
                if (KVPlaneDetailViewController *detail = detailController())
                    detail->closePress();
                else
                    closePress();
            },
            navigationItem()));
    }
    KVBaseViewController::setupNavigation();
}

void KVPlaneDetailBaseViewController::addShareButton()
{
    navigationItem()->setRightBarButtonItem(new platform::BarButtonItem(
        platform::localized(QStringLiteral("Share")), platform::BarButtonItem::Style::Bordered, this,
        [this] { sharePress(); }, navigationItem()));
}

void KVPlaneDetailBaseViewController::sharePress()
{
    // Posting the notification is all this method does.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.quillmere.share"));
}

void KVPlaneDetailBaseViewController::debugPress()
{
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.quillmere.debug.snapshot"));
}

KVPlaneDetailViewController *KVPlaneDetailBaseViewController::detailController() const
{
    return m_detailController;
}

void KVPlaneDetailBaseViewController::setDetailController(KVPlaneDetailViewController *controller)
{
    m_detailController = controller;
}

platform::TableView *KVPlaneDetailBaseViewController::addPlainTable(platform::TableViewDataSource *dataSource,
                                                                   platform::TableViewDelegate *delegate)
{
    // The table goes into a new vertical layout on the view with zero margins, so it covers the
    // whole view; adding it to the layout reparents it to the view.
    auto *table = new platform::TableView(platform::TableViewStyle::Plain);
    table->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    table->setBackgroundColor(Qt::transparent);
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    return table;
}
