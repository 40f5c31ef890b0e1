/*
 * Shows an airport's arrivals and departures as two dark split-flap boards, one table each, with
 * this controller as data source and delegate for both; rowsFor picks the rows by which table
 * asks. The board is fetched once over HTTP at load. fill then sets headers or no-flights labels,
 * reloads both tables and flips the shown board's visible rows one after another. While the screen
 * is up, a repeating timer fades the status column out, swaps it between status text and ETA
 * difference, and fades it back in. The right button swaps the boards behind a leaf turning about
 * its vertical centre; the swap stops the status timer and blocks further swaps until the turn
 * ends.
 */
#include "screens/board/QUILAirportViewController.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/model/QUILAirport.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpOperation.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "screens/board/KVBoardFaceView.h"
#include "screens/board/KVClockAnimation.h"
#include "screens/board/KVFlapView.h"
#include "screens/board/QUILAirportViewCell.h"
#include "ui/QUILSearchDelegate.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QTimeZone>
#include <QVariantAnimation>

using platform::localized;

namespace {

const QColor kYellow(255, 216, 0);

// The column header of a board: its titles stand over the rows' columns at every width.
class BoardHeader : public KVBoardFaceView
{
public:
    using KVBoardFaceView::KVBoardFaceView;
    // Null until makeHeader fills them, which is why resizeEvent checks each one.
    std::array<platform::Label *, 4> titles{};

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        KVBoardFaceView::resizeEvent(event);
        // The same frames as the rows' columns, so the titles line up with them at any width.
        const auto columns = QUILAirportViewCell::columnFrames(width(), height());
        for (size_t i = 0; i < titles.size(); ++i) {
            if (titles[i])
                titles[i]->setGeometry(columns[i]);
        }
    }
};

} // namespace

QUILAirportViewController::QUILAirportViewController(std::shared_ptr<QUILAirport> airport, QObject *parent)
    : KVBaseViewController(parent), m_airport(std::move(airport))
{
}

QUILAirportViewController::~QUILAirportViewController()
{
    // The timer and any fade are stopped and an unfinished request is cancelled; the reply
    // callback also checks that the controller still exists.
    stopETADiffSwitching();
    if (m_request)
        m_request->cancel();
}

void QUILAirportViewController::viewDidLoad()
{
    KVBaseViewController::viewDidLoad();
    QWidget *root = view();
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::black);
    root->setPalette(palette);
    root->setAutoFillBackground(true);

    // The container holds whichever table is shown; togglePress moves tables in and out of it and
    // grabs it for the swap's snapshots.
    m_containerView = new QWidget(root);
    m_containerView->setGeometry(root->rect());
    m_containerView->setAutoFillBackground(true);
    m_containerView->setPalette(palette);

    setTitle(localized(QStringLiteral("Inbound")));
    navigationItem()->setLeftBarButtonItem(new platform::BarButtonItem(
        localized(QStringLiteral("Close")), platform::BarButtonItem::Style::Bordered, this, [this] { closePress(); }));
    navigationItem()->setRightBarButtonItem(new platform::BarButtonItem(
        localized(QStringLiteral("Outbound")), platform::BarButtonItem::Style::Bordered, this, [this] { togglePress(); }));

    // Both tables share this controller; rowsFor tells them apart by pointer.
    for (platform::TableView **table : {&m_inboundTableView, &m_outboundTableView}) {
        *table = new platform::TableView(platform::TableViewStyle::Plain);
        (*table)->setDataSource(this);
        (*table)->setDelegate(this);
        (*table)->setBackgroundColor(Qt::black);
        (*table)->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    }
    // The outbound table waits outside the container until it is shown.
    m_outboundTableView->setParent(root);
    m_outboundTableView->hide();
    m_inboundTableView->setParent(m_containerView);
    m_inboundTableView->setGeometry(m_containerView->rect());
    m_inboundTableView->show();
    m_visibleTableView = m_inboundTableView;
    // The root view is watched so that both boards follow its size.
    root->installEventFilter(this);
    // The progress HUD stays up until fill() or a failed reply hides it.
    m_hud = platform::ProgressHUD::showHUDAddedTo(root, true);
    fetchAirportData();
}

bool QUILAirportViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Resize)
        layoutBoards();
    // The event is always passed on and never consumed here.
    return KVBaseViewController::eventFilter(watched, event);
}

