// The airport board against the simulator: its rows and what each column shows in both halves,
// the turning rows, the status alternation, the swap of the boards and a tap on a tracked flight.
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "screens/board/KVFlapView.h"
#include "screens/board/QUILAirportViewCell.h"
#include "screens/board/QUILAirportViewController.h"
#include "tests/screens_search/SearchTestSupport.h"
#include "tests/support/ScopedFeedSim.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegion>

#include <httplib.h>

#include <array>
#include <cmath>
#include <map>

using searchtest::FakeMapScreen;
using searchtest::spinUntil;

namespace {

class AirportBoardTest : public searchtest::SimulatedWorldTest {
protected:
    void SetUp() override
    {
        server->clearFaults();
        platform::TableView::setAnimationsEnabled(false);
        map = new FakeMapScreen;
        map->view()->resize(320, 480);
        map->view()->show();
    }
    void TearDown() override { delete map; }

    // The airport an airborne airliner flies to: its board lists that flight, tracked.
    // A tracked aircraft flying a numbered leg, bound for the airport with the most such
    // aircraft, so that its board has several rows whatever the world's timetable.
    const feedsim::Row *inbound() const
    {
        const auto snap = server->snapshot();
        std::map<int, int> inboundCount;
        std::map<int, const feedsim::Row *> firstRow;
        for (const feedsim::Row &row : snap->rows) {
            const auto &to = snap->fleet->airports()[size_t(row.leg->dest)];
            if (!row.leg->flightNo.empty() && to.iata.size() == 3
                && feed->getPlaneObject(QString::fromStdString(row.leg->airframe->hexText))) {
                const int dest = int(row.leg->dest);
                ++inboundCount[dest];
                firstRow.emplace(dest, &row);
            }
        }
        const feedsim::Row *best = nullptr;
        int most = 0;
        for (const auto &[dest, count] : inboundCount) {
            if (count > most) {
                most = count;
                best = firstRow[dest];
            }
        }
        return best;
    }

    std::shared_ptr<QUILAirport> airportOf(const feedsim::Row &row) const
    {
        const auto &a = server->snapshot()->fleet->airports()[size_t(row.leg->dest)];
        return QUILAirport::create({QString::fromStdString(a.name), QString::fromStdString(a.city),
                                    QString::fromStdString(a.country), QString::fromStdString(a.iata),
                                    QString::fromStdString(a.icao), a.lat, a.lon});
    }

    void open(const std::shared_ptr<QUILAirport> &airport)
    {
        board = new QUILAirportViewController(airport);
        KVScreenContext ctx = board->context();
        ctx.feed = feed;
        board->setContext(ctx);
        board->setDelegate(map);
        navigation = new platform::NavigationController(board);
        map->presentViewController(navigation, false);
        ASSERT_TRUE(spinUntil([&] { return board->isViewLoaded(); }));
        navigation->view()->window()->resize(320, 480);
    }

    // The board of an airport that an airborne airliner flies to, once its reply is read.
    const feedsim::Row *openInboundBoard()
    {
        const feedsim::Row *row = inbound();
        if (!row)
            return nullptr;
        open(airportOf(*row));
        return spinUntil([&] { return board->data().has_value(); }) ? row : nullptr;
    }

    // The drawn length of the turning picture's left or right edge: the side nearer the viewer
    // is drawn longer.
    static double edgeLength(KVFlapView *view, bool left)
    {
        const double x = left ? 0 : view->width();
        const QTransform t = view->transform();
        return QLineF(t.map(QPointF(x, 0)), t.map(QPointF(x, view->height()))).length();
    }

    // The status colours as the board draws them; a status without a colour of its own is grey
    // on the dark board.
    static QColor boardStatusColour(int status)
    {
        switch (status) {
        case 0: return QColor(31, 149, 217);
        case 1: return QColor(217, 31, 31);
        case 2:
        case 3: return QColor(140, 200, 35);
        default: return QColor(170, 170, 170);
        }
    }

    // Position in the stacking order among the row's views (higher: drawn on top).
    static int stackIndex(QWidget *view) { return int(view->parentWidget()->children().indexOf(view)); }

