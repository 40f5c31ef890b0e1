// The bookmarks screen through the screen: plain name order and the coordinate texts, a tap
// zooms the map and closes, deletion with the store saved (and a failed save kept pending), the
// house button of each row after a deletion, and "Use GPS for home location".
#include "screens/bookmarks/favouritesViewController.h"
#include "tests/screens_settings/SettingsTestSupport.h"

#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/InformationPanel.h"
#include "platform/ui/Label.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "ui/KVButton.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <memory>
#include <tuple>

namespace {

using platform::BookmarkEvent;
using settings::test::cellAt;
using settings::test::spinUntil;

// The map screen as the bookmarks see it.
class MapStandIn : public QObject, public FavoritesViewDelegate
{
public:
    void zoomMap(const BookmarkEvent &bookmark) override { zoomed.append(bookmark); }
    QList<BookmarkEvent> zoomed;
};

class BookmarksScreen : public ::testing::Test, protected settings::test::PresentedScreen
{
protected:
    void SetUp() override
    {
        platform::TableView::setAnimationsEnabled(false);
        path = QDir(dir.path()).filePath(QStringLiteral("locationDB.sqlite"));
        store = std::make_unique<platform::BookmarkStore>(path);
        for (const auto &[name, lat, lon] : {std::tuple{"b", 51.50012, -0.12749}, std::tuple{"A", 48.8566, 2.3522},
                                             std::tuple{"C", 40.7128, -74.006}})
            store->insertEvent({0, lat, lon, 0.5, 0.6, QString::fromUtf8(name)});
        ASSERT_TRUE(store->save());
    }

    void open()
    {
        screen = new favouritesViewController;
        screen->setManagedObjectContext(store.get());
        screen->setDelegate(&map);
        present(screen);
    }

    QStringList shownNames()
    {
        QStringList out;
        for (int row = 0; row < screen->eventTableView()->numberOfRowsInSection(0); ++row)
            out << cellAt(screen->eventTableView(), {0, row})->textLabel()->text();
        return out;
    }

    void deleteRow(int row)
    {
        platform::TableView *table = screen->eventTableView();
        table->selectRowAtIndexPath({0, row}, false, platform::TableViewScrollPosition::None);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Delete);
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<platform::BookmarkStore> store;
    MapStandIn map;
    favouritesViewController *screen = nullptr;
};

// Names in plain order (capitals first), with the coordinates to at most three decimals.
TEST_F(BookmarksScreen, ListsByNameInPlainOrder)
{
    store->insertEvent({0, 1, 2, 0.1, 0.1, QStringLiteral("<b>Kew</b> & Co")});
    open();
    EXPECT_EQ(shownNames(), (QStringList{"<b>Kew</b> & Co", "A", "C", "b"}));
    EXPECT_EQ(screen->title(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(cellAt(screen->eventTableView(), {0, 3})->detailTextLabel()->text(), QStringLiteral("51.5, -0.127"));
    EXPECT_EQ(screen->homeButton()->titleForState(platform::ControlStateNormal),
              QStringLiteral("Use GPS for home location"));
    screenshot(QStringLiteral("bookmarks.png"));
}

// The coordinates are the locale's decimal numbers, to at most three decimals.
TEST_F(BookmarksScreen, CoordinatesFollowTheLocale)
{
    store->insertEvent({0, -0.0001, 179.99951, 0.1, 0.1, QStringLiteral("D")});
    const QLocale previous;
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        const char *london;
        const char *edge;
    } cases[] = {
        {QLocale::English, QLocale::UnitedStates, "51.5, -0.127", "0, 180"},
        {QLocale::German, QLocale::Germany, "51,5, -0,127", "0, 180"},
        {QLocale::French, QLocale::France, "51,5, -0,127", "0, 180"},
    };
    open();
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(c.language, c.territory));
        SCOPED_TRACE(QLocale().name().toStdString());
        screen->eventTableView()->reloadData();
        // Rows: A, C, D, b.
        EXPECT_EQ(cellAt(screen->eventTableView(), {0, 3})->detailTextLabel()->text(), QString::fromUtf8(c.london));
        EXPECT_EQ(cellAt(screen->eventTableView(), {0, 2})->detailTextLabel()->text(), QString::fromUtf8(c.edge));
    }
    QLocale::setDefault(previous);
}

