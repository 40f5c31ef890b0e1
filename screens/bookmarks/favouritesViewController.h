#pragma once

#include "platform/foundation/DelegatePointer.h"
#include "platform/services/BookmarkStore.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/FavoritesViewDelegate.h"
#include "ui/KVBaseViewController.h"

#include <QList>
#include <QPointer>

class KVButton;

namespace platform {
class Button;
class TableView;
} // namespace platform

// "Bookmarks": the saved map places sorted by name (plain, case-sensitive order). A tap closes
// the screen and has the map show the place; a swipe or the editing mode deletes one; the house
// button of a row makes that row's bookmark the home location, to which the map zooms at the
// next start; "Use GPS for home location" goes back to the device's position for the next start.
//
// A deletion whose save fails is logged and stays pending in the store (a later save writes it);
// the row is gone either way.
class favouritesViewController : public KVBaseViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kHomeLatKey = QStringLiteral("kvHomeLat");
    static inline const QString kHomeLonKey = QStringLiteral("kvHomeLon");
    static inline const QString kHomeLatSpanKey = QStringLiteral("kvHomeLatSpan");
    static inline const QString kHomeLonSpanKey = QStringLiteral("kvHomeLonSpan");
    static inline const QString kHomeLocationKey = QStringLiteral("kvHomeLocation");
    static constexpr double kPanelSeconds = 2.0;

    explicit favouritesViewController(QObject *parent = nullptr);
    ~favouritesViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // "Close" on the left, "Edit" (or "Cancel" while editing) on the right.
    void setupNavigation() override;

    void editPress();
    void cancelPress();
    // The house button of a row: that row's bookmark becomes the home location.
    void setHomeButtonTapped(platform::Button *sender);
    // The bookmark as the home location, written to disk at once, with the information panel.
    void setHomeLocation(const platform::BookmarkEvent &bookmark);
    // "Use GPS for home location".
    void clearHomeLocation();

    // A coordinate as the rows show it: at most three decimals ("51.5", "-0.127").
    static QString coordinateText(double value);

    // --- table ----------------------------------------------------------------------------------
    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;
    void commitEditingStyle(platform::TableView *tableView, platform::TableViewCellEditingStyle style,
                            const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

    // --- fields ---------------------------------------------------------------------------------
    FavoritesViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(FavoritesViewDelegate *delegate) { m_delegate.reset(delegate); }
    const QList<platform::BookmarkEvent> &eventsArray() const { return m_eventsArray; }
    platform::BookmarkStore *managedObjectContext() const { return m_managedObjectContext; }
    void setManagedObjectContext(platform::BookmarkStore *context) { m_managedObjectContext = context; }
    platform::TableView *eventTableView();
    KVButton *homeButton();
    platform::BarButtonItem *editBarButton() const { return m_editBarButton; }

private:
    // Id of the bookmark a house button stands for.
    static constexpr const char *kBookmarkIdProperty = "bookmarkId";

    platform::DelegatePointer<FavoritesViewDelegate> m_delegate;
    QList<platform::BookmarkEvent> m_eventsArray;
    platform::BookmarkStore *m_managedObjectContext = nullptr;
    QPointer<platform::TableView> m_eventTableView;
    QPointer<KVButton> m_homeButton;
    QPointer<platform::BarButtonItem> m_editBarButton;
};