    QList<QUILAirportViewCell *> rows(platform::TableView *table)
    {
        QList<QUILAirportViewCell *> out;
        for (platform::TableViewCell *cell : table->visibleCells())
            out << qobject_cast<QUILAirportViewCell *>(cell);
        return out;
    }

    void save(const QString &name)
    {
        const QImage shot = navigation->view()->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(name)));
    }

    // Left and right edges of a view in the table's coordinates.
    static QPair<int, int> span(QWidget *view, platform::TableView *table)
    {
        const int x = view->mapTo(view->window(), QPoint(0, 0)).x() - table->mapTo(table->window(), QPoint(0, 0)).x();
        return {x, x + view->width()};
    }

    // The spans of a row's four columns: flight number, airport, time, status.
    static std::array<QPair<int, int>, 4> columnsOf(QUILAirportViewCell *cell, platform::TableView *table)
    {
        return {span(cell->flightNoTop(), table), span(cell->airportTop(), table), span(cell->timeTop(), table),
                span(cell->statusTop(), table)};
    }

    FakeMapScreen *map = nullptr;
    QUILAirportViewController *board = nullptr;
    platform::NavigationController *navigation = nullptr;
};

TEST_F(AirportBoardTest, RowsComeFromTheReplyAndTurnOverOneAfterAnother)
{
    const feedsim::Row *row = inbound();
    ASSERT_NE(row, nullptr);
    server->clearRecentRequests();
    open(airportOf(*row));
    ASSERT_TRUE(spinUntil([&] { return board->data().has_value(); }));
    const QString iata = QString::fromStdString(server->snapshot()->fleet->airports()[size_t(row->leg->dest)].iata);
    bool asked = false;
    for (const auto &r : server->recentRequests())
        asked = asked || QString::fromStdString(r.target).startsWith("/APPAPI/airportInfo.php?iata=" + iata + "&tz=");
    EXPECT_TRUE(asked);

    const auto &arrivals = board->data()->arrivals();
    ASSERT_FALSE(arrivals.empty());
    EXPECT_EQ(board->inboundTableView()->numberOfRowsInSection(0), int(arrivals.size()));
    const auto cells = rows(board->inboundTableView());
    ASSERT_GE(cells.size(), 3);
    EXPECT_EQ(cells[0]->flightNoTop()->text(), arrivals[0].flightNo);
    EXPECT_EQ(board->inboundNoFlightsLabel(), nullptr);

    // Every visible row waits behind its blank face; the first turns 0.25 s after the reply,
    // each next one 0.1 s later.
    for (QUILAirportViewCell *cell : cells) {
        EXPECT_FALSE(cell->foregroundView()->isVisible());
        EXPECT_TRUE(cell->hasPendingFlip());
    }
    // The first row's turn runs on the test's clock: from 0.25 s the top half folds down for
    // 0.35 s, easing in; from 0.6 s the new bottom half folds down for 0.35 s, easing out.
    QUILAirportViewCell *c = cells[0];
    clock->advance(0.25);
    EXPECT_EQ(cells[0]->animationState(), 1);
    EXPECT_EQ(cells[1]->animationState(), 0);
    clock->advance(0.1);
    EXPECT_EQ(cells[1]->animationState(), 1);
    EXPECT_EQ(cells[2]->animationState(), 0);
    clock->advance(0.075); // 0.425 s: half way through the first half
    ASSERT_EQ(c->animationState(), 1);
    ASSERT_TRUE(c->topHalfFrontView() && c->bottomHalfFrontView() && c->topHalfBackView() && c->bottomHalfBackView());
    EXPECT_GT(c->topHalfFrontView()->angle(), 0);
    EXPECT_LT(c->topHalfFrontView()->angle(), 30); // easing in: slow at first
    EXPECT_EQ(c->bottomHalfBackView()->angle(), 90); // the new bottom half waits edge-on
    // The lower half still shows the old face: its front half lies above the new one.
    EXPECT_GT(stackIndex(c->bottomHalfFrontView()), stackIndex(c->bottomHalfBackView()));
    EXPECT_GT(stackIndex(c->topHalfFrontView()), stackIndex(c->topHalfBackView()));
    clock->advance(0.025);
    EXPECT_EQ(cells[2]->animationState(), 1); // 0.45 s
    clock->advance(0.135); // 0.585 s: the first half is nearly down
    EXPECT_EQ(c->animationState(), 1);
    EXPECT_GT(c->topHalfFrontView()->angle(), 75);
    EXPECT_LT(c->topHalfFrontView()->angle(), 90);
    clock->advance(0.02); // 0.605 s: the first half has ended, the second began at 0.6 s
    EXPECT_EQ(c->animationState(), 2);
    EXPECT_EQ(c->topHalfFrontView()->angle(), 90);
    EXPECT_GT(c->bottomHalfBackView()->angle(), 60);
    // The new bottom half now folds down over the old one.
    EXPECT_GT(stackIndex(c->bottomHalfBackView()), stackIndex(c->bottomHalfFrontView()));
    clock->advance(0.17); // 0.775 s: half way through the second half
    EXPECT_EQ(c->animationState(), 2);
    EXPECT_LT(c->bottomHalfBackView()->angle(), 30); // easing out: fast at first
    EXPECT_GT(c->bottomHalfBackView()->angle(), 0);
    save(QStringLiteral("airport_board_midflip.png"));
    clock->advance(0.17); // 0.945 s: still turning until 0.95 s
    EXPECT_EQ(c->animationState(), 2);
    clock->advance(0.01);
    EXPECT_EQ(c->animationState(), 0);
    EXPECT_EQ(c->bottomHalfBackView(), nullptr);

    clock->advance(2.0);
    for (QUILAirportViewCell *cell : cells) {
        EXPECT_EQ(cell->animationState(), 0);
        EXPECT_TRUE(cell->foregroundView()->isVisible());
        EXPECT_EQ(cell->foregroundView()->width(), cell->contentView()->width());
        EXPECT_EQ(cell->topHalfFrontView(), nullptr);
        EXPECT_EQ(cell->bottomHalfBackView(), nullptr);
    }
    save(QStringLiteral("airport_board_inbound.png"));
}