// Both tables take the view's frame; the no-flights labels stay centred.
void QUILAirportViewController::layoutBoards()
{
    const QRect frame = view()->rect();
    m_containerView->setGeometry(frame);
    m_inboundTableView->setGeometry(frame);
    m_outboundTableView->setGeometry(frame);
    for (platform::Label *label : {m_inboundNoFlightsLabel.data(), m_outboundNoFlightsLabel.data()}) {
        if (label)
            label->setGeometry(0, frame.height() / 2 - 11, frame.width(), 22);
    }
    if (m_failureLabel)
        m_failureLabel->setGeometry(16, frame.height() / 2 - 30, std::max(0, frame.width() - 32), 60);
}

void QUILAirportViewController::viewWillAppear(bool animated)
{
    KVBaseViewController::viewWillAppear(animated);
    layoutBoards();
    // Status switching restarts each time the screen appears and stops when it goes.
    startETADiffSwitching();
    applyDarkBar();
}

void QUILAirportViewController::viewWillDisappear(bool animated)
{
    KVBaseViewController::viewWillDisappear(animated);
    stopETADiffSwitching();
    // Rows that have not turned yet never will.
    for (platform::TableView *table : {m_inboundTableView, m_outboundTableView}) {
        for (platform::TableViewCell *cell : table->visibleCells()) {
            // prepareForReuse cancels the row's pending flip and ends any turn, leaving the row on
            // its data face.
            if (auto *row = qobject_cast<QUILAirportViewCell *>(cell))
                row->prepareForReuse();
        }
    }
}

// This board's own bar: dark background, yellow titles, dark buttons. Only this screen's
// navigation bar changes; the other screens keep theirs.
void QUILAirportViewController::applyDarkBar()
{
    platform::NavigationController *nav = navigationController();
    if (!nav)
        return;
    platform::NavigationBar *bar = nav->navigationBar();
    bar->setBackgroundImage(platform::Image::named(QStringLiteral("dark-nav-bar-bg.png")), platform::BarMetrics::Default);
    bar->setBackgroundImage(platform::Image::named(QStringLiteral("dark-nav-bar-bg-h.png")),
                            platform::BarMetrics::LandscapePhone);
    if (platform::Label *title = bar->titleLabel()) {
        title->setTextColor(kYellow);
        title->setShadowColor(QColor(56, 60, 69));
        title->setShadowOffset({0, 1});
    }
    for (platform::Button *button : {bar->leftButton(), bar->rightButton()}) {
        if (!button)
            continue;
        button->setBackgroundImage(
            platform::Image::named(QStringLiteral("dark-navbar-button-normal.png")).stretchable(4, 0),
            platform::ControlStateNormal);
        button->setBackgroundImage(
            platform::Image::named(QStringLiteral("dark-navbar-button-highlighted.png")).stretchable(11, 0),
            platform::ControlStateHighlighted);
        button->setTitleColor(kYellow, platform::ControlStateNormal);
        button->setTitleShadowColor(QColor(56, 60, 69), platform::ControlStateNormal);
    }
    // The bar places its buttons again for the new artwork.
    QResizeEvent relayout(bar->size(), bar->size());
    // Sent directly, with equal old and new sizes, so the bar handles it at once.
    QCoreApplication::sendEvent(bar, &relayout);
}

QString QUILAirportViewController::currentKey() const
{
    // Any table other than the outbound one counts as inbound.
    return m_visibleTableView == m_outboundTableView ? QStringLiteral("dep") : QStringLiteral("arr");
}

void QUILAirportViewController::fetchAirportData()
{
    const QDateTime now = QDateTime::currentDateTime();
    // An airport without a code gives an empty IATA string. The offset is the system time zone's
    // present offset from UTC, in seconds.
    const QString path = KVAirportBoardData::requestPath(m_airport ? m_airport->iata().value_or(QString()) : QString(),
                                                         QTimeZone::systemTimeZone().offsetFromUtc(now));
    if (path.isEmpty()) {
        // An airport without an IATA code has no board to ask for.
        m_data = KVAirportBoardData{};
        // With no rows, fill() shows the no-flights label on both boards and hides the HUD.
        fill();
        return;
    }
    platform::HttpClient client(platform::Service::AppApi);
    QPointer<QUILAirportViewController> self(this);
    m_request = client.start(client.get(QStringLiteral("/APPAPI/") + path), platform::HttpReplyKind::Json,
                             [self](const platform::HttpResult &result) {
                                 if (!self)
                                     return;
                                 // The request is over either way, so the destructor has nothing
                                 // left to cancel.
                                 self->m_request.reset();
                                 if (!result.success || !result.jsonParsed) {
                                     if (self->m_hud)
                                         self->m_hud->hide(true);
                                     // On failure the tables stay empty and no row flips; only the
                                     // failure label shows.
                                     self->showFailure();
                                     return;
                                 }
                                 self->m_data = KVAirportBoardData::fromReply(result.json);
                                 self->fill();
                             });
}

