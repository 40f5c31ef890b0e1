// The plane list grid: nearby and worldwide lists, header sorting, what the cells show and
// picking an aircraft (also one that has left the store since).
#include "core/search/QUILGridColumn.h"
#include "platform/ui/BarButtonItem.h"
#include "screens/grid/QUILGridViewController.h"
#include "tests/screens_search/PlaneListTestSupport.h"

#include <QHeaderView>
#include <cmath>
#include <QTableView>
#include <QTest>

using searchtest::spinUntil;

namespace {

using Field = QUILGridColumn::Field;

// Measure type is reset around each test on the shared settings.
// CellsShowThePresentValuesInTheChosenUnits switches it to 1 and expects the values to convert.
class PlaneGridTest : public searchtest::PlaneListWorld {
protected:
    void SetUp() override
    {
        PlaneListWorld::SetUp();
        kvSettingsManager::sharedInstance().setMeasureType(0);
    }
    void TearDown() override
    {
        kvSettingsManager::sharedInstance().setMeasureType(0);
        PlaneListWorld::TearDown();
    }

    // The bounds go in as given, including nullopt and non-finite values, so nearby's handling of
    // bad bounds can be checked. The grid opens in nearby mode.
    void open(std::optional<platform::GeoBounds> bounds)
    {
        grid = new QUILGridViewController;
        grid->setContext(contextWithFeed());
        grid->setDelegate(map);
        grid->setBoundsArray(bounds);
        navigation = present(grid);
    }