TEST_F(AirportBoardTest, StatusAlternatesEveryFourSecondsAndTheSwapRestartsIt)
{
    const feedsim::Row *row = openInboundBoard();
    ASSERT_NE(row, nullptr);
    clock->advance(3.0);
    ASSERT_TRUE(spinUntil([&] {
        const auto c = rows(board->inboundTableView());
        return std::all_of(c.begin(), c.end(), [](auto *x) { return x->animationState() == 0; });
    }, 3000));
    const auto &arrivals = board->data()->arrivals();
    auto *first = rows(board->inboundTableView()).front();
    EXPECT_FALSE(board->showTimeDiff());
    const QString word = first->statusTop()->text();
    EXPECT_EQ(word, word.toUpper());

    clock->advance(1.0); // four seconds since the board appeared
    ASSERT_TRUE(spinUntil([&] { return board->showTimeDiff(); }));
    EXPECT_EQ(first->statusTop()->text(), arrivals[0].etaDiff.value_or(QStringLiteral("N/A")));
    EXPECT_EQ(first->statusBottom()->text(), first->statusTop()->text());
    ASSERT_TRUE(spinUntil([&] { return first->statusTop()->textColor().alphaF() > 0.99; }));
    // The difference is drawn in its status's colour, like the status word.
    for (QUILAirportViewCell *cell : rows(board->inboundTableView())) {
        const auto indexPath = board->inboundTableView()->indexPathForCell(cell);
        ASSERT_TRUE(indexPath);
        const int status = arrivals[size_t(indexPath->row)].status;
        EXPECT_EQ(cell->statusTop()->textColor().rgb(), boardStatusColour(status).rgb()) << status;
        EXPECT_EQ(cell->statusBottom()->textColor().rgb(), boardStatusColour(status).rgb()) << status;
    }

    // The swap: the other board, its name on the title, this one's on the button; a second tap
    // while turning is ignored; the alternation starts again from the status words.
    board->togglePress();
    EXPECT_TRUE(board->swapDisabled());
    EXPECT_FALSE(board->isSwitching());
    EXPECT_FALSE(board->showTimeDiff());
    EXPECT_EQ(board->visibleTableView(), board->outboundTableView());
    EXPECT_EQ(board->currentKey(), "dep");
    EXPECT_EQ(board->title(), "Outbound");
    EXPECT_EQ(board->navigationItem()->rightBarButtonItem()->title(), "Inbound");
    board->togglePress();
    EXPECT_EQ(board->visibleTableView(), board->outboundTableView());
    // The boards turn over on the test's clock, towards the outbound board from the left: in
    // the first half the left side comes forward, past edge-on the right side of the new board.
    ASSERT_NE(board->swapTurnView(), nullptr);
    clock->advance(0.15);
    EXPECT_GT(board->swapTurnView()->angle(), 10);
    EXPECT_GT(edgeLength(board->swapTurnView(), true), edgeLength(board->swapTurnView(), false));
    save(QStringLiteral("airport_board_swapping.png"));
    clock->advance(0.25); // 0.4 s
    EXPECT_GT(board->swapTurnView()->angle(), 10);
    EXPECT_LT(edgeLength(board->swapTurnView(), true), edgeLength(board->swapTurnView(), false));
    EXPECT_TRUE(board->swapDisabled());
    clock->advance(0.15); // the swap ended at 0.5 s
    EXPECT_FALSE(board->swapDisabled());
    EXPECT_EQ(board->swapTurnView(), nullptr);
    EXPECT_TRUE(board->isSwitching());
    save(QStringLiteral("airport_board_outbound.png"));
    clock->advance(3.85); // 3.9 s after the swap's end
    EXPECT_FALSE(board->showTimeDiff());
    clock->advance(0.15);
    ASSERT_TRUE(spinUntil([&] { return board->showTimeDiff(); }));

    // Back towards the inbound board the turn comes from the right.
    board->togglePress();
    EXPECT_EQ(board->title(), "Inbound");
    EXPECT_EQ(board->navigationItem()->rightBarButtonItem()->title(), "Outbound");
    ASSERT_NE(board->swapTurnView(), nullptr);
    clock->advance(0.15);
    EXPECT_LT(edgeLength(board->swapTurnView(), true), edgeLength(board->swapTurnView(), false));
    clock->advance(0.25);
    EXPECT_GT(edgeLength(board->swapTurnView(), true), edgeLength(board->swapTurnView(), false));
    clock->advance(0.15);
    EXPECT_FALSE(board->swapDisabled());
    EXPECT_EQ(board->visibleTableView(), board->inboundTableView());

    // Closing stops the alternation.
    board->viewWillDisappear(false);
    EXPECT_FALSE(board->isSwitching());
}

