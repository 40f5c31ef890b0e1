/*
 * Checks how kvSettingsManager maps each Setting to a defaults key and an integer encoding, how it
 * decodes the integers it finds there when it is constructed, and how encodedValue writes them
 * back. The kKeyCases table drives the key, default and round-trip tests, while kStoredCases pins
 * down the decoding of odd stored numbers one encoding at a time. A manager built from
 * UserDefaults::standard() reads the store once, so the tests call relaunch() to see what a later
 * start would load, and setters change only that in-memory copy. The home-location, screen-choice
 * and multitasking tests go through sharedInstance(), whose getters read the defaults or device
 * state at each call.
 */
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Setting = kvSettingsManager::Setting;
using platform::UserDefaults;

// Writes the defaults to disk and loads a fresh store from them, as a relaunch would.
std::unique_ptr<kvSettingsManager> relaunch()
{
    // Syncing first lets the values set since the last write reach the file, so they survive the
    // reset that follows and the new store loads them.
    UserDefaults::standard().synchronize();
    UserDefaults::resetForTesting();
    return std::make_unique<kvSettingsManager>(UserDefaults::standard());
}

// One row per Setting: the defaults key it is stored under, how the stored integer is read, and
// what value() gives when the key is absent.
struct KeyCase {
    Setting setting;
    const char *key;
    kvSettingsManager::Encoding encoding;
    // This is 1 for the Inverted and NotOne settings and 0 for the rest. An absent key reads as 0,
    // and both of those encodings turn 0 into on.
    int valueWithNoKey;
};

// Lists every Setting exactly once. The static_assert in the first test checks only the count, not
// the order.
const KeyCase kKeyCases[] = {
    {Setting::MapImplementationType, "kMapImplementationType", kvSettingsManager::Encoding::Value, 0},
    {Setting::ShowPlotLines, "kShowPlotLines", kvSettingsManager::Encoding::NotOne, 1},
    {Setting::MoveShips, "kMoveShips", kvSettingsManager::Encoding::Switch, 0},
    {Setting::AutoRefresh, "kAutoRefresh", kvSettingsManager::Encoding::Inverted, 1},
    {Setting::StoppedShips, "kShowStoppedShips", kvSettingsManager::Encoding::Switch, 0},
    {Setting::UserLocation, "kUserLocation", kvSettingsManager::Encoding::Switch, 0},
    {Setting::MeasureType, "kMeasureType", kvSettingsManager::Encoding::Value, 0},
    {Setting::MapType, "kMapType", kvSettingsManager::Encoding::Value, 0},
    {Setting::DisplayType, "kDisplayType", kvSettingsManager::Encoding::Value, 0},
    {Setting::ICAOType, "kICAOType", kvSettingsManager::Encoding::Switch, 0},
    {Setting::ShowFlightNo, "kShowFlightNo", kvSettingsManager::Encoding::Value, 0},
    {Setting::FollowPlane, "kFollowPlane", kvSettingsManager::Encoding::Switch, 0},
    {Setting::IdleTimer, "kIdleTimerV3", kvSettingsManager::Encoding::Inverted, 1},
    {Setting::ShowVolcanoOverlay, "kShowVolcanoOverlay", kvSettingsManager::Encoding::Value, 0},
    {Setting::HistLine, "kHistLine", kvSettingsManager::Encoding::NotOne, 1},
    {Setting::PlaneColour, "kPlaneColour", kvSettingsManager::Encoding::Value, 0},
    {Setting::LocalTime, "kLocalTime", kvSettingsManager::Encoding::Inverted, 1},
    {Setting::TARNTest, "kTARNBETA", kvSettingsManager::Encoding::ExactlyOne, 0},
    {Setting::FAAData, "kFAAData", kvSettingsManager::Encoding::ExactlyOne, 0},
    {Setting::oldIcons, "kOldIcons", kvSettingsManager::Encoding::Value, 0},
    {Setting::googleMapType, "kGoogleMapType", kvSettingsManager::Encoding::Value, 0},
    {Setting::hideAirports, "kHideAirports", kvSettingsManager::Encoding::Value, 0},
};

