#pragma once

#include "core/search/KVSearchIndex.h"
#include "platform/foundation/Timer.h"
#include "platform/geo/Geometry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "ui/KVBaseViewController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class KVPlaceGeocoder;
class QUILSearchDelegate;

namespace platform {
class HttpOperation;
class Label;
}

// The search screen: as the user types, the aircraft of the feed (flight number, callsign,
// registration, hex code) and the airports of the shipped list are matched at once, and the
// maker's schedule service and the places list half a second after the last keystroke; the
// results show together, flights first. Picking one selects it on the map screen that opened
// the search (the delegate), or centres the map on a place.
class QUILSearchViewController : public KVBaseViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate
{
    Q_OBJECT
public:
    static constexpr double kExternalSearchDelay = 0.5; // seconds after the last keystroke
    static constexpr float kPlaceZoom = 8;

    explicit QUILSearchViewController(QObject *parent = nullptr);
    ~QUILSearchViewController() override;

    // The map screen that opened the search: it answers QUILSearchDelegate. Weak.
    void setDelegate(platform::ViewController *delegate) { m_delegate = delegate; }
    QUILSearchDelegate *searchDelegate() const;
    // The map's visible bounds, handed on to the plane list.
    void setBoundsArray(const std::optional<platform::GeoBounds> &bounds) { m_boundsArray = bounds; }
    std::optional<platform::GeoBounds> boundsArray() const { return m_boundsArray; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    KVScreenRouter::Request requestFor(KVScreenRouter::Screen screen) const override;

    // The phrase handling.
    void searchBarTextDidChange(const QString &text);
    void searchBarSearchButtonClicked();
    void performSearchWithPhrase(const QString &phrase);
    void performExternalSearchWithPhrase(const QString &phrase);
    void reloadResults();
    void gridPress();

    const std::vector<KVSearchResult> &results() const { return m_results; }
    QString previousSearchText() const { return m_previousSearchText; }
    platform::TableView *tableView() const { return m_tableView; }
    platform::TextField *searchBar() const { return m_searchBar; }
    QWidget *legendView() const { return m_legendView; }

    // Table.
    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &) override { return 44; }
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

    // The places list, loaded once and shared by every search screen.
    static const KVPlaceGeocoder &geocoder();

private:
    void configureLegendView();
    void sendScheduleRequest(const QString &phrase);
    void showAlert(const QString &title, const QString &message, const QString &button);

    QPointer<platform::ViewController> m_delegate;
    std::optional<platform::GeoBounds> m_boundsArray;
    KVSearchIndex m_index;
    std::vector<KVSearchResult> m_results;
    std::vector<KVSearchResult> m_tmpResults;
    QString m_previousSearchText; // null while the field is empty
    quint64 m_searchSerial = 0;   // tags the schedule request of the present search
    std::shared_ptr<platform::HttpOperation> m_scheduleRequest;
    platform::TimerPtr m_externalTimer;
    platform::TableView *m_tableView = nullptr;
    platform::TextField *m_searchBar = nullptr;
    QWidget *m_legendView = nullptr;
};