// On a phone the columns keep their places; a wider board (a tablet, a window made wider)
// spreads them across its whole width in the same order and proportions, rows and header
// alike, and follows every resize.
TEST_F(AirportBoardTest, ColumnsSpreadAcrossTheWidthOfTheBoard)
{
    ASSERT_NE(openInboundBoard(), nullptr);
    clock->advance(2.0); // every row has turned over
    // The phone's columns at its width of 390: flight number, airport, time, status.
    const int phoneLeft[] = {8, 84, 142, 196};
    const int phoneRight[] = {82, 140, 194, 384};
    const QStringList titles{"Flight no", "From", "Time", "Status"};
    for (const int width : {390, 768, 1024, 600, 320, 390}) {
        SCOPED_TRACE(width);
        navigation->view()->window()->resize(width, 1024);
        platform::TableView *table = board->inboundTableView();
        KORVANE_TRY_COMPARE(table->width(), width);
        const auto cells = rows(table);
        ASSERT_GE(cells.size(), 3);
        KORVANE_TRY_COMPARE(cells[0]->contentView()->width(), width);
        QWidget *header = table->tableHeaderView();
        ASSERT_NE(header, nullptr);
        KORVANE_TRY_COMPARE(header->width(), width);
        const auto headerLabels = header->findChildren<platform::Label *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(headerLabels.size(), 4);
        for (QUILAirportViewCell *cell : cells) {
            const auto columns = columnsOf(cell, table);
            for (size_t c = 0; c < columns.size(); ++c) {
                SCOPED_TRACE(c);
                const auto [left, right] = columns[c];
                if (width <= 390) {
                    EXPECT_EQ(left, phoneLeft[c]);
                    EXPECT_EQ(right, c == 3 ? width - 6 : phoneRight[c]);
                } else {
                    const double scale = width / 390.0;
                    EXPECT_LE(std::abs(left - phoneLeft[c] * scale), 1.0) << left;
                    EXPECT_LE(std::abs(right - phoneRight[c] * scale), 1.0) << right;
                }
                if (c + 1 < columns.size()) {
                    EXPECT_LE(right, columns[c + 1].first);
                }
                // The header's title stands over its column.
                EXPECT_EQ(headerLabels[int(c)]->text(), titles[int(c)]);
                EXPECT_EQ(span(headerLabels[int(c)], table).first, left);
                EXPECT_LE(span(headerLabels[int(c)], table).second, width);
            }
            // The last column reaches across to the board's right edge.
            EXPECT_GE(columns[3].second, width - width / 50 - 1);
            EXPECT_LE(columns[3].second, width);
        }
        if (width == 768)
            save(QStringLiteral("airport_board_tablet.png"));
    }
}