void QUILAirportViewController::fill()
{
    for (const bool inbound : {true, false}) {
        const auto &rows = inbound ? m_data->arrivals() : m_data->departures();
        platform::TableView *table = inbound ? m_inboundTableView : m_outboundTableView;
        // A board with rows gets a column header; an empty one gets a centred no-flights label
        // instead.
        if (!rows.empty())
            table->setTableHeaderView(makeHeader(inbound));
        else
            showNoFlights(inbound);
    }
    m_inboundTableView->reloadData();
    m_outboundTableView->reloadData();
    // Only the shown board's visible rows turn; the other table's rows show their data faces as
    // they are.
    const QList<platform::TableViewCell *> cells = m_visibleTableView->visibleCells();
    for (platform::TableViewCell *cell : cells) {
        if (auto *row = qobject_cast<QUILAirportViewCell *>(cell))
            row->prepareForFlip();
    }
    if (m_hud)
        m_hud->hide(true);
    // The delay grows by kFlipStep for each visible cell in the order visibleCells gives, non-row
    // cells included, so the third cell flips at kFirstFlipDelay + 2 × kFlipStep.
    double delay = kFirstFlipDelay;
    for (platform::TableViewCell *cell : cells) {
        if (auto *row = qobject_cast<QUILAirportViewCell *>(cell))
            row->flipAfter(delay);
        delay += kFlipStep;
    }
}

void QUILAirportViewController::showNoFlights(bool inbound)
{
    QPointer<platform::Label> &slot = inbound ? m_inboundNoFlightsLabel : m_outboundNoFlightsLabel;
    // A label from an earlier fill is replaced; deleting a null pointer does nothing.
    delete slot.data();
    platform::TableView *table = inbound ? m_inboundTableView : m_outboundTableView;
    auto *label = new platform::Label(table);
    label->setText(localized(inbound ? QStringLiteral("No inbound flights found")
                                     : QStringLiteral("No outbound flights found")));
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(Qt::AlignCenter);
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 14));
    label->setTextColor(kYellow);
    // Sized from the root view here; layoutBoards places it again on each resize.
    label->setGeometry(0, view()->height() / 2 - 11, view()->width(), 22);
    label->show();
    slot = label;
}

// A board that could not be loaded says so, rather than looking like a board without flights.
void QUILAirportViewController::showFailure()
{
    // Made once and reused by later failures.
    if (!m_failureLabel) {
        auto *label = new platform::Label(view());
        label->setText(localized(QStringLiteral("Could not load the board. Try again later.")));
        label->setBackgroundColor(Qt::transparent);
        label->setTextAlignment(Qt::AlignCenter);
        label->setNumberOfLines(0);
        label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 14));
        label->setTextColor(kYellow);
        m_failureLabel = label;
    }
    layoutBoards();
    m_failureLabel->show();
    // Raised so that the tables do not cover it.
    m_failureLabel->raise();
}

QWidget *QUILAirportViewController::makeHeader(bool inbound)
{
    auto *header = new BoardHeader(QColor(20, 21, 24), false);
    const QString titles[] = {localized(QStringLiteral("Flight no")),
                              localized(inbound ? QStringLiteral("From") : QStringLiteral("To")),
                              localized(QStringLiteral("Time")), localized(QStringLiteral("Status"))};
    for (size_t i = 0; i < header->titles.size(); ++i) {
        auto *label = new platform::Label(header);
        label->setText(titles[i]);
        label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 12));
        label->setTextColor(QColor(170, 170, 170));
        label->setBackgroundColor(Qt::transparent);
        header->titles[i] = label;
    }
    // Its titles take their columns from here on, whenever the table sets its width.
    header->resize(view()->width(), 24);
    return header;
}

const std::vector<KVBoardRow> *QUILAirportViewController::rowsFor(platform::TableView *tableView) const
{
    if (!m_data)
        return nullptr;
    // Null before any data, which the table callbacks treat as an empty board.
    return tableView == m_outboundTableView ? &m_data->departures() : &m_data->arrivals();
}