    // Columns are looked up by the field they show rather than by position. The result is -1 when
    // no column holds the field, which the sort test asserts against.
    int columnOf(Field field) const
    {
        const auto &columns = grid->columnArray();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].referenceObject() == field)
                return int(i);
        return -1;
    }

    QString cell(int row, Field field) const
    {
        // data() uses the display role, so this is the text the grid draws, including unit
        // conversion.
        return grid->gridView()->model()->index(row, columnOf(field)).data().toString();
    }

    // A real click on a header section or a data cell of the grid.
    void clickHeader(Field field)
    {
        QHeaderView *header = grid->gridView()->horizontalHeader();
        const int column = columnOf(field);
        // The column is scrolled into view so its header section is on screen. This is skipped on
        // an empty model, where index(0, column) would be invalid.
        if (grid->gridView()->model()->rowCount() > 0)
            grid->gridView()->scrollTo(grid->gridView()->model()->index(0, column));
        // The click lands 10 pixels into the section and halfway down the header, as a user's
        // click would.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
    void clickRow(int row)
    {
        QTableView *view = grid->gridView();
        // Column 0 of the row is hit at its centre. A row outside the viewport would give an empty
        // rect.
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    QUILGridViewController *grid = nullptr;
    platform::NavigationController *navigation = nullptr;
};

TEST_F(PlaneGridTest, OpensNearbyByRegistrationAndTogglesToEveryAircraft)
{
    open(box);
    EXPECT_EQ(grid->title(), "Plane List");
    EXPECT_TRUE(grid->localFilter());
    EXPECT_EQ(regs(grid->gridContent()), (QStringList{"G-AAAA", "G-BBBB", "G-CCCC"}));
    ASSERT_NE(grid->filterButton(), nullptr);
    EXPECT_EQ(grid->filterButton()->title(), "Global");
    EXPECT_EQ(grid->gridView()->model()->rowCount(), 3);
    // Twelve columns, one per Field listed in EveryColumnSortsAscendingThenDescending.
    EXPECT_EQ(grid->gridView()->model()->columnCount(), 12);

    grid->filterButton()->trigger();
    EXPECT_FALSE(grid->localFilter());
    EXPECT_EQ(grid->filterButton()->title(), "Nearby");
    EXPECT_EQ(regs(grid->gridContent()),
              (QStringList{"EI-DDD", "G-AAAA", "G-BBBB", "G-CCCC", "N1EEE", "N2GGG", "ZK-FFF"}));
    save(navigation->view(), QStringLiteral("plane_list_global.png"));

    grid->filterButton()->trigger();
    EXPECT_TRUE(grid->localFilter());
    EXPECT_EQ(grid->filterButton()->title(), "Global");
    EXPECT_EQ(grid->gridView()->model()->rowCount(), 3);
}

TEST_F(PlaneGridTest, NearbyNeedsFourFiniteBoundsAndTakesBothSidesOfTheAntimeridian)
{
    // Bounds use the same order as box {52, 50, 1, -1}, that is 52 N, 50 N, 1 E, 1 W. "across 180"
    // runs from 179 E east to 179 W. "past 180 unwrapped" writes that east edge as 181, which
    // wraps to -179. Either way, ZK-FFF (179.5) and N2GGG (-179.5) fall inside.
    const struct {
        const char *name;
        std::optional<platform::GeoBounds> bounds;
        QStringList expected;
    } cases[] = {
        {"no bounds", std::nullopt, {}},
        {"not a number", platform::GeoBounds{52, 50, std::nan(""), -1}, {}},
        {"infinite", platform::GeoBounds{52, -HUGE_VAL, 1, -1}, {}},
        {"across 180", platform::GeoBounds{0, -20, -179, 179}, {"N2GGG", "ZK-FFF"}},
        {"past 180 unwrapped", platform::GeoBounds{0, -20, 181, 179}, {"N2GGG", "ZK-FFF"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.bounds);
        EXPECT_EQ(regs(grid->gridContent()), c.expected);
        // The whole list ignores the bounds, so even the invalid cases show all seven aircraft.
        grid->toggleLocalArea();
        EXPECT_EQ(grid->gridContent().size(), rows.size()); // the whole list does not need bounds
        // Each case dismisses its screen and waits, so the next open presents onto an empty map.
        map->dismissViewController(false);
        ASSERT_TRUE(spinUntil([&] { return map->presentedViewController() == nullptr; }));
    }
}

TEST_F(PlaneGridTest, HeaderClicksSortAlternatelyAndTheListStays)
{
    open(box);
    clickHeader(Field::Altitude);
    // The first click gives ascending altitude: 12000, then the two at 35000.
    EXPECT_EQ(regs(grid->gridContent()), (QStringList{"G-AAAA", "G-BBBB", "G-CCCC"})); // 12000, 35000, 35000
    EXPECT_FALSE(grid->sortAscending());
    clickHeader(Field::Altitude);
    // G-BBBB and G-CCCC tie at 35000 and keep their relative order, so the sort is stable.
    EXPECT_EQ(regs(grid->gridContent()), (QStringList{"G-BBBB", "G-CCCC", "G-AAAA"})); // ties keep their order
    EXPECT_TRUE(grid->localFilter());
    EXPECT_EQ(grid->filterButton()->title(), "Global");

    // The third click sorts ascending again. The direction alternates across columns rather than
    // restarting for a new column.
    clickHeader(Field::PlaneFlightNo);
    EXPECT_EQ(regs(grid->gridContent()), (QStringList{"G-AAAA", "G-CCCC", "G-BBBB"})); // BAW1, BAW3, EZY22
    // A new list comes by registration; the direction carries on.
    grid->toggleLocalArea();
    ASSERT_EQ(grid->gridContent().size(), rows.size());
    EXPECT_EQ(regs(grid->gridContent()).first(), "EI-DDD");
    EXPECT_FALSE(grid->sortAscending());
    clickHeader(Field::Speed);
    ASSERT_EQ(grid->gridContent().size(), rows.size());
    // The fourth click is descending; ZK-FFF leads at 480 kt and N2GGG follows at 470 kt.
    EXPECT_EQ(regs(grid->gridContent()).first(), "ZK-FFF"); // 480 kt, descending
    save(navigation->view(), QStringLiteral("plane_list_sorted_by_speed.png"));
}

TEST_F(PlaneGridTest, EveryColumnSortsAscendingThenDescending)
{
    // Each column holds seven different values; numbers whose text order differs from their
    // value order (-10 and -10.5, 5000 and 12000, 95 and 200) show that numbers sort by value.
    struct Extra {
        const char *reg;
        double lat, altitude, speed, heading;
        const char *type, *route, *squawk;
    };
    const Extra extras[] = {
        {"G-CCCC", 51.0, 35000, 450, 10, "B738", "LHR-JFK", "7000"},
        {"G-AAAA", 50.0, 12000, 300, 200, "A320", "SOU-EDI", "1200"},
        {"G-BBBB", 52.0, 34000, 200, 95, "E190", "STN-BCN", "2000"},
        {"EI-DDD", 53.4, 20000, 380, 350, "B38M", "DUB-ORK", "0400"},
        {"N1EEE", 40.6, 5000, 95, 5, "A21N", "JFK-BOS", "4521"},
        {"ZK-FFF", -10.0, 39000, 480, 180, "B789", "AKL-NAN", "3312"},
        {"N2GGG", -10.5, 37000, 470, 270, "A359", "SFO-SYD", "6001"},
    };
    // Rows are matched by registration, and each field the table sorts on gets seven distinct
    // values before the store is rebuilt.
    std::vector<FeedRow> varied = rows;
    for (FeedRow &row : varied) {
        for (const Extra &e : extras) {
            if (row.planeReg != QLatin1String(e.reg))
                continue;
            row.lat = e.lat;
            row.altitude = e.altitude;
            row.speed = e.speed;
            row.heading = e.heading;
            row.planeType = QString::fromLatin1(e.type);
            row.planeRoute = QString::fromLatin1(e.route);
            row.squawk = QString::fromLatin1(e.squawk);
        }
    }
    setRows(varied);

    const struct {
        Field field;
        QStringList ascending;
    } cases[] = {
        {Field::AdsHex, {"G-AAAA", "G-BBBB", "G-CCCC", "EI-DDD", "N1EEE", "N2GGG", "ZK-FFF"}},
        {Field::PlaneReg, {"EI-DDD", "G-AAAA", "G-BBBB", "G-CCCC", "N1EEE", "N2GGG", "ZK-FFF"}},
        {Field::PlaneFlightNo, {"N1EEE", "ZK-FFF", "G-AAAA", "G-CCCC", "G-BBBB", "EI-DDD", "N2GGG"}},
        {Field::Lat, {"N2GGG", "ZK-FFF", "N1EEE", "G-AAAA", "G-CCCC", "G-BBBB", "EI-DDD"}},
        {Field::Lon, {"N2GGG", "N1EEE", "EI-DDD", "G-AAAA", "G-CCCC", "G-BBBB", "ZK-FFF"}},
        {Field::Altitude, {"N1EEE", "G-AAAA", "EI-DDD", "G-BBBB", "G-CCCC", "N2GGG", "ZK-FFF"}},
        {Field::Heading, {"N1EEE", "G-CCCC", "G-BBBB", "ZK-FFF", "G-AAAA", "N2GGG", "EI-DDD"}},
        {Field::Speed, {"N1EEE", "G-BBBB", "G-AAAA", "EI-DDD", "G-CCCC", "N2GGG", "ZK-FFF"}},
        {Field::PlaneType, {"N1EEE", "G-AAAA", "N2GGG", "EI-DDD", "G-CCCC", "ZK-FFF", "G-BBBB"}},
        {Field::PlaneRoute, {"ZK-FFF", "EI-DDD", "N1EEE", "G-CCCC", "N2GGG", "G-AAAA", "G-BBBB"}},
        {Field::Squawk, {"EI-DDD", "G-AAAA", "G-BBBB", "ZK-FFF", "N1EEE", "N2GGG", "G-CCCC"}},
        {Field::PlaneActualFlightNo, {"N1EEE", "G-AAAA", "G-CCCC", "EI-DDD", "ZK-FFF", "G-BBBB", "N2GGG"}},
    };
    open(box);
    grid->toggleLocalArea();
    // Every column has a case, so none goes unchecked.
    ASSERT_EQ(grid->gridView()->model()->columnCount(), int(std::size(cases)));
    for (const auto &c : cases) {
        const QString title =
            grid->gridView()->model()->headerData(columnOf(c.field), Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        ASSERT_GE(columnOf(c.field), 0);
        // Two clicks per case keep the alternation in step, so each case's first click is
        // ascending.
        clickHeader(c.field);
        EXPECT_EQ(regs(grid->gridContent()), c.ascending);
        clickHeader(c.field);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(regs(grid->gridContent()), descending);
        // What is shown follows the list.
        ASSERT_EQ(grid->gridView()->model()->rowCount(), int(descending.size()));
        // Row 0 of the model matches the head of gridContent, showing that the view is redrawn
        // from the sorted list.
        EXPECT_EQ(cell(0, Field::PlaneReg), descending.first());
    }
}

TEST_F(PlaneGridTest, CellsShowThePresentValuesInTheChosenUnits)
{
    open(box);
    EXPECT_EQ(cell(2, Field::PlaneReg), "G-CCCC");
    EXPECT_EQ(cell(2, Field::Altitude), "35000");
    EXPECT_EQ(cell(2, Field::Speed), "450");
    EXPECT_EQ(cell(2, Field::Lat), "51");
    EXPECT_EQ(cell(2, Field::Lon), "0.5");
    EXPECT_EQ(cell(2, Field::PlaneActualFlightNo), "BA3");
    EXPECT_EQ(grid->gridView()->model()->headerData(columnOf(Field::Squawk), Qt::Horizontal).toString(), "Squawk");
    kvSettingsManager::sharedInstance().setMeasureType(1);
    // Metres: 35000 ft × 0.3048 = 10668. Speed: 450 kt × 1.852 = 833.4, shown as 833.
    EXPECT_EQ(cell(2, Field::Altitude), "10668");
    EXPECT_EQ(cell(2, Field::Speed), "833");
    // The rows stay; the values are read when drawn.
    ASSERT_EQ(grid->gridContent().size(), 3u);
    grid->gridContent()[2]->setAltitude(1000);
    // The same row object, now at 1000 ft, reads 304.8 m, shown as 305. Cells read the plane when
    // drawn rather than when the list was built.
    EXPECT_EQ(cell(2, Field::Altitude), "305");
    save(navigation->view(), QStringLiteral("plane_list_nearby_metric.png"));
}

TEST_F(PlaneGridTest, ClickingARowSelectsThatAircraftAndClosesTheSearch)
{
    open(box);
    grid->toggleLocalArea();
    clickHeader(Field::Speed); // ascending: G-BBBB (200 kt), N1EEE (250 kt), ...
    ASSERT_GE(grid->gridContent().size(), 2u);
    ASSERT_EQ(regs(grid->gridContent()).at(1), "N1EEE");
    clickRow(1);
    ASSERT_EQ(map->selectedPlanes.size(), 1u);
    EXPECT_EQ(map->selectedPlanes[0]->planeReg(), "N1EEE");
    // The picked aircraft is the very object the store holds under hex A00005, not a copy made for
    // the grid.
    EXPECT_EQ(map->selectedPlanes[0], feed->getPlaneObject(QStringLiteral("A00005")));
    EXPECT_TRUE(spinUntil([&] { return map->presentedViewController() == nullptr; }));
}

TEST_F(PlaneGridTest, AnAircraftGoneFromTheStoreIsNotSelected)
{
    open(box);
    ASSERT_FALSE(grid->gridContent().empty());
    ASSERT_EQ(regs(grid->gridContent()).at(0), "G-AAAA");
    std::vector<FeedRow> without = rows;
    // rows[1] is G-AAAA. The store loses it while grid row 0 still shows it.
    without.erase(without.begin() + 1); // 400001, G-AAAA
    setRows(without);
    clickRow(0);
    EXPECT_TRUE(map->selectedPlanes.empty());
    QTest::qWait(50);
    EXPECT_EQ(map->presentedViewController(), navigation); // still open: pick another
    // Row 1 is G-BBBB, still in the store, so a second pick on the same open screen succeeds.
    clickRow(1);
    ASSERT_EQ(map->selectedPlanes.size(), 1u);
    EXPECT_EQ(map->selectedPlanes[0]->planeReg(), "G-BBBB");
}

TEST_F(PlaneGridTest, AClosedMapScreenIsNotCalledBack)
{
    open(box);
    auto *other = new searchtest::FakeMapScreen;
    grid->setDelegate(other);
    delete other;
    EXPECT_EQ(grid->searchDelegate(), nullptr);
    // The cell-selection entry point is called directly. With the delegate gone, no map gets the
    // plane, but the screen is still dismissed.
    grid->didSelectCell(1, 0);
    EXPECT_TRUE(map->selectedPlanes.empty());
    EXPECT_TRUE(spinUntil([&] { return map->presentedViewController() == nullptr; }));
}

} // namespace