// The board's own dark bar: its background images for both bar metrics, the title in yellow
// over a dark shadow, both buttons on the dark artwork with yellow titles. It is set when the
// board appears and stays after the boards swap; other navigation bars keep their look.
TEST_F(AirportBoardTest, DarkBarOfTheBoard)
{
    ASSERT_NE(openInboundBoard(), nullptr);
    const QColor yellow(255, 216, 0);
    const QColor shadow(56, 60, 69);
    platform::NavigationBar *bar = navigation->navigationBar();
    auto same = [](const platform::Image &shown, const char *name) {
        const platform::Image art = platform::Image::named(QString::fromLatin1(name));
        return !art.isNull() && !shown.isNull() && shown.image() == art.image();
    };
    auto check = [&] {
        EXPECT_TRUE(same(bar->backgroundImage(platform::BarMetrics::Default), "dark-nav-bar-bg.png"));
        EXPECT_TRUE(same(bar->backgroundImage(platform::BarMetrics::LandscapePhone), "dark-nav-bar-bg-h.png"));
        EXPECT_EQ(bar->titleLabel()->textColor(), yellow);
        EXPECT_EQ(bar->titleLabel()->shadowColor(), shadow);
        EXPECT_EQ(bar->titleLabel()->shadowOffset(), QPointF(0, 1));
        for (platform::Button *button : {bar->leftButton(), bar->rightButton()}) {
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            const platform::Image normal = button->backgroundImageForState(platform::ControlStateNormal);
            const platform::Image pressed = button->backgroundImageForState(platform::ControlStateHighlighted);
            EXPECT_TRUE(same(normal, "dark-navbar-button-normal.png"));
            EXPECT_EQ(normal.capInsets().left, 4);
            EXPECT_TRUE(same(pressed, "dark-navbar-button-highlighted.png"));
            EXPECT_EQ(pressed.capInsets().left, 11);
            EXPECT_EQ(button->titleColorForState(platform::ControlStateNormal), yellow);
            EXPECT_EQ(button->titleShadowColorForState(platform::ControlStateNormal), shadow);
        }
        // As drawn: a dark bar with a yellow title.
        const QImage drawn = bar->grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        EXPECT_LT(qGray(drawn.pixel(int(bar->width() / 2 * ratio), int(2 * ratio))), 90);
        const QRect title = bar->titleLabel()->geometry();
        int yellowPixels = 0;
        for (int y = int(title.top() * ratio); y < int(title.bottom() * ratio); ++y) {
            for (int x = int(title.left() * ratio); x < int(title.right() * ratio); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                yellowPixels += c.red() > 200 && c.green() > 170 && c.blue() < 80;
            }
        }
        EXPECT_GT(yellowPixels, 20);
    };
    {
        SCOPED_TRACE("shown");
        check();
    }
    board->togglePress();
    clock->advance(0.6);
    {
        SCOPED_TRACE("after the swap");
        EXPECT_EQ(bar->titleLabel()->text(), "Outbound");
        check();
    }
    save(QStringLiteral("airport_board_bar.png"));

    // Another screen's bar keeps the standard look.
    auto *other = new platform::NavigationController(new platform::ViewController);
    other->view()->resize(320, 480);
    EXPECT_TRUE(other->navigationBar()->backgroundImage(platform::BarMetrics::Default).isNull());
    EXPECT_NE(other->navigationBar()->titleLabel()->textColor(), yellow);
    delete other;
}

