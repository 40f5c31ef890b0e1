/*
 * Checks that kvFilterManager keeps its filter texts in UserDefaults across a restart. The setters
 * change only the manager in memory, and saveSettings writes them out. relaunch stands in for the
 * restart: it calls UserDefaults::resetForTesting and loads the settings into a new manager. Texts
 * come back exactly as typed, and an absent text deletes its key. Stored values of other kinds
 * load as text or as absent, and the on/off switch is not restored.
 */
#include "core/filter/kvFilterManager.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::UserDefaults;

std::unique_ptr<kvFilterManager> relaunch()
{
    UserDefaults::resetForTesting();
    auto filter = std::make_unique<kvFilterManager>();
    filter->loadSettings();
    return filter;
}

TEST(FilterManager, TextsSurviveARelaunchUnchangedAndTheSwitchDoesNot)
{
    kvFilterManager filter;
    filter.setKvFilterSet(true);
    filter.setKvTypeFilter(QStringLiteral("B73, A32"));
    filter.setKvAirlineFilter(QStringLiteral("BAW,' OR 1=1 --"));
    filter.setKvRouteFilter(QString());            // an empty text stays empty
    filter.setKvSquawkFilter(QStringLiteral(" 7700 "));
    filter.setKvMinHeight(QStringLiteral("1000"));
    filter.setKvMaxHeight(QStringLiteral("abc"));  // kept as typed
    filter.setKvMinSpeed(std::nullopt);
    filter.setKvMaxSpeed(QStringLiteral("450.5"));
    filter.saveSettings();

    const auto loaded = relaunch();
    // The switch was set to true and saved above, yet loadSettings does not bring it back; only
    // the texts persist.
    EXPECT_FALSE(loaded->isKvFilterSet());
    const kvFilterManager::Values v = loaded->values();
    EXPECT_EQ(v.type, QStringLiteral("B73, A32"));
    // Quotes, commas and spaces in a filter text are stored and loaded verbatim, with no escaping
    // or trimming.
    EXPECT_EQ(v.airline, QStringLiteral("BAW,' OR 1=1 --"));
    ASSERT_TRUE(v.route.has_value());
    EXPECT_TRUE(v.route->isEmpty());
    EXPECT_EQ(v.squawk, QStringLiteral(" 7700 "));
    EXPECT_EQ(v.minHeight, QStringLiteral("1000"));
    EXPECT_EQ(v.maxHeight, QStringLiteral("abc"));
    EXPECT_FALSE(v.minSpeed.has_value());
    EXPECT_EQ(v.maxSpeed, QStringLiteral("450.5"));
}

TEST(FilterManager, AnAbsentTextRemovesItsKey)
{
    kvFilterManager filter;
    filter.setKvTypeFilter(QStringLiteral("B744"));
    filter.saveSettings();
    EXPECT_TRUE(UserDefaults::standard().hasKey(QStringLiteral("kvTypeFilter")));

    // Saving nullopt deletes the key instead of storing an empty string, so absent and empty stay
    // distinct after a load.
    filter.setKvTypeFilter(std::nullopt);
    filter.saveSettings();
    EXPECT_FALSE(UserDefaults::standard().hasKey(QStringLiteral("kvTypeFilter")));
    EXPECT_FALSE(relaunch()->kvTypeFilter().has_value());
}

TEST(FilterManager, StoredValuesOfOtherKindsLoadSafely)
{
    auto &defaults = UserDefaults::standard();
    // These keys are written with other value types: an integer loads as its decimal text "3000",
    // while a list and a bool both load as no value.
    defaults.setInteger(3000, QStringLiteral("kvMinHeight"));
    defaults.setObject(QVariantList{1, 2}, QStringLiteral("kvRouteFilter"));
    defaults.setBool(true, QStringLiteral("kvSquawkFilter"));

    const auto loaded = relaunch();
    EXPECT_EQ(loaded->kvMinHeight(), QStringLiteral("3000"));
    EXPECT_FALSE(loaded->kvRouteFilter().has_value());
    EXPECT_FALSE(loaded->kvSquawkFilter().has_value());
}

TEST(FilterManager, SettersChangeMemoryOnlyUntilSaved)
{
    kvFilterManager filter;
    filter.setKvSquawkFilter(QStringLiteral("7500"));
    EXPECT_EQ(filter.kvSquawkFilter(), QStringLiteral("7500"));
    // relaunch reads only what saveSettings wrote, so the unsaved 7500 is not seen there.
    EXPECT_FALSE(relaunch()->kvSquawkFilter().has_value());
}

} // namespace
