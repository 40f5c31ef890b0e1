// The airport board against the simulator: its rows, the turning rows, the status alternation,
// the swap of the boards and a tap on a tracked flight.
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "screens/board/KVFlapView.h"
#include "screens/board/QUILAirportViewCell.h"
#include "screens/board/QUILAirportViewController.h"
#include "tests/screens_search/SearchTestSupport.h"

#include <QDir>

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
    const feedsim::Row *inbound() const
    {
        const auto snap = server->snapshot();
        for (const feedsim::Row &row : snap->rows) {
            const auto &to = snap->fleet->airports()[size_t(row.leg->dest)];
            if (!row.leg->flightNo.empty() && to.iata.size() == 3
                && feed->getPlaneObject(QString::fromStdString(row.leg->airframe->hexText)))
                return &row;
        }
        return nullptr;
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
    clock->advance(0.25);
    EXPECT_EQ(cells[0]->animationState(), 1);
    EXPECT_EQ(cells[1]->animationState(), 0);
    clock->advance(0.1);
    EXPECT_EQ(cells[1]->animationState(), 1);
    EXPECT_EQ(cells[2]->animationState(), 0);
    clock->advance(2.0);
    // Mid-turn: the first row's new bottom half is folding down over the old one.
    ASSERT_TRUE(spinUntil([&] {
        return cells[0]->animationState() == 2 && cells[0]->bottomHalfBackView()
               && cells[0]->bottomHalfBackView()->angle() < 60;
    }, 2000));
    EXPECT_EQ(cells[0]->topHalfFrontView()->angle(), 90);
    save(QStringLiteral("airport_board_midflip.png"));
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(cells.begin(), cells.end(), [](auto *c) { return c->animationState() == 0; });
    }, 3000));
    for (QUILAirportViewCell *cell : cells) {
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
    ASSERT_TRUE(spinUntil([&] { return board->showTimeDiff(); }, 2000));
    EXPECT_EQ(first->statusTop()->text(), arrivals[0].etaDiff.value_or(QStringLiteral("N/A")));
    EXPECT_EQ(first->statusBottom()->text(), first->statusTop()->text());
    ASSERT_TRUE(spinUntil([&] { return first->statusTop()->textColor().alphaF() > 0.99; }, 2000));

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
    spinUntil([] { return false; }, 250);
    save(QStringLiteral("airport_board_swapping.png"));
    ASSERT_TRUE(spinUntil([&] { return !board->swapDisabled(); }, 2000));
    EXPECT_TRUE(board->isSwitching());
    save(QStringLiteral("airport_board_outbound.png"));
    clock->advance(3.9);
    EXPECT_FALSE(board->showTimeDiff());
    clock->advance(0.1);
    ASSERT_TRUE(spinUntil([&] { return board->showTimeDiff(); }, 2000));

    // Closing stops the alternation.
    board->viewWillDisappear(false);
    EXPECT_FALSE(board->isSwitching());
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
}

TEST_F(AirportBoardTest, FailedRequestLeavesTheBoardEmpty)
{
    const feedsim::Row *row = inbound();
    ASSERT_NE(row, nullptr);
    // A failed request: no rows and no no-flights label.
    feedsim::FaultSpec broken;
    broken.nonJson = true;
    server->setFault(feedsim::Endpoint::AirportBoard, broken);
    server->clearRecentRequests();
    open(airportOf(*row));
    ASSERT_TRUE(spinUntil([&] { return !server->recentRequests().empty(); }));
    spinUntil([] { return false; }, 150);
    EXPECT_FALSE(board->data().has_value());
    EXPECT_EQ(board->inboundTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(board->inboundNoFlightsLabel(), nullptr);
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

} // namespace