TEST_F(AirportBoardTest, TrackedFlightSelectsTheAircraftUntrackedDoesNothing)
{
    const feedsim::Row *row = openInboundBoard();
    ASSERT_NE(row, nullptr);
    const auto &arrivals = board->data()->arrivals();
    int tracked = -1, untracked = -1;
    for (int i = 0; i < int(arrivals.size()); ++i) {
        if (arrivals[size_t(i)].adsHex.isEmpty())
            untracked = untracked < 0 ? i : untracked;
        else if (arrivals[size_t(i)].adsHex == QString::fromStdString(row->leg->airframe->hexText))
            tracked = i;
    }
    ASSERT_GE(tracked, 0);
    if (untracked >= 0) {
        board->didSelectRowAtIndexPath(board->inboundTableView(), {0, untracked});
        EXPECT_TRUE(map->selectedPlanes.empty());
        EXPECT_EQ(map->presentedViewController(), navigation);
    }
    board->didSelectRowAtIndexPath(board->inboundTableView(), {0, tracked});
    ASSERT_EQ(map->selectedPlanes.size(), 1u);
    EXPECT_EQ(map->selectedPlanes[0]->adsHex(), QString::fromStdString(row->leg->airframe->hexText));
    // The board closes.
    EXPECT_TRUE(spinUntil([&] { return map->presentedViewController() == nullptr; }));
}

TEST_F(AirportBoardTest, FailedRequestSaysSoAndListsNothing)
{
    const feedsim::Row *row = inbound();
    ASSERT_NE(row, nullptr);
    // A failed request: no rows, no no-flights label, and a notice that the board could not be
    // loaded rather than an empty board.
    const std::pair<const char *, std::function<void(feedsim::FaultSpec &)>> faults[] = {
        {"non-JSON", [](feedsim::FaultSpec &f) { f.nonJson = true; }},
        {"status 500", [](feedsim::FaultSpec &f) { f.status = 500; }},
        {"truncated", [](feedsim::FaultSpec &f) { f.truncate = true; }},
        {"closed", [](feedsim::FaultSpec &f) { f.close = true; }},
    };
    for (const auto &[name, set] : faults) {
        SCOPED_TRACE(name);
        feedsim::FaultSpec broken;
        set(broken);
        server->setFault(feedsim::Endpoint::AirportBoard, broken);
        server->clearRecentRequests();
        open(airportOf(*row));
        ASSERT_TRUE(spinUntil([&] { return board->failureLabel() && board->failureLabel()->isVisible(); }));
        EXPECT_EQ(board->failureLabel()->text(), "Could not load the board. Try again later.");
        EXPECT_FALSE(server->recentRequests().empty());
        EXPECT_FALSE(board->data().has_value());
        EXPECT_EQ(board->inboundTableView()->numberOfRowsInSection(0), 0);
        EXPECT_EQ(board->inboundNoFlightsLabel(), nullptr);
        EXPECT_EQ(board->failureLabel()->geometry().center().x(), board->view()->rect().center().x());
        if (std::string(name) == "status 500")
            save(QStringLiteral("airport_board_failed.png"));
        // It stays readable on the other board.
        board->togglePress();
        clock->advance(1.0);
        EXPECT_TRUE(board->failureLabel()->isVisible());
        map->dismissViewController(false);
        spinUntil([&] { return map->presentedViewController() == nullptr; });
    }
    // A board that loads shows no such notice.
    server->clearFaults();
    open(airportOf(*row));
    ASSERT_TRUE(spinUntil([&] { return board->data().has_value(); }));
    EXPECT_EQ(board->failureLabel(), nullptr);
}

