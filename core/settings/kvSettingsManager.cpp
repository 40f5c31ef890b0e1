/*
 * Holds the app's integer settings in memory, read from the user defaults once at construction and
 * decoded by each setting's encoding. The table gives each setting its stored key and encoding.
 * value()/setValue() touch only memory, and storeValue() also writes the encoded form back. A few
 * extra preferences (home location, plane details screen, search screen) are read and written
 * directly in the user defaults on every call.
 */
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/UserDefaults.h"

#include <limits>

namespace {

using Setting = kvSettingsManager::Setting;
using Encoding = kvSettingsManager::Encoding;

struct SettingInfo {
    Setting setting;
    const char *property;
    const char *key;
    Encoding encoding;
};

// Declared order; the key of each is "k" and the property name with a capital first letter,
// except kShowStoppedShips, kIdleTimerV3 and kTARNBETA.
constexpr SettingInfo kSettings[kvSettingsManager::kSettingCount] = {
    {Setting::MapImplementationType, "MapImplementationType", "kMapImplementationType", Encoding::Value},
    {Setting::ShowPlotLines, "ShowPlotLines", "kShowPlotLines", Encoding::NotOne},
    {Setting::MoveShips, "MoveShips", "kMoveShips", Encoding::Switch},
    {Setting::AutoRefresh, "AutoRefresh", "kAutoRefresh", Encoding::Inverted},
    {Setting::StoppedShips, "StoppedShips", "kShowStoppedShips", Encoding::Switch},
    {Setting::UserLocation, "UserLocation", "kUserLocation", Encoding::Switch},
    {Setting::MeasureType, "MeasureType", "kMeasureType", Encoding::Value},
    {Setting::MapType, "MapType", "kMapType", Encoding::Value},
    {Setting::DisplayType, "DisplayType", "kDisplayType", Encoding::Value},
    {Setting::ICAOType, "ICAOType", "kICAOType", Encoding::Switch},
    {Setting::ShowFlightNo, "ShowFlightNo", "kShowFlightNo", Encoding::Value},
    {Setting::FollowPlane, "FollowPlane", "kFollowPlane", Encoding::Switch},
    {Setting::IdleTimer, "IdleTimer", "kIdleTimerV3", Encoding::Inverted},
    {Setting::ShowVolcanoOverlay, "ShowVolcanoOverlay", "kShowVolcanoOverlay", Encoding::Value},
    {Setting::HistLine, "HistLine", "kHistLine", Encoding::NotOne},
    {Setting::PlaneColour, "PlaneColour", "kPlaneColour", Encoding::Value},
    {Setting::LocalTime, "LocalTime", "kLocalTime", Encoding::Inverted},
    {Setting::TARNTest, "TARNTest", "kTARNBETA", Encoding::ExactlyOne},
    {Setting::FAAData, "FAAData", "kFAAData", Encoding::ExactlyOne},
    {Setting::oldIcons, "oldIcons", "kOldIcons", Encoding::Value},
    {Setting::googleMapType, "googleMapType", "kGoogleMapType", Encoding::Value},
    {Setting::hideAirports, "hideAirports", "kHideAirports", Encoding::Value},
};

// Checked at compile time, so info() can index the table by the enum value with no search.
constexpr bool tableIsInDeclaredOrder()
{
    for (std::size_t i = 0; i < kvSettingsManager::kSettingCount; ++i) {
        if (static_cast<std::size_t>(kSettings[i].setting) != i)
            return false;
    }
    return true;
}
static_assert(tableIsInDeclaredOrder(), "settings table must follow the enum's order");

const SettingInfo &info(Setting setting)
{
    return kSettings[static_cast<std::size_t>(setting)];
}

// An integer stored in the user defaults is 64-bit; the settings are ints.
int clampToInt(qint64 v)
{
    // E.g. a stored 5000000000 becomes the largest int rather than wrapping.
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

const QString kHomeLocationKey = QStringLiteral("kvHomeLocation");
const QString kPlaneDetailsKey = QStringLiteral("kvPlaneDetailsScreen");
const QString kSearchScreenKey = QStringLiteral("useOldSearch");

} // namespace

kvSettingsManager &kvSettingsManager::sharedInstance()
{
    // Built once, on the first call, from the standard user defaults.
    static kvSettingsManager instance(platform::UserDefaults::standard());
    return instance;
}

kvSettingsManager::kvSettingsManager(const platform::UserDefaults &defaults)
{
    // Every key is read first, then the values are set.
    std::array<qint64, kSettingCount> stored{};
    for (std::size_t i = 0; i < kSettingCount; ++i)
        stored[i] = defaults.integerForKey(QString::fromLatin1(kSettings[i].key));
    for (std::size_t i = 0; i < kSettingCount; ++i)
        m_values[i].store(decodedValue(kSettings[i].setting, stored[i]), std::memory_order_relaxed);
}

QString kvSettingsManager::key(Setting setting)
{
    return QString::fromLatin1(info(setting).key);
}

QString kvSettingsManager::propertyName(Setting setting)
{
    return QString::fromLatin1(info(setting).property);
}

kvSettingsManager::Encoding kvSettingsManager::encoding(Setting setting)
{
    return info(setting).encoding;
}

int kvSettingsManager::decodedValue(Setting setting, qint64 stored)
{
    // Each encoding turns the stored number into the in-memory setting value. Only Value keeps the
    // number itself; every other encoding gives 0 or 1.
    switch (encoding(setting)) {
    case Encoding::Value:
        return clampToInt(stored);
    case Encoding::Switch:
        return stored != 0 ? 1 : 0;
    case Encoding::Inverted:
        // A stored 0 means on, so a setting saved as 0 reads as 1.
        return stored == 0 ? 1 : 0;
    case Encoding::NotOne:
        // Any stored number other than 1 means on, e.g. 0 and 2 both give 1.
        return stored != 1 ? 1 : 0;
    case Encoding::ExactlyOne:
        // Only a stored 1 means on; 2 gives 0.
        return stored == 1 ? 1 : 0;
    }
    return 0;
}

qint64 kvSettingsManager::encodedValue(Setting setting, int value)
{
    // The inverse of decodedValue for 0 and 1. For example, Inverted or NotOne store 1 as 0, which
    // decodes back to 1. Any non-zero value counts as on.
    switch (encoding(setting)) {
    case Encoding::Value:
        return value;
    case Encoding::Switch:
    case Encoding::ExactlyOne:
        return value != 0 ? 1 : 0;
    case Encoding::Inverted:
    case Encoding::NotOne:
        return value != 0 ? 0 : 1;
    }
    return 0;
}

int kvSettingsManager::value(Setting setting) const
{
    // Relaxed atomics keep each setting readable from any thread, but they give no ordering
    // between two different settings.
    return m_values[static_cast<std::size_t>(setting)].load(std::memory_order_relaxed);
}

void kvSettingsManager::setValue(Setting setting, int value)
{
    // Memory only; the user defaults keep the old value until storeValue() is called.
    m_values[static_cast<std::size_t>(setting)].store(value, std::memory_order_relaxed);
}

void kvSettingsManager::storeValue(Setting setting, int value)
{
    setValue(setting, value);
    // The value is written without synchronize(), unlike setPlaneDetails() and setSearchScreen().
    platform::UserDefaults::standard().setInteger(encodedValue(setting, value), key(setting));
}

bool kvSettingsManager::isHomeLocationSet() const
{
    const auto &defaults = platform::UserDefaults::standard();
    // The flag must both exist and read true.
    return defaults.hasKey(kHomeLocationKey) && defaults.boolForKey(kHomeLocationKey);
}

kvHomeRegion kvSettingsManager::getRegionForHomeLocation() const
{
    const auto &defaults = platform::UserDefaults::standard();
    kvHomeRegion region;
    // Read without checking isHomeLocationSet(), so callers check that first.
    region.centerLatitude = defaults.floatForKey(QStringLiteral("kvHomeLat"));
    region.centerLongitude = defaults.floatForKey(QStringLiteral("kvHomeLon"));
    region.latitudeSpan = defaults.floatForKey(QStringLiteral("kvHomeLatSpan"));
    region.longitudeSpan = defaults.floatForKey(QStringLiteral("kvHomeLonSpan"));
    return region;
}

bool kvSettingsManager::isMultitaskingCapable() const
{
    return platform::DeviceInfo::isMultitaskingSupported();
}

void kvSettingsManager::setPlaneDetails(int value)
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.setInteger(value, kPlaneDetailsKey);
    defaults.synchronize();
}

int kvSettingsManager::getPlaneDetails() const
{
    const auto &defaults = platform::UserDefaults::standard();
    // Only a stored 1 gives 1; a missing key or any other number gives 0.
    return defaults.hasKey(kPlaneDetailsKey) && defaults.integerForKey(kPlaneDetailsKey) == 1
        ? 1 : 0;
}

void kvSettingsManager::setSearchScreen(int value)
{
    auto &defaults = platform::UserDefaults::standard();
    // The raw value is stored and flushed at once; getSearchScreen() reads it back as 1 only when
    // it is exactly 1.
    defaults.setInteger(value, kSearchScreenKey);
    defaults.synchronize();
}

int kvSettingsManager::getSearchScreen() const
{
    const auto &defaults = platform::UserDefaults::standard();
    return defaults.hasKey(kSearchScreenKey) && defaults.integerForKey(kSearchScreenKey) == 1
        ? 1 : 0;
}
