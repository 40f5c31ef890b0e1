/*
 * Tests AppDelegate::versionCheck, which records each started bundle version under a defaults key,
 * seeds bookmarks into the store from managedObjectContext, and applies settings guarded by the
 * two 3.4.0 flags. Each test prepares state through UserDefaults, DeviceInfo and the bookmark
 * store, then calls versionCheck and inspects three things: the settings (both in
 * kvSettingsManager's memory and as integers in the defaults), the store's contents, and the
 * version list. The fixture's members are process-wide singletons, so state one test writes stays
 * visible to later tests. TearDown restores only DeviceInfo's overrides, such as multitasking and
 * bundle version.
 */
#include "app/AppDelegate.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/BookmarkStore.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QDir>

using Setting = kvSettingsManager::Setting;

namespace {

// Reads the bookmark names back in the order fetchEvents returns them, so a comparison checks both
// which bookmarks exist and their order.
QStringList names(platform::BookmarkStore *store)
{
    QStringList out;
    for (const auto &event : store->fetchEvents())
        out << event.name;
    return out;
}

// Builds the same kind of name list from a seed list instead of a store; adding two such lists
// gives the order expected after both seedings.
QStringList seedNames(const QList<platform::BookmarkEvent> &events)
{
    QStringList out;
    for (const auto &event : events)
        out << event.name;
    return out;
}

// Reads the persisted integer under the same key kvSettingsManager uses, so a test can tell that a
// value reached the defaults and not only the manager in memory.
qint64 storedInteger(Setting setting)
{
    return platform::UserDefaults::standard().integerForKey(kvSettingsManager::key(setting));
}

// Both members are references to shared instances, not copies; setting a value through them
// changes what AppDelegate later reads.
class VersionSeeding : public ::testing::Test
{
protected:
    void TearDown() override { platform::DeviceInfo::reset(); }

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    kvSettingsManager &settings = kvSettingsManager::sharedInstance();
};

TEST_F(VersionSeeding, AFreshInstallSeedsSettingsAndEightBookmarks)
{
    // The fresh-install path runs twice, once for each multitasking answer, because MoveShips and
    // FAAData take their value from it. The keys and the store file are removed at the top of each
    // pass, so the second pass is again a fresh install.
    for (const bool multitasking : {true, false}) {
        SCOPED_TRACE(multitasking ? "multitasking" : "no multitasking");
        // A fresh install: no versions and an empty bookmark store.
        defaults.removeObjectForKey(AppDelegate::kPrevStartupVersionsKey);
        defaults.removeObjectForKey(AppDelegate::k340BookmarksKey);
        defaults.removeObjectForKey(AppDelegate::k340SettingsKey);
        // With the store file deleted before AppDelegate is built, the delegate opens an empty
        // store.
        QFile::remove(QDir(platform::dataDirectory()).filePath(QStringLiteral("locationDB.sqlite")));
        platform::DeviceInfo::setMultitaskingSupported(multitasking);
        AppDelegate delegate;
        delegate.versionCheck();

        // The fresh-install list comes before the 3.4.0 list: versionCheck adds both, and the
        // store returns them in insertion order.
        EXPECT_EQ(names(delegate.managedObjectContext()),
                  seedNames(AppDelegate::freshInstallBookmarks()) + seedNames(AppDelegate::bookmarks340()));
        // Every seeded bookmark, in the order it was added, with its place and span.
        const struct {
            const char *name;
            double lat, lon, latspan, lonspan;
        } seeded[] = {
            {"Amsterdam, Netherlands", 52.25, 4.75, 0.7, 0.88},
            {"London, UK", 51.47, -0.43, 0.71, 0.88},
            {"Los Angeles, USA", 34.01, -118.52, 7.59, 7.03},
            {"Melbourne, Australia", -38.109, 144.822, 7.18, 7.03},
            {"New York City, USA", 40.398, -73.671, 4.5845, 3.515625},
            {"São Paulo, Brazil", -22.999, -46.4625, 22.054, 14.0625},
            {"Hong Kong", 22.1722, 114.087, 5.57, 3.51625},
            {"Dubai, UAE", 25.295, 54.598, 10.873, 7.03125},
        };
        const QList<platform::BookmarkEvent> stored = delegate.managedObjectContext()->fetchEvents();
        // ASSERT, not EXPECT: the loop below indexes stored by position for all eight table rows
        // and must not run if fewer came back.
        ASSERT_EQ(stored.size(), std::size(seeded));
        for (size_t i = 0; i < std::size(seeded); ++i) {
            SCOPED_TRACE(seeded[i].name);
            // The cast bridges std::size's size_t to the qsizetype index QList::at takes.
            const platform::BookmarkEvent &event = stored.at(qsizetype(i));
            EXPECT_EQ(event.name, QString::fromUtf8(seeded[i].name));
            EXPECT_DOUBLE_EQ(event.lat, seeded[i].lat);
            EXPECT_DOUBLE_EQ(event.lon, seeded[i].lon);
            EXPECT_DOUBLE_EQ(event.latspan, seeded[i].latspan);
            EXPECT_DOUBLE_EQ(event.lonspan, seeded[i].lonspan);
        }
        // Saved: a new store on the same file holds them.
        EXPECT_EQ(platform::BookmarkStore(delegate.managedObjectContext()->filePath()).count(), 8);

        // m is 1 when the device can multitask, else 0. Only the two settings tied to multitasking
        // follow it; the other five are fixed values.
        const int m = multitasking ? 1 : 0;
        const std::pair<Setting, int> expected[] = {
            {Setting::MoveShips, m},    {Setting::FAAData, m},      {Setting::MapImplementationType, 0},
            {Setting::ICAOType, 1},     {Setting::DisplayType, 1},  {Setting::ShowFlightNo, 2},
            {Setting::oldIcons, 1},
        };
        for (const auto &[setting, value] : expected) {
            // Each setting is checked twice, in memory and in the defaults. The property name or
            // key is streamed into the failure message to show which of the seven differs.
            EXPECT_EQ(settings.value(setting), value) << kvSettingsManager::propertyName(setting).toStdString();
            EXPECT_EQ(storedInteger(setting), value) << kvSettingsManager::key(setting).toStdString();
        }
        EXPECT_TRUE(defaults.boolForKey(AppDelegate::k340BookmarksKey));
        EXPECT_TRUE(defaults.boolForKey(AppDelegate::k340SettingsKey));
        // After a fresh install the list holds exactly one entry, the running bundle version.
        EXPECT_EQ(defaults.arrayForKey(AppDelegate::kPrevStartupVersionsKey),
                  QVariantList{platform::DeviceInfo::bundleVersion()});
        // The seeding reached the disk: another defaults object on the file reads it.
        EXPECT_EQ(platform::UserDefaults(defaults.filePath()).integerForKey(QStringLiteral("kShowFlightNo")), 2);
    }
}

// A second versionCheck on the same build must leave the user's changes alone and must not record
// the build twice.
TEST_F(VersionSeeding, TheSameBuildAgainSeedsNothing)
{
    AppDelegate delegate;
    delegate.versionCheck();
    // The user's own choices since.
    settings.setDisplayType(0);
    defaults.setInteger(0, kvSettingsManager::key(Setting::DisplayType));
    platform::BookmarkStore *store = delegate.managedObjectContext();
    // Deleting one seeded bookmark and saving takes the count from eight to seven; any reseeding
    // would push it back up.
    ASSERT_TRUE(store->deleteEvent(store->fetchEvents().front().id));
    ASSERT_TRUE(store->save());

    delegate.versionCheck();
    EXPECT_EQ(settings.DisplayType(), 0);
    EXPECT_EQ(store->count(), 7);
    // Still one entry: a build already in the list is not appended again.
    EXPECT_EQ(defaults.arrayForKey(AppDelegate::kPrevStartupVersionsKey).size(), 1);
}

// A build missing from the version list counts as new. versionCheck appends it and resets FAAData
// from the multitasking answer, but the 3.4.0 flags keep the bookmarks and the other settings from
// being applied again.
TEST_F(VersionSeeding, ANewBuildResetsScheduledFlightsByTheDevice)
{
    AppDelegate delegate;
    delegate.versionCheck();
    // The user switched scheduled flights on; then a new build starts on a device that cannot
    // multitask.
    settings.setFAAData(1);
    // FAAData is written both to the manager and to the defaults, so the reset can be seen in
    // each.
    defaults.setInteger(1, QStringLiteral("kFAAData"));
    settings.setDisplayType(2);
    platform::DeviceInfo::setMultitaskingSupported(false);
    // 3.5.0 is not in the list yet, which after the first check holds only 3.4.0.
    platform::DeviceInfo::setBundleVersion(QStringLiteral("3.5.0"));
    delegate.versionCheck();
    EXPECT_EQ(settings.FAAData(), 0);
    EXPECT_EQ(storedInteger(Setting::FAAData), 0);
    EXPECT_EQ(settings.DisplayType(), 2) << "the 3.4.0 settings are applied once only";
    EXPECT_EQ(delegate.managedObjectContext()->count(), 8);
    EXPECT_EQ(defaults.arrayForKey(AppDelegate::kPrevStartupVersionsKey), (QVariantList{"3.4.0", "3.5.0"}));

    // Back to a build started before: nothing. An older build never started: an upgrade.
    settings.setFAAData(1);
    // 3.4.0 is already recorded, so versionCheck does nothing and the FAAData of 1 set just before
    // survives.
    platform::DeviceInfo::setBundleVersion(QStringLiteral("3.4.0"));
    delegate.versionCheck();
    EXPECT_EQ(settings.FAAData(), 1);
    // 3.3.0 is lower than both recorded builds but absent from the list, so it is handled as new:
    // FAAData drops to 0 and 3.3.0 goes at the end. The list therefore keeps start order and is
    // not sorted.
    platform::DeviceInfo::setBundleVersion(QStringLiteral("3.3.0"));
    delegate.versionCheck();
    EXPECT_EQ(settings.FAAData(), 0);
    EXPECT_EQ(defaults.arrayForKey(AppDelegate::kPrevStartupVersionsKey), (QVariantList{"3.4.0", "3.5.0", "3.3.0"}));
}

// An install from before the 3.4.0 flags existed: the fresh-install bookmarks are stored and a
// version list exists, but neither flag is set. Only the 3.4.0 bookmarks and settings are added.
TEST_F(VersionSeeding, AnUpgradeFromBeforeThe340KeysAddsTheirBookmarksAndSettingsOnce)
{
    AppDelegate delegate;
    platform::BookmarkStore *store = delegate.managedObjectContext();
    for (const auto &event : AppDelegate::freshInstallBookmarks())
        store->insertEvent(event);
    ASSERT_TRUE(store->save());
    // A non-empty list makes this an upgrade rather than a fresh install. The integer 5 checks
    // that entries which are not version strings are kept.
    defaults.setObject(QVariantList{"3.2.0", 5}, AppDelegate::kPrevStartupVersionsKey);
    // MoveShips is set to 0 beforehand so the check can show the upgrade path leaves it untouched.
    settings.setMoveShips(0);

    delegate.versionCheck();
    EXPECT_EQ(names(store), seedNames(AppDelegate::freshInstallBookmarks()) + seedNames(AppDelegate::bookmarks340()));
    // ShowFlightNo comes from the 3.4.0 settings, the same value of 2 a fresh install gets.
    EXPECT_EQ(settings.ShowFlightNo(), 2);
    EXPECT_EQ(settings.MoveShips(), 0) << "only a fresh install sets the moving icons";
    EXPECT_TRUE(defaults.boolForKey(AppDelegate::k340BookmarksKey));
    EXPECT_TRUE(defaults.boolForKey(AppDelegate::k340SettingsKey));
    // A value of another type in the list is kept; the build is added.
    EXPECT_EQ(defaults.arrayForKey(AppDelegate::kPrevStartupVersionsKey), (QVariantList{"3.2.0", 5, "3.4.0"}));
}

// Seeding skips any name already in the store. A fresh install with the user's own Hong Kong adds
// seven, for eight in all, not nine.
TEST_F(VersionSeeding, SeedingTwiceAddsNoBookmarkTwice)
{
    AppDelegate delegate;
    platform::BookmarkStore *store = delegate.managedObjectContext();
    // The user's own bookmark under a seeded name stays as it is.
    platform::BookmarkEvent own;
    own.name = QStringLiteral("Hong Kong");
    own.lat = 22.3;
    own.lon = 114.2;
    own.latspan = 0.1;
    own.lonspan = 0.1;
    store->insertEvent(own);
    ASSERT_TRUE(store->save());

    delegate.versionCheck();
    EXPECT_EQ(store->count(), 8);
    // The same seeding again (a lost defaults file, a 3.4.0 flag cleared): still eight.
    defaults.removeObjectForKey(AppDelegate::kPrevStartupVersionsKey);
    defaults.removeObjectForKey(AppDelegate::k340BookmarksKey);
    delegate.versionCheck();
    delegate.add340Bookmarks();
    EXPECT_EQ(store->count(), 8);
    const QList<platform::BookmarkEvent> stored = store->fetchEvents();
    // The user's Hong Kong is found by name; lat 22.3 rather than the seeded 22.1722 shows it was
    // not overwritten.
    const auto hongKong = std::find_if(stored.cbegin(), stored.cend(), [](const auto &e) { return e.name == "Hong Kong"; });
    ASSERT_NE(hongKong, stored.cend());
    EXPECT_DOUBLE_EQ(hongKong->lat, 22.3);
}

// When saving fails the bookmarks flag stays unset so a later start tries again, while the
// settings flag is set regardless.
TEST_F(VersionSeeding, AFailedSaveLeavesTheFlagUnsetForTheNextTry)
{
    // Registers the warning the store logs when it falls back to memory, so that warning does not
    // fail the test.
    korvane::test::expectWarning(QStringLiteral("kept in memory only for this run"));
    // A folder where the store's file should be: the store runs in memory and cannot save.
    ASSERT_TRUE(QDir(platform::dataDirectory()).mkpath(QStringLiteral("locationDB.sqlite")));
    AppDelegate delegate;
    ASSERT_FALSE(delegate.managedObjectContext()->isPersistent());
    // Clears what the delegate's construction logged, so only versionCheck's messages are counted
    // below.
    korvane::test::clearCapturedLog();
    delegate.versionCheck();
    EXPECT_FALSE(defaults.boolForKey(AppDelegate::k340BookmarksKey));
    EXPECT_TRUE(defaults.boolForKey(AppDelegate::k340SettingsKey));
    // Every failed save is logged, and the seeding goes on with the next bookmark.
    EXPECT_EQ(korvane::test::capturedLog().filter(QStringLiteral("The bookmark store is not open")).size(), 8);
    // The in-memory store still holds all eight for this run.
    EXPECT_EQ(delegate.managedObjectContext()->count(), 8);
}

} // namespace