TEST_F(AirportBoardTest, StatusColumnColoursAreReadableOnTheBoard)
{
    // Status words and differences both take their status's colour; "N/A" (no status) is grey,
    // not black on the dark board.
    struct Case {
        int status;
        const char *word;
    };
    const Case cases[] = {{0, "LANDED"}, {1, "DELAYED"}, {2, "EARLY"}, {3, "ON TIME"}, {-1, "N/A"}, {7, "N/A"}};
    QUILAirportViewCell cell;
    for (const Case &c : cases) {
        cell.setStatus(c.status);
        EXPECT_EQ(cell.statusTop()->text(), c.word) << c.status;
        EXPECT_EQ(cell.statusTop()->textColor().rgb(), boardStatusColour(c.status).rgb()) << c.status;
        EXPECT_EQ(cell.statusBottom()->textColor().rgb(), boardStatusColour(c.status).rgb()) << c.status;
        cell.setETADiff(QStringLiteral("+12 min"), c.status);
        EXPECT_EQ(cell.statusTop()->text(), "+12 min") << c.status;
        EXPECT_EQ(cell.statusTop()->textColor().rgb(), boardStatusColour(c.status).rgb()) << c.status;
        EXPECT_EQ(cell.statusBottom()->textColor().rgb(), boardStatusColour(c.status).rgb()) << c.status;
    }
}

TEST_F(AirportBoardTest, UnfitRowsAreSkipped)
{
    const feedsim::Row *row = inbound();
    ASSERT_NE(row, nullptr);
    feedsim::FaultSpec bad;
    bad.badRows = true;
    server->setFault(feedsim::Endpoint::AirportBoard, bad);
    open(airportOf(*row));
    ASSERT_TRUE(spinUntil([&] { return board->data().has_value(); }));
    EXPECT_GT(board->data()->skippedRows(), 0);
    EXPECT_FALSE(board->data()->arrivals().empty());
}

TEST_F(AirportBoardTest, EmptyListsSaySo)
{
    const feedsim::Row *row = inbound();
    ASSERT_NE(row, nullptr);
    feedsim::FaultSpec empty;
    empty.empty = true;
    server->setFault(feedsim::Endpoint::AirportBoard, empty);
    open(airportOf(*row));
    ASSERT_TRUE(spinUntil([&] { return board->data().has_value(); }));
    ASSERT_NE(board->inboundNoFlightsLabel(), nullptr);
    EXPECT_EQ(board->inboundNoFlightsLabel()->text(), "No inbound flights found");
    ASSERT_NE(board->outboundNoFlightsLabel(), nullptr);
    EXPECT_EQ(board->outboundNoFlightsLabel()->text(), "No outbound flights found");
    EXPECT_EQ(board->inboundTableView()->tableHeaderView(), nullptr);
}

TEST_F(AirportBoardTest, AirportWithoutIataCodeAsksForNothing)
{
    server->clearRecentRequests();
    open(QUILAirport::create({"Strip", "Town", "Land", QVariant(), "XXXX", 1.0, 2.0}));
    spinUntil([] { return false; }, 150);
    EXPECT_TRUE(server->recentRequests().empty());
    ASSERT_NE(board->inboundNoFlightsLabel(), nullptr);
}

// What the board shows in each column, read the way a user reads it: under each title of the
// header, the text seen in the row's upper half and the text seen in its lower half, against the
// simulator's own reply.
class AirportBoardTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        platform::TableView::setAnimationsEnabled(false);
        map = new FakeMapScreen;
        map->view()->resize(320, 480);
        map->view()->show();
    }
    void TearDown() override { delete map; }

    struct Halves {
        QStringList top, bottom;
    };

    // Left edge of a view in the table's coordinates.
    static int leftIn(QWidget *view, platform::TableView *table)
    {
        return view->mapTo(view->window(), QPoint(0, 0)).x() - table->mapTo(table->window(), QPoint(0, 0)).x();
    }

    // The texts a row shows under each of the header's titles, by the part of the row where each
    // label can be seen.
    static std::map<QString, Halves> shownUnderTitles(QUILAirportViewCell *cell, platform::TableView *table)
    {
        std::map<QString, Halves> shown;
        QWidget *header = table->tableHeaderView();
        if (!header)
            return shown;
        const int middle = cell->height() / 2;
        for (platform::Label *title : header->findChildren<platform::Label *>(QString(), Qt::FindDirectChildrenOnly)) {
            Halves &halves = shown[title->text()];
            for (platform::Label *label : cell->findChildren<platform::Label *>()) {
                const QRect seen = label->visibleRegion().boundingRect();
                if (!label->isVisible() || seen.isEmpty() || leftIn(label, table) != leftIn(title, table))
                    continue;
                const QRect inRow(label->mapTo(cell, seen.topLeft()), seen.size());
                if (inRow.top() < middle)
                    halves.top << label->text();
                if (inRow.bottom() >= middle)
                    halves.bottom << label->text();
            }
        }
        return shown;
    }

    // The rows of a board that can be seen whole, with their row numbers.
    static std::vector<std::pair<int, QUILAirportViewCell *>> wholeRows(platform::TableView *table)
    {
        std::vector<std::pair<int, QUILAirportViewCell *>> out;
        for (platform::TableViewCell *cell : table->visibleCells()) {
            auto *row = qobject_cast<QUILAirportViewCell *>(cell);
            const auto indexPath = table->indexPathForCell(cell);
            if (row && indexPath && row->visibleRegion().boundingRect().size() == row->size())
                out.emplace_back(indexPath->row, row);
        }
        return out;
    }

    korvane::test::ScopedFeedSim sim;
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock{clock};
    FakeMapScreen *map = nullptr;
};

