#pragma once

#include "core/charts/kvChartManager.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "ui/KVBaseViewController.h"

#include <QPointer>

class kvImageCache;

namespace platform {
class Label;
}

// The chart list: the aviation chart catalogue in a table that is always in editing mode. Each
// row's check box (or a tap on the row) switches its chart on or off; switched-on rows can be
// dragged into the order the map stacks them in (the first on top), and the order of the
// switched-on charts is saved at once as "kvActiveCharts". "Settings" offers to clear the tile
// cache or to switch every chart off. Each appearance asks for the catalogue under a progress
// overlay; when that request fails while no chart is held, a note over the empty list says so
// (an empty list alone would look like a catalogue without charts). The map screen opens it from
// its More menu ("Aviation Charts") and draws the charts now active at its next refresh.
//
// The rows are the catalogue's chart objects; when a new catalogue replaces them while the list
// is shown, the list shows the new ones (a drag under way is cancelled). A reply that comes after
// the list has closed finds nothing to do.
class kvChartView : public KVBaseViewController,
                    public platform::TableViewDataSource,
                    public platform::TableViewDelegate,
                    public platform::ActionSheetDelegate
{
    Q_OBJECT
public:
    static inline const QString kCellIdentifier = QStringLiteral("CheckboxCell");

    explicit kvChartView(QObject *parent = nullptr);
    ~kvChartView() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Portrait only.
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    // Asks for the catalogue and shows it; the progress overlay goes when the answer is in.
    void refreshCharts();
    // Writes "kvActiveCharts" from the list.
    void saveActiveCharts();
    // The options sheet: "Clear cache", "Deselect all charts", "Cancel".
    void optionsPress();

    // --- table ---------------------------------------------------------------------------------
    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    bool canMoveRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;
    void moveRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &from,
                            const platform::IndexPath &to) override;
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView *tableView,
                                                  const platform::IndexPath &indexPath) override;
    platform::TableViewCellEditingStyle editingStyleForRowAtIndexPath(platform::TableView *tableView,
                                                                      const platform::IndexPath &indexPath) override;
    bool shouldIndentWhileEditingRowAtIndexPath(platform::TableView *tableView,
                                                const platform::IndexPath &indexPath) override;
    // A chart that is not switched on stays where it is.
    platform::IndexPath targetIndexPathForMoveFromRowAtIndexPath(platform::TableView *tableView,
                                                                 const platform::IndexPath &source,
                                                                 const platform::IndexPath &proposed) override;

    // --- options sheet ---------------------------------------------------------------------------
    void clickedButtonAtIndex(platform::ActionSheet *actionSheet, int buttonIndex) override;

    // --- what the screen holds -------------------------------------------------------------------
    platform::TableView *chartTable() const { return m_chartTable; }
    const kvChartManager::Charts &rows() const { return m_rows; }
    platform::ProgressHUD *progressOverlay() const { return m_hud; }
    platform::ActionSheet *optionsSheet() const { return m_sheet; }
    // The note over the list while the last catalogue request failed and no chart is held
    // (kFailureText); null otherwise.
    platform::Label *failureNote() const { return m_failureNote; }

    static inline const QString kFailureText = QStringLiteral("Could not load the charts. Try again later.");

private:
    kvChartManager &manager() const;
    kvImageCache &tileCache() const;
    // The chart of a row, or null.
    std::shared_ptr<kvChartObject> chartAt(const platform::IndexPath &indexPath) const;
    void toggle(const platform::IndexPath &indexPath);
    // The catalogue was replaced: the list shows the new charts.
    void reloadCharts();
    void hideProgressOverlay();
    // Shows or takes away the failure note.
    void setFailureNoteShown(bool shown);

    QPointer<platform::TableView> m_chartTable;
    kvChartManager::Charts m_rows;
    QPointer<platform::ProgressHUD> m_hud;
    QPointer<platform::ActionSheet> m_sheet;
    QPointer<platform::Label> m_failureNote;
    QMetaObject::Connection m_replaced;
};