// "Edit" enters editing mode and becomes "Cancel"; "Cancel" leaves it and becomes "Edit". A row
// deleted meanwhile stays deleted.
TEST_F(BookmarksScreen, EditAndCancelSwitchTheModeAndKeepDeletions)
{
    open();
    platform::BarButtonItem *edit = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title(), QStringLiteral("Edit"));
    edit->trigger();
    EXPECT_TRUE(screen->eventTableView()->isEditing());
    platform::BarButtonItem *cancel = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->title(), QStringLiteral("Cancel"));
    deleteRow(0);
    ASSERT_TRUE(spinUntil([&] { return shownNames() == QStringList({"C", "b"}); }));
    cancel->trigger();
    EXPECT_FALSE(screen->eventTableView()->isEditing());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem()->title(), QStringLiteral("Edit"));
    EXPECT_EQ(shownNames(), QStringList({"C", "b"}));
    EXPECT_EQ(store->fetchEvents().size(), 2);
}

// A tap has the map show the bookmark and closes the screen.
TEST_F(BookmarksScreen, TapZoomsTheMapAndCloses)
{
    open();
    screen->didSelectRowAtIndexPath(screen->eventTableView(), {0, 1});
    ASSERT_EQ(map.zoomed.size(), 1);
    EXPECT_EQ(map.zoomed[0].name, QStringLiteral("C"));
    EXPECT_EQ(map.zoomed[0].lat, 40.7128);
    EXPECT_TRUE(spinUntil([&] { return dismissed(); }));
}

// After deleting the first of three, the deletion is saved and each remaining row's house button
// makes that row's bookmark the home location.
TEST_F(BookmarksScreen, DeleteThenEachHouseButtonSetsItsOwnRow)
{
    open();
    deleteRow(0);
    ASSERT_EQ(shownNames(), (QStringList{"C", "b"}));
    EXPECT_FALSE(store->hasChanges());
    EXPECT_EQ(platform::BookmarkStore(path).count(), 2);
    // The screen shows again (the list reloads, the cells are handed out anew).
    screen->viewWillAppear(false);

    auto &defaults = platform::UserDefaults::standard();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const BookmarkEvent expected = screen->eventsArray().at(row);
        auto *house = qobject_cast<platform::Button *>(cellAt(screen->eventTableView(), {0, row})->accessoryView());
        ASSERT_TRUE(house);
        QTest::mouseClick(house, Qt::LeftButton, {}, house->rect().center());
        EXPECT_FLOAT_EQ(defaults.floatForKey(QStringLiteral("kvHomeLat")), float(expected.lat));
        EXPECT_FLOAT_EQ(defaults.floatForKey(QStringLiteral("kvHomeLon")), float(expected.lon));
        EXPECT_FLOAT_EQ(defaults.floatForKey(QStringLiteral("kvHomeLatSpan")), 0.5f);
        EXPECT_FLOAT_EQ(defaults.floatForKey(QStringLiteral("kvHomeLonSpan")), 0.6f);
        EXPECT_TRUE(kvSettingsManager::sharedInstance().isHomeLocationSet());
        const platform::InformationPanel *panel = platform::InformationPanel::panelInView(screen->view());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->title(), QStringLiteral("Home Location Set"));
        EXPECT_TRUE(panel->subtitle().endsWith(expected.name));
        EXPECT_EQ(panel->hideAfter(), 2.0);
    }
}

// "Use GPS for home location" turns the home location off and leaves the stored region.
TEST_F(BookmarksScreen, GpsButtonUsesTheDevicePositionNextTime)
{
    open();
    screen->setHomeLocation(screen->eventsArray().at(0));
    ASSERT_TRUE(kvSettingsManager::sharedInstance().isHomeLocationSet());
    KVButton *gps = screen->homeButton();
    QTest::mouseClick(gps, Qt::LeftButton, {}, gps->rect().center());
    EXPECT_FALSE(kvSettingsManager::sharedInstance().isHomeLocationSet());
    EXPECT_FLOAT_EQ(platform::UserDefaults::standard().floatForKey(QStringLiteral("kvHomeLat")), 48.8566f);
    const platform::InformationPanel *panel = platform::InformationPanel::panelInView(screen->view());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->subtitle(), QStringLiteral("When you next start the app it will zoom to your GPS location."));
}

// A deletion the store cannot save is logged and stays pending; the row is gone.
TEST_F(BookmarksScreen, FailedSaveIsLoggedAndKeptPending)
{
    store.reset();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    korvane::test::FilePermissionsEnforced enforced;
    store = std::make_unique<platform::BookmarkStore>(path);
    ASSERT_FALSE(store->isWritable());
    open();
    korvane::test::clearCapturedLog();
    deleteRow(0);
    EXPECT_EQ(shownNames(), (QStringList{"C", "b"}));
    EXPECT_TRUE(store->hasChanges());
    EXPECT_EQ(store->count(), 2);
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("Bookmark deletion not saved")));
}

} // namespace
