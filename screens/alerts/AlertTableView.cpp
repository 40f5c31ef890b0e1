/*
 * Lists the device's alerts from AlertListClient. They are fetched each time the screen appears
 * and after each delete outcome. The rows come from m_tableArray, which parseJSON replaces from
 * each fetched list, leaving out the alert in m_pendingDelete. A swipe-delete removes the row at
 * once, records the alert and its row, and sends the delete through a new APNSDelegate.
 * didFinishServerComms clears that record, puts the row back on failure, and fetches again. Only
 * one delete runs at a time. m_HUD holds only the delete overlay; a list reload flashes a separate
 * overlay only when none is showing.
 */
#include "screens/alerts/AlertTableView.h"

#include "core/push/APNSDelegate.h"
#include "core/push/APNSManager.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewSupport.h"
#include "screens/alerts/AlertCreator.h"
#include "screens/alerts/AlertEditor.h"

#include <QWidget>

using namespace platform;

namespace {

// One reuse identifier is shared by every row.
const QString kCellIdentifier = QStringLiteral("Cell");
// How long the "Failed" overlay stays after a refused delete.
constexpr double kFailedSeconds = 1.0;

} // namespace

AlertTableView::AlertTableView(QObject *parent) : KVBaseViewController(parent) {}

AlertTableView::~AlertTableView() = default;

TableView *AlertTableView::tableViewGlobal()
{
    // view() creates the table if the view hasn't loaded yet.
    view();
    return m_tableViewGlobal;
}

Label *AlertTableView::failureLabel() const
{
    return m_failureLabel;
}

void AlertTableView::loadView()
{
    auto *root = new QWidget;
    root->resize(320, 416);
    m_tableViewGlobal = new TableView(TableViewStyle::Plain, root);
    m_tableViewGlobal->setGeometry(root->rect());
    // The table fills the root and grows with it both ways.
    setAutoresizingMask(m_tableViewGlobal, AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // This screen supplies the rows and handles selection and editing.
    m_tableViewGlobal->setDataSource(this);
    m_tableViewGlobal->setDelegate(this);
    setView(root);
}

void AlertTableView::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Alerts")));
}

void AlertTableView::viewDidAppear(bool animated)
{
    KVBaseViewController::viewDidAppear(animated);
    // Fetching on every appearance picks up alerts added or changed on the pushed screens after
    // returning.
    refreshData();
}

void AlertTableView::setupNavigation()
{
    KVBaseViewController::setupNavigation();
    NavigationController *navigation = navigationController();
    if (navigation && navigation->viewControllers().size() < 2) {
        navigationItem()->setLeftBarButtonItem(new BarButtonItem(localized(QStringLiteral("Close")),
                                                                 BarButtonItem::Style::Bordered, this,
                                                                 [this] { closePress(); }));
    }
    navigationItem()->setRightBarButtonItem(new BarButtonItem(localized(QStringLiteral("Add")),
                                                              BarButtonItem::Style::Bordered, this,
                                                              [this] { addPress(); }));
}

void AlertTableView::refreshData()
{
    // Without a push manager, an empty token is passed.
    const QString token = context().push ? context().push->storedDeviceToken() : QString();
    m_listClient.fetch(
        token,
        [this](const QList<AlertObject> &alerts) {
            // Success clears the notice before the rows are replaced; the failure callback leaves
            // m_tableArray as it is.
            showListFailed(false);
            parseJSON(alerts);
        },
        [this] { showListFailed(true); });
}

void AlertTableView::showListFailed(bool failed)
{
    // Makes sure the table exists before its header is touched.
    view();
    if (!failed) {
        if (m_failureLabel)
            m_tableViewGlobal->setTableHeaderView(nullptr); // deletes the notice
        return;
    }
    // The notice is made only once, however many fetches fail.
    if (m_failureLabel)
        return;
    m_failureLabel = new Label;
    m_failureLabel->setText(localized(QStringLiteral("Could not load your alerts. Try again later.")));
    m_failureLabel->setTextAlignment(Qt::AlignCenter);
    m_failureLabel->setNumberOfLines(0);
    m_failureLabel->setTextColor(QColor(90, 94, 102));
    // The notice is as wide as the table at this moment and 60 high.
    m_failureLabel->resize(m_tableViewGlobal->width(), 60);
    m_tableViewGlobal->setTableHeaderView(m_failureLabel);
    m_tableViewGlobal->reloadData();
}

void AlertTableView::parseJSON(const QList<AlertObject> &alerts)
{
    // Each list replaces the rows entirely; nothing is merged.
    m_tableArray.clear();
    for (const AlertObject &alert : alerts) {
        // The alert being deleted stays out until the service has answered.
        if (!m_pendingDelete || alert.alertid != m_pendingDelete->alert.alertid)
            m_tableArray.append(alert);
    }
    reloadTable();
}

