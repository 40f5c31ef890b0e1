// The filter screen through the screen: rows bound to the filter values and saved on every
// edit, the number rows' and squawk's validation, capitals as typed, metric captions, the
// switch, and the purge asked for on close.
#include "screens/filters/filterViewController.h"
#include "tests/screens_settings/SettingsTestSupport.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace {

using settings::test::cellAt;
using settings::test::spinUntil;

class FilterScreen : public ::testing::Test, protected settings::test::PresentedScreen
{
protected:
    void SetUp() override { platform::TableView::setAnimationsEnabled(false); }
    void TearDown() override { kvSettingsManager::sharedInstance().setMeasureType(0); }

    void open()
    {
        screen = new filterViewController;
        screen->setFilterObject(&filter);
        present(screen);
    }

    platform::TextField *field(int row)
    {
        cellAt(screen->tableView(), {0, row});
        return screen->fieldAt(row);
    }

    // Types into a row's field as a user does.
    void type(int row, const QString &text)
    {
        platform::TextField *f = field(row);
        ASSERT_TRUE(f);
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }

    kvFilterManager filter;
    filterViewController *screen = nullptr;
};

// Every row shows its filter value; typing stores it (validated) and saves at once.
TEST_F(FilterScreen, FieldsAreBoundValidatedAndSavedAtOnce)
{
    filter.setKvTypeFilter(QStringLiteral("B738"));
    filter.setKvMaxSpeed(QStringLiteral("450"));
    open();
    EXPECT_EQ(field(0)->text(), QStringLiteral("B738"));
    EXPECT_EQ(field(7)->text(), QStringLiteral("450"));
    EXPECT_EQ(field(1)->placeholderText(), QStringLiteral("..."));

    const struct {
        int row;
        const char *caption;
        const char *typed;
        const char *kept;
        kvFilterManager::Text (kvFilterManager::*getter)() const;
        const char *key;
    } rows[] = {
        {0, "Aircraft Type", "a32n", "A32N", &kvFilterManager::kvTypeFilter, "kvTypeFilter"},
        {1, "Squawk", "78a1234", "7123", &kvFilterManager::kvSquawkFilter, "kvSquawkFilter"},
        {2, "Airline Code", "baw", "BAW", &kvFilterManager::kvAirlineFilter, "kvAirlineFilter"},
        {3, "Airport Filter", "lhr", "LHR", &kvFilterManager::kvRouteFilter, "kvRouteFilter"},
        {4, "Minimum Altitude (ft)", "1o000", "1000", &kvFilterManager::kvMinHeight, "kvMinHeight"},
        {5, "Maximum Altitude (ft)", "-35000", "35000", &kvFilterManager::kvMaxHeight, "kvMaxHeight"},
        {6, "Minimum Speed (kts)", "2.50", "250", &kvFilterManager::kvMinSpeed, "kvMinSpeed"},
        {7, "Maximum Speed (kts)", "5 00", "500", &kvFilterManager::kvMaxSpeed, "kvMaxSpeed"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(cellAt(screen->tableView(), {0, r.row})->textLabel()->text(), QString::fromUtf8(r.caption));
        type(r.row, QString::fromUtf8(r.typed));
        EXPECT_EQ(field(r.row)->text(), QString::fromUtf8(r.kept));
        EXPECT_EQ((filter.*r.getter)(), QString::fromUtf8(r.kept));
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey(QString::fromUtf8(r.key)), QString::fromUtf8(r.kept));
    }
    EXPECT_EQ(field(1)->keyboardType(), platform::KeyboardType::NumberPad);
    EXPECT_EQ(field(0)->keyboardType(), platform::KeyboardType::Default);
    screenshot(QStringLiteral("filters.png"));
}

// A click on a row's caption, or on the empty part of the row before its field, puts the
// cursor in that row's field, as in a desktop form.
TEST_F(FilterScreen, ClickAnywhereOnARowEditsItsField)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const int rowCount = screen->tableView()->numberOfRowsInSection(0);
    ASSERT_EQ(rowCount, 8);
    for (int row = 0; row < rowCount; ++row) {
        for (const bool onCaption : {true, false}) {
            SCOPED_TRACE(testing::Message() << "row " << row << (onCaption ? " caption" : " blank"));
            platform::TableViewCell *cell = cellAt(screen->tableView(), {0, row});
            ASSERT_TRUE(cell);
            screen->tableView()->setFocus();
            platform::TextField *f = screen->fieldAt(row);
            ASSERT_TRUE(f);
            ASSERT_FALSE(f->hasFocus());
            const QPoint at = onCaption ? cell->textLabel()->mapTo(cell, cell->textLabel()->rect().center())
                                        : f->mapTo(cell, QPoint(-8, f->height() / 2));
            QTest::mouseClick(cell, Qt::LeftButton, {}, at);
            EXPECT_TRUE(spinUntil([&] { return f->hasFocus(); }));
        }
    }
    screenshot(QStringLiteral("filters_row_clicked.png"));
}

// With metric measurements the altitude and speed captions read metres and km/h.
TEST_F(FilterScreen, MetricCaptions)
{
    kvSettingsManager::sharedInstance().setMeasureType(1);
    open();
    const char *captions[] = {"Minimum Altitude (m)", "Maximum Altitude (m)", "Minimum Speed (kph)",
                              "Maximum Speed (kph)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cellAt(screen->tableView(), {0, 4 + i})->textLabel()->text(), QString::fromUtf8(captions[i]));
    EXPECT_EQ(cellAt(screen->tableView(), {0, 1})->textLabel()->text(), QStringLiteral("Squawk"));
}

// Opened with the filter on, the switch is on; switching it off acts at once; closing asks the
// map screens once to purge and refill their markers.
TEST_F(FilterScreen, SwitchAndPurgeOnClose)
{
    filter.setKvFilterSet(true);
    int purges = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kvLiveDataManager::kPurgePlanesNotification, nullptr, [&](const platform::Notification &) { ++purges; });
    open();
    EXPECT_EQ(screen->title(), QStringLiteral("Filters"));
    platform::Switch *toggle = screen->toggleSwitch();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isOn());
    settings::test::click(toggle);
    EXPECT_FALSE(filter.isKvFilterSet());
    EXPECT_EQ(purges, 0);
    screen->closePress();
    EXPECT_EQ(purges, 1);
    EXPECT_TRUE(spinUntil([&] { return dismissed(); }));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
