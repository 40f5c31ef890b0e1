/*
 * Lists the charts of a chart manager as checkmarked rows in a table that is kept in editing mode.
 * Rows come from the context's manager, or the shared one when the context has none. A snapshot of
 * them is held in m_rows and re-read whenever the manager reports a replacement, a fetch succeeds
 * or a move is accepted. Each appearance shows a progress overlay and asks the manager to fetch.
 * If the fetch fails and no rows are held, a note is placed above the empty list. Toggling or
 * reordering saves the active charts through the manager. Only active rows can be dragged to a new
 * place.
 */
#include "screens/charts/kvChartView.h"

#include "core/charts/kvChartObject.h"
#include "core/charts/kvImageCache.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CheckmarkTableViewCell.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

#include <QVBoxLayout>
#include <QWidget>

using platform::IndexPath;
using platform::localized;

namespace {
// Room for the failure note's two lines above the (empty) list.
constexpr int kFailureNoteHeight = 80;
} // namespace

kvChartView::kvChartView(QObject *parent) : KVBaseViewController(parent) {}

kvChartView::~kvChartView()
{
    // The stored connection is dropped here, and the table's data source and delegate are cleared,
    // so neither calls into this controller once it is gone.
    QObject::disconnect(m_replaced);
    if (m_chartTable) {
        m_chartTable->setDataSource(nullptr);
        m_chartTable->setDelegate(nullptr);
    }
}

kvChartManager &kvChartView::manager() const
{
    // A context without its own manager falls back to the shared instance. tileCache follows the
    // same rule.
    return context().charts ? *context().charts : kvChartManager::sharedInstance();
}

kvImageCache &kvChartView::tileCache() const
{
    return context().tileCache ? *context().tileCache : kvImageCache::sharedInstance();
}

// The view of the nib "kvChartView": the table filling the screen, its rows in one group on the
// "Cloth" pattern.
void kvChartView::loadView()
{
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new platform::TableView(platform::TableViewStyle::Grouped, root);
    layout->addWidget(table);
    m_chartTable = table;
    setView(root);
}

void kvChartView::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Charts")));
    navigationItem()->setTitle(title());
    navigationItem()->setLeftBarButtonItem(new platform::BarButtonItem(
        localized(QStringLiteral("Close")), platform::BarButtonItem::Style::Bordered, this, [this] { closePress(); }));
    navigationItem()->setRightBarButtonItem(new platform::BarButtonItem(localized(QStringLiteral("Settings")),
                                                                        platform::BarButtonItem::Style::Bordered, this,
                                                                        [this] { optionsPress(); }));

    m_chartTable->setDataSource(this);
    m_chartTable->setDelegate(this);
    // Selection during editing keeps taps working, so a row toggles even though the table stays in
    // editing mode.
    m_chartTable->setAllowsSelectionDuringEditing(true);
    m_chartTable->setEditing(true, false);

    m_rows = manager().charts();
    // The connection is kept in m_replaced only so that the destructor can disconnect it.
    m_replaced = connect(&manager(), &kvChartManager::chartsReplaced, this, &kvChartView::reloadCharts);
}

void kvChartView::viewDidAppear(bool animated)
{
    KVBaseViewController::viewDidAppear(animated);
    // Only one overlay is created, even if the screen appears again while one is still showing.
    if (!m_hud) {
        m_hud = platform::ProgressHUD::showHUDAddedTo(view(), true);
        m_hud->setRemoveFromSuperViewOnHide(true);
    }
    refreshCharts();
}

bool kvChartView::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const
{
    return orientation == platform::InterfaceOrientation::Portrait;
}

void kvChartView::refreshCharts()
{
    // The fetch may finish after the screen has closed. The guarded pointer turns both callbacks
    // into no-ops then.
    QPointer<kvChartView> self(this);
    manager().getChartsWithSuccess(
        [self] {
            if (!self)
                return;
            self->reloadCharts();
            self->hideProgressOverlay();
        },
        [self](const QString &) {
            if (!self)
                return;
            self->hideProgressOverlay();
            // The charts already held stay listed; with none, the list says that it failed.
            self->setFailureNoteShown(self->m_rows.empty());
        });
}

void kvChartView::setFailureNoteShown(bool shown)
{
    // Nothing is done when the table is gone, or when the note is already in the requested state,
    // so repeated calls add no second header.
    if (!m_chartTable || shown == bool(m_failureNote))
        return;
    if (!shown) {
        m_chartTable->setTableHeaderView(nullptr);
        return;
    }
    auto *note = new platform::Label;
    note->setText(localized(kFailureText));
    note->setFont(platform::Fonts::boldSystemFont(15));
    note->setTextColor(QColor(76, 86, 108));
    note->setShadowColor(Qt::white);
    note->setShadowOffset({0, 1});
    note->setTextAlignment(Qt::AlignHCenter);
    note->setNumberOfLines(0);
    note->setLineBreakMode(platform::LineBreakMode::WordWrap);
    // The table sets its header's width; the note keeps a margin on either side.
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(20, 20, 20, 0);
    layout->addWidget(note);
    // The header takes the viewport's current width and a fixed 80-point height. The note is inset
    // 20 points on the top, left and right.
    header->resize(m_chartTable->viewport()->width(), kFailureNoteHeight);
    m_chartTable->setTableHeaderView(header);
    m_failureNote = note;
}

