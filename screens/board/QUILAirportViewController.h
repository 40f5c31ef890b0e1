#pragma once

#include "core/board/KVAirportBoardData.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "screens/board/KVFlapView.h"
#include "ui/KVBaseViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

class QUILAirport;
class QUILAirportViewCell;
class QUILSearchDelegate;
class QVariantAnimation;

namespace platform {
class HttpOperation;
class ProgressHUD;
}

// The dark arrivals ("Inbound") and departures ("Outbound") board of one airport, filled from
// one request to the maker's server. When the reply comes the visible rows turn over one after
// another; the status column alternates every 4 s between the status word and the difference
// from the scheduled time; the right button turns the board over to the other list; a tap on a
// flight the feed tracks closes the board and selects the aircraft on the map screen.
class QUILAirportViewController : public KVBaseViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate
{
    Q_OBJECT
public:
    static constexpr double kSwitchInterval = 4.0;  // status alternation, seconds
    static constexpr double kFadeSeconds = 0.5;
    static constexpr double kSwapSeconds = 0.5;
    static constexpr double kFirstFlipDelay = 0.25;
    static constexpr double kFlipStep = 0.1;

    explicit QUILAirportViewController(std::shared_ptr<QUILAirport> airport, QObject *parent = nullptr);
    ~QUILAirportViewController() override;

    void setDelegate(platform::ViewController *delegate) { m_delegate = delegate; }
    std::shared_ptr<QUILAirport> airport() const { return m_airport; }
    const std::optional<KVAirportBoardData> &data() const { return m_data; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void fetchAirportData();
    void togglePress();
    void toggleETADiffDisplay();
    void startETADiffSwitching();
    void stopETADiffSwitching();
    bool isSwitching() const { return m_etaDiffSwitchTimer && m_etaDiffSwitchTimer->isValid(); }
    bool showTimeDiff() const { return m_showTimeDiff; }
    bool swapDisabled() const { return m_swapDisabled; }
    // "dep" while the outbound board is shown, else "arr".
    QString currentKey() const;

    platform::TableView *inboundTableView() const { return m_inboundTableView; }
    platform::TableView *outboundTableView() const { return m_outboundTableView; }
    platform::TableView *visibleTableView() const { return m_visibleTableView; }
    platform::Label *inboundNoFlightsLabel() const { return m_inboundNoFlightsLabel; }
    platform::Label *outboundNoFlightsLabel() const { return m_outboundNoFlightsLabel; }
    // The notice shown when the board could not be loaded; null until a request has failed.
    platform::Label *failureLabel() const { return m_failureLabel; }
    // The picture of the boards turning over during a swap; null otherwise.
    KVFlapView *swapTurnView() const { return m_swapTurn; }

    int numberOfRowsInSection(platform::TableView *tableView, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *tableView,
                                                   const platform::IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &) override;
    void didSelectRowAtIndexPath(platform::TableView *tableView, const platform::IndexPath &indexPath) override;

private:
    const std::vector<KVBoardRow> *rowsFor(platform::TableView *tableView) const;
    void configureStatusTextForCell(QUILAirportViewCell *cell, const KVBoardRow &row);
    void fill();
    void showNoFlights(bool inbound);
    void showFailure();
    QWidget *makeHeader(bool inbound);
    void applyDarkBar();
    void layoutBoards();
    void fadeStatus(qreal from, qreal to, std::function<void()> done);

    std::shared_ptr<QUILAirport> m_airport;
    QPointer<platform::ViewController> m_delegate;
    std::optional<KVAirportBoardData> m_data;
    platform::TableView *m_inboundTableView = nullptr;
    platform::TableView *m_outboundTableView = nullptr;
    platform::TableView *m_visibleTableView = nullptr;
    QPointer<platform::Label> m_inboundNoFlightsLabel;
    QPointer<platform::Label> m_outboundNoFlightsLabel;
    QPointer<platform::Label> m_failureLabel;
    QPointer<KVFlapView> m_swapTurn;
    QWidget *m_containerView = nullptr;
    QPointer<platform::ProgressHUD> m_hud;
    bool m_swapDisabled = false;
    bool m_showTimeDiff = false;
    platform::TimerPtr m_etaDiffSwitchTimer;
    std::shared_ptr<platform::HttpOperation> m_request;
    QPointer<QVariantAnimation> m_fade;
};