TEST(SettingsManager, EverySettingHasItsKeyEncodingAndValueWithNoKey)
{
    // Fails the build when a Setting is added without a row here.
    static_assert(std::size(kKeyCases) == kvSettingsManager::kSettingCount);
    // Built over the defaults as the test starts, so value() shows what an absent key decodes to.
    const kvSettingsManager fresh(UserDefaults::standard());
    for (const KeyCase &c : kKeyCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(kvSettingsManager::key(c.setting), QString::fromLatin1(c.key));
        EXPECT_EQ(kvSettingsManager::encoding(c.setting), c.encoding);
        EXPECT_EQ(fresh.value(c.setting), c.valueWithNoKey);
    }
    // The named getters report the same decoded values as value(): AutoRefresh is on with no key
    // and MoveShips is off.
    EXPECT_EQ(fresh.AutoRefresh(), 1);
    EXPECT_EQ(fresh.MoveShips(), 0);
}

// A raw integer put under a setting's key, and the value() that a manager built afterwards must
// report.
struct StoredCase {
    const char *name;
    Setting setting;
    qint64 stored;
    int expected;
};

// Each group covers one encoding. Inverted is on only at 0, NotOne is off only at 1, ExactlyOne is
// on only at 1, and Switch is on for any nonzero number. Value passes the number through, clamped
// to the int range, so 1<<40 becomes INT_MAX.
const StoredCase kStoredCases[] = {
    {"inverted 1 is off", Setting::AutoRefresh, 1, 0},
    {"inverted 5 is off", Setting::AutoRefresh, 5, 0},
    {"inverted 0 is on", Setting::AutoRefresh, 0, 1},
    {"inverted idle timer 1 is off", Setting::IdleTimer, 1, 0},
    {"inverted local time 3 is off", Setting::LocalTime, 3, 0},
    {"not-1 2 is on", Setting::HistLine, 2, 1},
    {"not-1 1 is off", Setting::HistLine, 1, 0},
    {"not-1 -1 is on", Setting::ShowPlotLines, -1, 1},
    {"exactly-1 2 is off", Setting::FAAData, 2, 0},
    {"exactly-1 1 is on", Setting::FAAData, 1, 1},
    {"exactly-1 tarn 1 is on", Setting::TARNTest, 1, 1},
    {"switch 7 is on", Setting::MoveShips, 7, 1},
    {"switch -3 is on", Setting::StoppedShips, -3, 1},
    {"switch 0 is off", Setting::ICAOType, 0, 0},
    {"value 7 stays 7", Setting::DisplayType, 7, 7},
    {"value -2 stays -2", Setting::MeasureType, -2, -2},
    {"value beyond int saturates", Setting::PlaneColour, qint64(1) << 40, std::numeric_limits<int>::max()},
};

TEST(SettingsManager, StoredIntegersLoadByTheirEncoding)
{
    auto &defaults = UserDefaults::standard();
    // Each case builds its own manager after the write, because a manager reads the store only
    // when it is constructed. The written keys are left in place.
    for (const StoredCase &c : kStoredCases) {
        SCOPED_TRACE(c.name);
        defaults.setInteger(c.stored, kvSettingsManager::key(c.setting));
        const kvSettingsManager loaded(defaults);
        EXPECT_EQ(loaded.value(c.setting), c.expected);
    }
}

TEST(SettingsManager, WrittenEncodingRoundTripsThroughTheUserDefaults)
{
    // The choice 3 checks that the two-state encodings collapse any nonzero choice to 1, while
    // Value settings keep it.
    for (int value : {0, 1, 3}) {
        SCOPED_TRACE(value);
        for (const KeyCase &c : kKeyCases) {
            // encodedValue gives the integer to store for a choice, for example 0 for AutoRefresh
            // on, so loading must invert it back.
            UserDefaults::standard().setInteger(kvSettingsManager::encodedValue(c.setting, value),
                                                kvSettingsManager::key(c.setting));
        }
        const auto loaded = relaunch();
        for (const KeyCase &c : kKeyCases) {
            SCOPED_TRACE(c.key);
            // Value settings come back as written. Every other encoding holds only on or off, so 3
            // reads back as 1.
            const int expected = c.encoding == kvSettingsManager::Encoding::Value ? value : (value != 0 ? 1 : 0);
            EXPECT_EQ(loaded->value(c.setting), expected);
        }
    }
    // The stored forms of "off" for the keys that hold their off choice.
    EXPECT_EQ(kvSettingsManager::encodedValue(Setting::AutoRefresh, 0), 1);
    // An Inverted key stores 0 for on, and ExactlyOne stores 1 for on, the reverse of the decoding
    // checked in kStoredCases.
    EXPECT_EQ(kvSettingsManager::encodedValue(Setting::AutoRefresh, 1), 0);
    EXPECT_EQ(kvSettingsManager::encodedValue(Setting::HistLine, 0), 1);
    EXPECT_EQ(kvSettingsManager::encodedValue(Setting::FAAData, 1), 1);
}