void kvChartView::hideProgressOverlay()
{
    if (m_hud)
        m_hud->hide(true);
}

void kvChartView::reloadCharts()
{
    m_rows = manager().charts();
    // Fresh rows replace any earlier failure, so the note is removed here as well.
    setFailureNoteShown(false);
    if (m_chartTable)
        m_chartTable->reloadData(); // also ends a drag under way
}

void kvChartView::saveActiveCharts()
{
    kvChartManager::saveActiveCharts(m_rows);
}

std::shared_ptr<kvChartObject> kvChartView::chartAt(const IndexPath &indexPath) const
{
    // Only section 0 holds charts. Any other section or an out-of-range row yields null, and every
    // caller checks for it.
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= int(m_rows.size()))
        return nullptr;
    return m_rows[std::size_t(indexPath.row)];
}

void kvChartView::optionsPress()
{
    // While one sheet is open, another press of "Settings" is ignored.
    if (m_sheet)
        return;
    auto *sheet = new platform::ActionSheet(QString(), this, localized(QStringLiteral("Cancel")),
                                            localized(QStringLiteral("Clear cache")),
                                            {localized(QStringLiteral("Deselect all charts"))});
    sheet->setActionSheetStyle(platform::ActionSheetStyle::BlackTranslucent);
    m_sheet = sheet;
    sheet->showInView(view());
}

void kvChartView::clickedButtonAtIndex(platform::ActionSheet *, int buttonIndex)
{
    switch (buttonIndex) {
    // Index 0 is the destructive "Clear cache". Index 1 is "Deselect all charts". Any other index
    // does nothing.
    case 0:
        tileCache().emptyCache();
        break;
    case 1:
        for (const auto &chart : m_rows)
            chart->setActive(false);
        // The table is reloaded before saving, so every checkmark clears even if the save is slow.
        m_chartTable->reloadData();
        saveActiveCharts();
        break;
    default:
        break;
    }
}

// --- table --------------------------------------------------------------------------------------------

int kvChartView::numberOfRowsInSection(platform::TableView *, int section)
{
    return section == 0 ? int(m_rows.size()) : 0;
}

platform::TableViewCell *kvChartView::cellForRowAtIndexPath(platform::TableView *tableView, const IndexPath &indexPath)
{
    // The static cast holds only because every cell with this identifier is made in the next line.
    auto *cell = static_cast<platform::CheckmarkTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = new platform::CheckmarkTableViewCell(kCellIdentifier);
    const auto chart = chartAt(indexPath);
    cell->textLabel()->setText(chart ? chart->name() : QString());
    cell->setChecked(chart && chart->active());
    return cell;
}

bool kvChartView::canMoveRowAtIndexPath(platform::TableView *, const IndexPath &)
{
    return true;
}

IndexPath kvChartView::targetIndexPathForMoveFromRowAtIndexPath(platform::TableView *, const IndexPath &source,
                                                               const IndexPath &proposed)
{
    const auto chart = chartAt(source);
    // An inactive chart's drag is sent back to where it started, so only active charts can be
    // reordered.
    return chart && chart->active() ? proposed : source;
}

void kvChartView::moveRowAtIndexPath(platform::TableView *, const IndexPath &from, const IndexPath &to)
{
    // If the manager refuses the move, m_rows keeps its old order and the next reload puts the row
    // back. The active set is saved either way.
    if (from.row != to.row && manager().moveChart(from.row, to.row))
        m_rows = manager().charts();
    saveActiveCharts();
}

void kvChartView::didSelectRowAtIndexPath(platform::TableView *, const IndexPath &indexPath)
{
    toggle(indexPath);
}

void kvChartView::accessoryButtonTappedForRowWithIndexPath(platform::TableView *, const IndexPath &indexPath)
{
    toggle(indexPath);
}

void kvChartView::toggle(const IndexPath &indexPath)
{
    const auto chart = chartAt(indexPath);
    if (!chart)
        return;
    // Flipping the chart's own flag changes the object that m_rows shares with the manager, and
    // the save persists it.
    chart->setActive(!chart->active());
    saveActiveCharts();
    m_chartTable->reloadData();
    m_chartTable->reloadRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Fade);
}

platform::TableViewCellEditingStyle kvChartView::editingStyleForRowAtIndexPath(platform::TableView *, const IndexPath &)
{
    // Returning None here, together with no indentation below, leaves the editing-mode rows
    // without delete controls and flush with the left edge.
    return platform::TableViewCellEditingStyle::None;
}

bool kvChartView::shouldIndentWhileEditingRowAtIndexPath(platform::TableView *, const IndexPath &)
{
    return false;
}
