#pragma once

#include "core/filter/kvFilterManager.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"
#include "ui/KVBaseViewController.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace platform {
class Switch;
class TableView;
} // namespace platform

// "Filters": the on/off switch of the aircraft filter (in the navigation bar) and a form of
// eight text rows bound to the filter values: aircraft type, squawk, airline code, airport,
// altitude and speed ranges. Every edit goes into the filter values and is saved at once;
// "Close" asks the map screens to rebuild their markers under the new filter.
//
// The number rows take digits only; the squawk row takes up to four digits 0-7.
class filterViewController : public KVBaseViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate
{
    Q_OBJECT
public:
    // One row of the form: captions, the filter value it edits, and how it is typed.
    struct Field {
        QString caption;       // imperial
        QString metricCaption; // with the setting MeasureType 1
        kvFilterManager::Text (kvFilterManager::*getter)() const;
        void (kvFilterManager::*setter)(const kvFilterManager::Text &);
        platform::KeyboardType keyboard;
        platform::AutocapitalizationType capitals;
        bool squawk = false; // up to four octal digits
    };
    // The rows in table order.
    static const QList<Field> &fields();

    explicit filterViewController(QObject *parent = nullptr);
    ~filterViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    // "Close" on the left, the switch on the right.
    void setupNavigation() override;

    // Posts "com.quillmere.purgeplanes" and closes.
    void closePress();
    void switchChanged(platform::Switch *sender);
    // A row's text changed: it goes into the filter values, which are saved.
    void valueChanged(int row, const QString &text);

    // The caption of a row under the present measurement setting.
    static QString captionFor(const Field &field, int measureType);

    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    bool shouldHighlightRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

    // A click anywhere on a row puts the cursor in that row's field.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The filter values the form edits (the shared ones unless set before the view loads).
    kvFilterManager *filterObject() const { return m_filterObject; }
    void setFilterObject(kvFilterManager *filter) { m_filterObject = filter; }
    platform::TableView *tableView();
    platform::Switch *toggleSwitch();
    // The text field of a row, when the row is in view.
    platform::TextField *fieldAt(int row);

private:
    kvFilterManager *m_filterObject = nullptr;
    QPointer<platform::TableView> m_tableView;
    QPointer<platform::Switch> m_toggleSwitch;
};