TEST(SettingsManager, SettersChangeMemoryOnly)
{
    // Written straight to the defaults, so the first relaunch loads MoveShips as 1.
    UserDefaults::standard().setInteger(1, QStringLiteral("kMoveShips"));
    auto settings = relaunch();
    // Setters touch only this manager's copy; nothing here writes the defaults.
    settings->setMoveShips(0);
    settings->setDisplayType(2);
    EXPECT_EQ(settings->MoveShips(), 0);
    EXPECT_EQ(settings->DisplayType(), 2);

    // A second relaunch reloads from the defaults. MoveShips returns to its stored 1, and
    // DisplayType, which was never stored, returns to 0.
    settings = relaunch();
    EXPECT_EQ(settings->MoveShips(), 1);
    EXPECT_EQ(settings->DisplayType(), 0);
}

TEST(SettingsManager, HomeLocationNeedsTheFlagWhateverTheCoordinatesHold)
{
    auto &defaults = UserDefaults::standard();
    // The shared instance is fetched before the keys are written, so isHomeLocationSet() must read
    // the defaults on each call rather than a loaded copy.
    const auto &settings = kvSettingsManager::sharedInstance();
    defaults.setFloat(51.5f, QStringLiteral("kvHomeLat"));
    defaults.setFloat(-0.25f, QStringLiteral("kvHomeLon"));
    defaults.setFloat(2.0f, QStringLiteral("kvHomeLatSpan"));
    // Coordinates alone do not count: with no kvHomeLocation flag, the location is unset.
    EXPECT_FALSE(settings.isHomeLocationSet());

    defaults.setBool(false, QStringLiteral("kvHomeLocation"));
    EXPECT_FALSE(settings.isHomeLocationSet());

    defaults.setBool(true, QStringLiteral("kvHomeLocation"));
    EXPECT_TRUE(settings.isHomeLocationSet());
    // The region is built from the float keys, with 0 for any key that is absent, as the longitude
    // span's key is here.
    const kvHomeRegion region = settings.getRegionForHomeLocation();
    EXPECT_DOUBLE_EQ(region.centerLatitude, 51.5);
    EXPECT_DOUBLE_EQ(region.centerLongitude, -0.25);
    EXPECT_DOUBLE_EQ(region.latitudeSpan, 2.0);
    EXPECT_DOUBLE_EQ(region.longitudeSpan, 0.0); // missing key
}

TEST(SettingsManager, ScreenChoicesAreOneOnlyWhenStoredAsExactlyOne)
{
    auto &settings = kvSettingsManager::sharedInstance();
    // Both start at 0.
    EXPECT_EQ(settings.getSearchScreen(), 0);
    EXPECT_EQ(settings.getPlaneDetails(), 0);

    // The setters store the raw integer; only the getters apply the exactly-one rule. That is why
    // a stored 2 reads back as 0 while 1 reads back as 1.
    settings.setSearchScreen(1);
    settings.setPlaneDetails(2);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("useOldSearch")), 1);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("kvPlaneDetailsScreen")), 2);
    EXPECT_EQ(settings.getSearchScreen(), 1);
    EXPECT_EQ(settings.getPlaneDetails(), 0);
}

TEST(SettingsManager, MultitaskingFollowsTheDevice)
{
    const auto &settings = kvSettingsManager::sharedInstance();
    // The DeviceInfo override decides the answer. reset() restores the device's own value for
    // later tests.
    platform::DeviceInfo::setMultitaskingSupported(false);
    EXPECT_FALSE(settings.isMultitaskingCapable());
    platform::DeviceInfo::setMultitaskingSupported(true);
    EXPECT_TRUE(settings.isMultitaskingCapable());
    platform::DeviceInfo::reset();
}

} // namespace