void AlertTableView::reloadTable()
{
    view();
    // A short flash of the overlay marks the new list; an overlay already shown (a delete) is
    // left as it is.
    ProgressHUD *flash = nullptr;
    // A set m_HUD means a delete overlay is showing, so no flash is added.
    if (!m_HUD) {
        flash = ProgressHUD::showHUDAddedTo(view(), true);
        // The flash is neither stored nor given a delegate; it removes itself once hidden.
        flash->setRemoveFromSuperViewOnHide(true);
    }
    m_tableViewGlobal->reloadData();
    // The flash is hidden right after the reload, so it shows only as a short animation.
    if (flash)
        flash->hide(true);
}

void AlertTableView::addPress()
{
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *creator = new AlertCreator;
    // The creator works with the same context as this list.
    creator->setContext(context());
    creator->setStaticType(false);
    navigation->pushViewController(creator, true);
}

int AlertTableView::numberOfRowsInSection(TableView *, int)
{
    // One section; its row count is the array size.
    return int(m_tableArray.size());
}

TableViewCell *AlertTableView::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = new TableViewCell(TableViewCellStyle::Subtitle, kCellIdentifier);
    // The indicator marks that a row opens the editor.
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    // The table asks only for rows below the count given by numberOfRowsInSection.
    const AlertObject &alert = m_tableArray.at(indexPath.row);
    cell->textLabel()->setText(alert.valueText());
    cell->detailTextLabel()->setText(alert.detailText());
    return cell;
}

bool AlertTableView::canEditRowAtIndexPath(TableView *, const IndexPath &)
{
    // Every row can be deleted.
    return true;
}

void AlertTableView::commitEditingStyle(TableView *tableView, TableViewCellEditingStyle style,
                                        const IndexPath &indexPath)
{
    // Only deletes are handled, and only one at a time; an out-of-range row is ignored.
    if (style != TableViewCellEditingStyle::Delete || m_pendingDelete || indexPath.row < 0
        || indexPath.row >= m_tableArray.size())
        return;
    // The alert is copied, so later list changes don't change which alert is deleted.
    m_pendingDelete = PendingDelete{m_tableArray.at(indexPath.row), indexPath.row};

    if (m_HUD)
        m_HUD->deleteLater();
    m_HUD = ProgressHUD::showHUDAddedTo(view(), true);
    m_HUD->setLabelText(localized(QStringLiteral("Deleting alert...")));

    // The row leaves the table and m_tableArray in the same update block, so both counts agree.
    tableView->beginUpdates();
    tableView->deleteRowsAtIndexPaths({indexPath}, TableViewRowAnimation::Fade);
    m_tableArray.removeAt(indexPath.row);
    tableView->endUpdates();
    tableView->reloadData();
    // Sent once the table is settled, so even an outcome told at once finds it so.
    m_apnsDelegate = std::make_unique<APNSDelegate>(context().push);
    m_apnsDelegate->setDelegate(static_cast<APNSDelegateProtocol *>(this));
    m_apnsDelegate->deleteAlertWithid(m_pendingDelete->alert.alertid);
}

void AlertTableView::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    NavigationController *navigation = navigationController();
    // Only rows in range open the editor; the selection is cleared in every case.
    if (navigation && indexPath.row >= 0 && indexPath.row < m_tableArray.size()) {
        auto *editor = new AlertEditor;
        editor->setContext(context());
        // The editor gets its own copy of the alert.
        editor->setThisAlert(m_tableArray.at(indexPath.row));
        navigation->pushViewController(editor, true);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void AlertTableView::didFinishServerComms(bool success)
{
    // Only a delete outcome is handled; none pending means nothing to do.
    if (!m_pendingDelete)
        return;
    // The pending delete is copied and then cleared, so the refetch below no longer leaves that
    // alert out.
    const PendingDelete pending = *m_pendingDelete;
    m_pendingDelete.reset();
    if (!m_HUD)
        m_HUD = ProgressHUD::showHUDAddedTo(view(), false);
    if (success) {
        m_HUD->setDelegate(this);
        // On success the spinner just fades out, and hudWasHidden releases it.
        m_HUD->hide(true);
    } else {
        // The alert is still there: its row comes back now, not only after the next list.
        const bool listed = std::any_of(m_tableArray.cbegin(), m_tableArray.cend(), [&](const AlertObject &a) {
            return a.alertid == pending.alert.alertid;
        });
        // The check avoids a second copy if a list already brought the alert back.
        if (!listed) {
            // The row is restored at its old index, or at the end if the list is now shorter. For
            // example, row 5 with 3 rows left goes to index 3.
            m_tableArray.insert(std::min<qsizetype>(pending.row, m_tableArray.size()), pending.alert);
            m_tableViewGlobal->reloadData();
        }
        m_HUD->setCustomView(Image::named(QStringLiteral("x.png")));
        m_HUD->setMode(ProgressHUDMode::CustomView);
        m_HUD->setLabelText(localized(QStringLiteral("Failed")));
        m_HUD->setDelegate(this);
        m_HUD->hide(true, kFailedSeconds);
    }
    // The list is fetched again whether the delete succeeded or failed.
    refreshData();
}

void AlertTableView::hudWasHidden(ProgressHUD *hud)
{
    // Same handling as the form: only the current overlay clears m_HUD, and every hidden overlay
    // is deleted.
    if (hud == m_HUD)
        m_HUD = nullptr;
    hud->deleteLater();
}