int QUILAirportViewController::numberOfRowsInSection(platform::TableView *tableView, int)
{
    const auto *rows = rowsFor(tableView);
    return rows ? int(rows->size()) : 0;
}

qreal QUILAirportViewController::heightForRowAtIndexPath(platform::TableView *, const platform::IndexPath &)
{
    return QUILAirportViewCell::kRowHeight;
}

platform::TableViewCell *QUILAirportViewController::cellForRowAtIndexPath(platform::TableView *tableView,
                                                                          const platform::IndexPath &indexPath)
{
    auto *cell = qobject_cast<QUILAirportViewCell *>(
        tableView->dequeueReusableCellWithIdentifier(QUILAirportViewCell::kReuseIdentifier));
    if (!cell)
        cell = new QUILAirportViewCell;
    cell->setBackgroundColor(Qt::black);
    const auto *rows = rowsFor(tableView);
    // An index outside the rows returns the cell without new values.
    if (!rows || indexPath.row < 0 || size_t(indexPath.row) >= rows->size())
        return cell;
    const KVBoardRow &row = (*rows)[size_t(indexPath.row)];
    cell->setFlightNo(row.flightNo);
    configureStatusTextForCell(cell, row);
    cell->setAirport(row.airport);
    cell->setTime(row.time);
    return cell;
}

void QUILAirportViewController::configureStatusTextForCell(QUILAirportViewCell *cell, const KVBoardRow &row)
{
    if (m_showTimeDiff)
        cell->setETADiff(row.etaDiff.value_or(localized(QStringLiteral("N/A"))), row.status);
    else
        cell->setStatus(row.status);
    // A fade's in-between alpha never carries into a freshly filled row; toggleETADiffDisplay sets
    // 0 after this call for its fade-in.
    cell->setStatusAlpha(1);
}

void QUILAirportViewController::didSelectRowAtIndexPath(platform::TableView *tableView,
                                                        const platform::IndexPath &indexPath)
{
    const auto *rows = rowsFor(tableView);
    if (!rows || indexPath.row < 0 || size_t(indexPath.row) >= rows->size())
        return;
    const QString hex = (*rows)[size_t(indexPath.row)].adsHex;
    // Rows without an adsHex, or a screen without a live feed, select nothing.
    if (hex.isEmpty() || !context().feed)
        return;
    const auto plane = context().feed->getPlaneObject(hex);
    if (!plane)
        return;
    // The delegate is held in a QPointer across the dismissal, so the plane is only passed on if
    // the delegate still exists and is a search delegate.
    QPointer<platform::ViewController> owner = m_delegate;
    dismissViewController(true);
    if (auto *target = dynamic_cast<QUILSearchDelegate *>(owner.data()))
        target->selectPlane(plane);
}

void QUILAirportViewController::startETADiffSwitching()
{
    if (m_etaDiffSwitchTimer)
        m_etaDiffSwitchTimer->invalidate();
    QPointer<QUILAirportViewController> self(this);
    // Repeats every kSwitchInterval seconds; a later start replaces the earlier timer.
    m_etaDiffSwitchTimer = platform::Timer::scheduledTimer(kSwitchInterval, true, this, [self](platform::Timer &) {
        if (self)
            self->toggleETADiffDisplay();
    });
}

void QUILAirportViewController::stopETADiffSwitching()
{
    if (m_etaDiffSwitchTimer)
        m_etaDiffSwitchTimer->invalidate();
    m_etaDiffSwitchTimer.reset();
    if (m_fade) {
        // Its connections to this controller are cut and it is stopped; having been started with
        // DeleteWhenStopped, it then deletes itself.
        m_fade->disconnect(this);
        m_fade->stop();
    }
}

