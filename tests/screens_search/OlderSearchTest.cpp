// The older search screen: the whole and the nearby list, the sort control, typing narrows the
// list in a results table, and a picked row is the aircraft of the table it was drawn in.
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "screens/oldsearch/searchTableCell.h"
#include "screens/oldsearch/searchTableView.h"
#include "tests/screens_search/PlaneListTestSupport.h"

#include <QTest>

using searchtest::spinUntil;

namespace {

// Each test starts and ends with display type 0, because the setting lives on a shared singleton
// that outlives the fixture. A test that switches it to 1, as NearbyAndDoneAndTheSortControl does,
// would otherwise change the sort key that later tests expect.
class OlderSearchTest : public searchtest::PlaneListWorld {
protected:
    void SetUp() override
    {
        PlaneListWorld::SetUp();
        kvSettingsManager::sharedInstance().setDisplayType(0);
    }
    void TearDown() override
    {
        kvSettingsManager::sharedInstance().setDisplayType(0);
        PlaneListWorld::TearDown();
    }

    // The screen reads the fixture's own feed, reports picks to the fake map and takes the nearby
    // box. The spin waits for listContent to fill, so every test begins with all seven aircraft
    // listed.
    void open()
    {
        search = new searchTableView;
        search->setContext(contextWithFeed());
        search->setDelegate(map);
        search->setBoundsArray(box);
        navigation = present(search);
        ASSERT_TRUE(spinUntil([&] { return !search->listContent().empty(); }));
    }

    // The field gets focus before its text changes, and pending events run afterwards, so the
    // filter has run before the caller checks filteredListContent. An empty QString ends the
    // search.
    void type(const QString &text)
    {
        search->searchBar()->setFocus();
        search->searchBar()->setText(text);
        QCoreApplication::processEvents();
    }

    // Rows are addressed in section 0. qobject_cast yields nullptr for a cell of another class,
    // and callers assert on that before using it.
    searchTableCell *cellAt(platform::TableView *table, int row)
    {
        return qobject_cast<searchTableCell *>(table->cellForRowAtIndexPath({0, row}));
    }