TEST_F(AirportBoardTextsTest, EachColumnShowsTheReplysTextInBothHalves)
{
    sim->clearRecentRequests();
    auto *board = new QUILAirportViewController(
        QUILAirport::create({"London Heathrow", "London", "United Kingdom", "LHR", "EGLL", 51.4706, -0.461941}));
    auto *navigation = new platform::NavigationController(board);
    map->presentViewController(navigation, false);
    ASSERT_TRUE(spinUntil([&] { return board->isViewLoaded(); }));
    navigation->view()->window()->resize(320, 480);
    ASSERT_TRUE(spinUntil([&] { return board->data().has_value(); }));
    clock->advance(3.0); // every row has turned over

    // The reply to the very request the board sent.
    std::string target;
    for (const auto &r : sim->recentRequests()) {
        if (r.target.rfind("/APPAPI/airportInfo.php?iata=LHR&tz=", 0) == 0)
            target = r.target;
    }
    ASSERT_FALSE(target.empty());
    httplib::Client client("127.0.0.1", sim->port());
    const auto reply = client.Get(target);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();

    const struct {
        const char *key;
        platform::TableView *table;
        const char *airportTitle;
        const char *airportKey;
        const char *timeKey;
    } boards[] = {
        {"arr", board->inboundTableView(), "From", "depapt", "arr_time"},
        {"dep", board->outboundTableView(), "To", "arrapt", "dep_time"},
    };
    for (const auto &b : boards) {
        SCOPED_TRACE(b.key);
        if (board->currentKey() != QLatin1String(b.key)) {
            board->togglePress();
            clock->advance(1.0);
        }
        ASSERT_EQ(board->visibleTableView(), b.table);
        const QJsonArray replyRows = json.value(QLatin1String(b.key)).toArray();
        ASSERT_EQ(b.table->numberOfRowsInSection(0), replyRows.size());
        const auto rows = wholeRows(b.table);
        ASSERT_GE(rows.size(), 5u);
        for (const auto &[index, cell] : rows) {
            SCOPED_TRACE(testing::Message() << "row " << index);
            const QJsonObject expected = replyRows.at(index).toObject();
            const std::map<QString, Halves> shown = shownUnderTitles(cell, b.table);
            const std::pair<const char *, QString> columns[] = {
                {"Flight no", expected.value(QLatin1String("flightno_new")).toString()},
                {b.airportTitle, expected.value(QLatin1String(b.airportKey)).toString()},
                {"Time", expected.value(QLatin1String(b.timeKey)).toString()},
            };
            for (const auto &[title, text] : columns) {
                SCOPED_TRACE(title);
                ASSERT_FALSE(text.isEmpty());
                ASSERT_EQ(shown.count(QString::fromLatin1(title)), 1u);
                const Halves &halves = shown.at(QString::fromLatin1(title));
                EXPECT_EQ(halves.top, QStringList{text});
                EXPECT_EQ(halves.bottom, QStringList{text});
            }
        }
    }
}

} // namespace