void QUILAirportViewController::fadeStatus(qreal from, qreal to, std::function<void()> done)
{
    auto *fade = new QVariantAnimation(this);
    // kFadeSeconds is in seconds; the animation takes milliseconds.
    fade->setDuration(int(kFadeSeconds * 1000));
    fade->setStartValue(from);
    fade->setEndValue(to);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Each step is applied to whatever rows are visible at that moment, so rows scrolled in
        // mid-fade join it.
        for (platform::TableViewCell *cell : m_visibleTableView->visibleCells()) {
            if (auto *row = qobject_cast<QUILAirportViewCell *>(cell))
                row->setStatusAlpha(v.toReal());
        }
    });
    connect(fade, &QVariantAnimation::finished, this, [this, done] {
        // Cleared before `done`, which may start the next fade and set m_fade again.
        m_fade = nullptr;
        if (done)
            done();
    });
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void QUILAirportViewController::toggleETADiffDisplay()
{
    // Out, swap, in: the text only changes while the column is invisible.
    fadeStatus(1, 0, [this] {
        m_showTimeDiff = !m_showTimeDiff;
        const auto *rows = rowsFor(m_visibleTableView);
        for (platform::TableViewCell *cell : m_visibleTableView->visibleCells()) {
            auto *row = qobject_cast<QUILAirportViewCell *>(cell);
            const auto indexPath = m_visibleTableView->indexPathForCell(cell);
            // Cells without an index path, or beyond the rows, keep their text.
            if (row && rows && indexPath && size_t(indexPath->row) < rows->size()) {
                configureStatusTextForCell(row, (*rows)[size_t(indexPath->row)]);
                // configureStatusTextForCell set alpha 1, so it goes back to 0 for the fade-in.
                row->setStatusAlpha(0);
            }
        }
        fadeStatus(0, 1, {});
    });
}

void QUILAirportViewController::togglePress()
{
    // One swap at a time; the flag clears when the turn's animation ends.
    if (m_swapDisabled)
        return;
    stopETADiffSwitching();
    // The new board starts on status text, because its reloadData below configures the rows with
    // this flag.
    m_showTimeDiff = false;
    m_swapDisabled = true;
    const bool toOutbound = m_visibleTableView == m_inboundTableView;
    platform::TableView *from = toOutbound ? m_inboundTableView : m_outboundTableView;
    platform::TableView *to = toOutbound ? m_outboundTableView : m_inboundTableView;

    // Snapshots of the container before and after the swap become the leaf's two faces.
    const QImage before = m_containerView->grab().toImage();
    from->hide();
    // The old table leaves the container for the root view, hidden, the way the outbound table
    // waits at load.
    from->setParent(view());
    from->hide();
    to->setParent(m_containerView);
    to->setGeometry(m_containerView->rect());
    to->reloadData();
    to->show();
    const QImage after = m_containerView->grab().toImage();

    // The container turns over about its vertical centre line: the old board away, the new one
    // in. Towards the outbound board its left side comes forward (a turn from the left), back
    // towards the inbound board its right side does; past edge-on the other side of the leaf
    // faces the viewer.
    auto *turn = new KVFlapView(before, KVFlapView::Hinge::VerticalCentre, m_containerView->parentWidget());
    turn->setGeometry(m_containerView->geometry());
    // Filling its rect with black hides the real board beside the leaf as the leaf narrows.
    turn->setAutoFillBackground(true);
    turn->setLeftSideNear(toOutbound);
    QPalette black = turn->palette();
    black.setColor(QPalette::Window, Qt::black);
    turn->setPalette(black);
    turn->show();
    turn->raise();
    m_swapTurn = turn;
    QPointer<KVFlapView> overlay(turn);
    KVClockAnimation::start(
        0.0, 180.0, kSwapSeconds, QEasingCurve(QEasingCurve::InOutQuad), KVClockAnimation::now(), this,
        [overlay, after, toOutbound](double a) {
            if (!overlay)
                return;
            // The image swaps once, on the first step at or past 90; the cache key tells whether
            // that has already happened.
            if (a >= 90 && overlay->image().cacheKey() != after.cacheKey()) {
                overlay->setImage(after);
                overlay->setLeftSideNear(!toOutbound);
            }
            // Angles past 90 fold back: 120 draws the new board at 60, which turns towards flat as
            // the angle nears 180.
            overlay->setAngle(a < 90 ? a : 180 - a);
        },
        [this, overlay] {
            // The leaf goes, swaps are allowed again and the status switching resumes.
            delete overlay.data();
            m_swapDisabled = false;
            startETADiffSwitching();
        });

    // These run at once, while the leaf still covers the board.
    m_visibleTableView = to;
    setTitle(localized(toOutbound ? QStringLiteral("Outbound") : QStringLiteral("Inbound")));
    if (auto *right = navigationItem()->rightBarButtonItem())
        right->setTitle(localized(toOutbound ? QStringLiteral("Inbound") : QStringLiteral("Outbound")));
    // The bar gets its dark styling again after the title and button change.
    applyDarkBar();
}