    searchTableView *search = nullptr;
    platform::NavigationController *navigation = nullptr;
};

TEST_F(OlderSearchTest, OpensOnEveryAircraftByRegistration)
{
    open();
    // Registration order with segment 0 comes from display type 0, which SetUp sets.
    EXPECT_EQ(search->title(), "Search");
    EXPECT_EQ(regs(search->listContent()),
              (QStringList{"EI-DDD", "G-AAAA", "G-BBBB", "G-CCCC", "N1EEE", "N2GGG", "ZK-FFF"}));
    EXPECT_EQ(search->filterButton()->title(), "Nearby");
    EXPECT_EQ(search->segmentedSort()->selectedSegmentIndex(), 0);
    EXPECT_EQ(search->segmentedSort()->titleForSegmentAtIndex(1), "Flight Number");
    EXPECT_EQ(search->listTableView()->numberOfRowsInSection(0), 7);
    EXPECT_EQ(search->searchBar()->placeholderText(), "Search registration, flight no, callsign");
    save(navigation->view(), QStringLiteral("older_search_list.png"));
}

TEST_F(OlderSearchTest, NearbyAndDoneAndTheSortControl)
{
    kvSettingsManager::sharedInstance().setDisplayType(1);
    open();
    // The first trigger switches to nearby, which holds only the three aircraft inside the 50..52
    // N, 1 W..1 E box, still by registration. The sort control is disabled while nearby is shown.
    search->filterButton()->trigger();
    EXPECT_TRUE(search->localFilter());
    EXPECT_EQ(regs(search->listContent()), (QStringList{"G-AAAA", "G-BBBB", "G-CCCC"}));
    EXPECT_FALSE(search->segmentedSort()->isEnabled());
    EXPECT_EQ(search->filterButton()->title(), "Done");
    save(navigation->view(), QStringLiteral("older_search_nearby.png"));

    // Done: every aircraft, by callsign since the labels show flight numbers.
    search->filterButton()->trigger();
    EXPECT_FALSE(search->localFilter());
    EXPECT_EQ(search->segmentedSort()->selectedSegmentIndex(), 1);
    EXPECT_TRUE(search->segmentedSort()->isEnabled());
    EXPECT_EQ(search->filterButton()->title(), "Nearby");
    // Callsign order: AAL5, ANZ6, BAW1, BAW3, EZY22, RYR4, UAL7.
    EXPECT_EQ(regs(search->listContent()),
              (QStringList{"N1EEE", "ZK-FFF", "G-AAAA", "G-CCCC", "G-BBBB", "EI-DDD", "N2GGG"}));
}

TEST_F(OlderSearchTest, SortChangeReturnsToTheWholeList)
{
    open();
    platform::SegmentedControl *sort = search->segmentedSort();
    // Segment 1 sorts by planeFlightNo, which holds the callsign, so AAL5 (N1EEE) comes first.
    QTest::mouseClick(sort, Qt::LeftButton, {}, sort->segmentRect(1).center());
    EXPECT_EQ(search->listContent().front()->planeFlightNo(), "AAL5");

    // Nearby keeps the sort key; the control cannot be used meanwhile.
    search->toggleLocalArea();
    ASSERT_TRUE(search->localFilter());
    EXPECT_EQ(regs(search->listContent()), (QStringList{"G-AAAA", "G-CCCC", "G-BBBB"})); // BAW1, BAW3, EZY22
    // The click lands on a disabled control, so nothing changes and nearby stays on.
    QTest::mouseClick(sort, Qt::LeftButton, {}, sort->segmentRect(0).center());
    EXPECT_TRUE(search->localFilter());

    // Setting the index in code and calling segmentChange directly goes around the disabled
    // control. A sort change leaves nearby and reloads the whole list, all seven rows.
    sort->setSelectedSegmentIndex(0);
    search->segmentChange();
    EXPECT_FALSE(search->localFilter());
    EXPECT_EQ(search->filterButton()->title(), "Nearby");
    EXPECT_EQ(regs(search->listContent()).front(), "EI-DDD");
    EXPECT_EQ(search->listContent().size(), rows.size());
}

TEST_F(OlderSearchTest, TypingListsMatchesInListOrderAndARowIsTheAircraftOfItsTable)
{
    open();
    type(QStringLiteral("ba"));
    // G-AAAA (BA1), G-CCCC (BA3): flight numbers; EZY22 does not begin with BA.
    EXPECT_EQ(regs(search->filteredListContent()), (QStringList{"G-AAAA", "G-CCCC"}));
    ASSERT_TRUE(search->searchResultsTableView()->isVisible());
    EXPECT_EQ(search->searchResultsTableView()->numberOfRowsInSection(0), 2);
    searchTableCell *second = cellAt(search->searchResultsTableView(), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->regLabel()->text(), "G-CCCC");
    // "g-" matches the registrations, listed in list order rather than in typed-match order.
    type(QStringLiteral("g-"));
    EXPECT_EQ(regs(search->filteredListContent()), (QStringList{"G-AAAA", "G-BBBB", "G-CCCC"}));
    type(QStringLiteral("ezy"));
    EXPECT_EQ(regs(search->filteredListContent()), (QStringList{"G-BBBB"}));
    save(navigation->view(), QStringLiteral("older_search_results.png"));

    // Row 0 of the results is G-BBBB, row 0 of the list under it is EI-DDD.
    search->didSelectRowAtIndexPath(search->searchResultsTableView(), {0, 0});
    // The delegate gets the aircraft of the results table named in the call, G-BBBB, not EI-DDD
    // from the list row beneath it.
    ASSERT_EQ(map->selectedPlanes.size(), 1u);
    EXPECT_EQ(map->selectedPlanes[0]->planeReg(), "G-BBBB");
    // A successful pick dismisses the whole presented navigation controller.
    EXPECT_TRUE(spinUntil([&] { return map->presentedViewController() == nullptr; }));
}

TEST_F(OlderSearchTest, MatchesTheStartOfAFieldIgnoringCaseAndAccents)
{
    open();
    // Each phrase is matched against the start of the registration, callsign or flight number.
    // Matches keep registration order, so "n" yields N1EEE and N2GGG by registration and ZK-FFF
    // through NZ6.
    const struct {
        const char *phrase;
        QStringList expected;
    } cases[] = {
        // The start of a registration, flight number or callsign.
        {"ba", {"G-AAAA", "G-CCCC"}},
        {"BAW", {"G-AAAA", "G-CCCC"}},
        {"u20", {"G-BBBB"}},
        {"g-b", {"G-BBBB"}},
        {"ezy22", {"G-BBBB"}},
        {"n", {"N1EEE", "N2GGG", "ZK-FFF"}}, // N1EEE, N2GGG by registration; NZ6 by flight number
        // Inside a field, or longer than it: no match.
        {"aw", {}},
        {"2022", {}},
        {"ddd", {}},
        {"-", {}},
        {"baw11", {}},
        {"g-aaaaa", {}},
        // Accents and case in the typed text do not count.
        {"b\u00e1", {"G-AAAA", "G-CCCC"}},
        {"\u00c9ZY", {"G-BBBB"}},
        {"\u00f11", {"N1EEE"}},
        {"\u00cbI-D", {"EI-DDD"}},
        {"\u01f5-c", {"G-CCCC"}},
    };
    for (const auto &c : cases) {
        const QString phrase = QString::fromUtf8(c.phrase);
        SCOPED_TRACE(phrase.toStdString());
        type(phrase);
        EXPECT_EQ(regs(search->filteredListContent()), c.expected);
        // The results table shows exactly the matches, so an empty result means zero rows.
        EXPECT_EQ(search->searchResultsTableView()->numberOfRowsInSection(0), int(c.expected.size()));
    }
}

TEST_F(OlderSearchTest, ARowOfTheListSelectsItsAircraft)
{
    open();
    type(QStringLiteral("ezy"));
    // The list under the results keeps its full content while a search runs, so its row 0 is still
    // EI-DDD.
    search->didSelectRowAtIndexPath(search->listTableView(), {0, 0});
    ASSERT_EQ(map->selectedPlanes.size(), 1u);
    EXPECT_EQ(map->selectedPlanes[0]->planeReg(), "EI-DDD");
}

TEST_F(OlderSearchTest, EmptiedFieldEndsTheSearchAndHidesTheFieldAboveTheFirstRow)
{
    open();
    type(QStringLiteral("ba"));
    ASSERT_TRUE(search->searchResultsTableView()->isVisible());
    // Clearing the text empties the matches and hides the results table.
    type(QString());
    EXPECT_TRUE(search->filteredListContent().empty());
    EXPECT_FALSE(search->searchResultsTableView()->isVisible());
    emit search->searchBar()->editingFinished();
    // After editing ends, the list scrolls by the bar height, which puts the field above the first
    // row.
    EXPECT_TRUE(spinUntil([&] { return search->listTableView()->contentOffset().y() == searchTableView::kSearchBarHeight; }));
}

TEST_F(OlderSearchTest, AnAircraftGoneFromTheStoreIsNotSelected)
{
    open();
    std::vector<FeedRow> without(rows.begin(), rows.end());
    // rows[3] is EI-DDD. The store loses it while the list still shows it in row 0.
    without.erase(without.begin() + 3); // 4CA004, EI-DDD
    setRows(without);
    search->didSelectRowAtIndexPath(search->listTableView(), {0, 0});
    EXPECT_TRUE(map->selectedPlanes.empty());
    QTest::qWait(50);
    // A failed pick keeps the screen presented so another row can be chosen; the short wait gives
    // a dismissal time to show up if one were queued.
    EXPECT_EQ(map->presentedViewController(), navigation);
}

TEST_F(OlderSearchTest, AClosedMapScreenIsNotCalledBack)
{
    open();
    auto *other = new searchtest::FakeMapScreen;
    search->setDelegate(other);
    delete other;
    // The delegate is not kept once its object is destroyed: searchDelegate reads nullptr after
    // the delete.
    EXPECT_EQ(search->searchDelegate(), nullptr);
    search->didSelectRowAtIndexPath(search->listTableView(), {0, 0});
    EXPECT_TRUE(map->selectedPlanes.empty());
    // With no delegate, the pick reaches no map, yet the screen still closes.
    EXPECT_TRUE(spinUntil([&] { return map->presentedViewController() == nullptr; }));
}

TEST_F(OlderSearchTest, FlightLabelShowsTheFlightNumberOnlyWhenLongerThanThree)
{
    // The first argument is the flight number and the second the callsign. The flight number is
    // shown, with " / " before the callsign, only when longer than three characters; "BA1" (3) and
    // "" drop out.
    EXPECT_EQ(searchTableCell::flightText("BAW123", "BAW123A"), "BAW123 / BAW123A");
    EXPECT_EQ(searchTableCell::flightText("BA1", "BAW1"), "BAW1");
    EXPECT_EQ(searchTableCell::flightText("", "BAW1"), "BAW1");
    open();
    searchTableCell *cell = cellAt(search->listTableView(), 4); // N1EEE, AA5 / AAL5
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->flightNoLabel()->text(), "AAL5");
    // "u2" matches only U2022, the flight number of G-BBBB, whose five characters make the label
    // "U2022 / EZY22".
    type(QStringLiteral("u2"));
    cell = cellAt(search->searchResultsTableView(), 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->flightNoLabel()->text(), "U2022 / EZY22");
    EXPECT_EQ(cell->typeLabel()->text(), "A320");
    EXPECT_EQ(cell->routeLabel()->text(), "LHR-JFK");
}

} // namespace
