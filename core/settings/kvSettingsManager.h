#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>

namespace platform {
class UserDefaults;
}

// Map region of the home location: centre and spans, in degrees.
struct kvHomeRegion {
    double centerLatitude = 0.0;
    double centerLongitude = 0.0;
    double latitudeSpan = 0.0;
    double longitudeSpan = 0.0;
};

// The user's settings for the whole process: 22 integer values read once from the user
// defaults when the store is first used and kept in memory. Setters change memory only; a
// writer that wants the change to survive a relaunch also writes the key itself, in the key's
// stored encoding (see encodedValue()).
//
// Thread-safe: values are read from any thread (the feed's queues read them) and replaced
// whole by a setter.
class kvSettingsManager
{
public:
    // The settings, in declared order.
    enum class Setting {
        MapImplementationType,
        ShowPlotLines,
        MoveShips,
        AutoRefresh,
        StoppedShips,
        UserLocation,
        MeasureType,
        MapType,
        DisplayType,
        ICAOType,
        ShowFlightNo,
        FollowPlane,
        IdleTimer,
        ShowVolcanoOverlay,
        HistLine,
        PlaneColour,
        LocalTime,
        TARNTest,
        FAAData,
        oldIcons,
        googleMapType,
        hideAirports,
    };
    static constexpr std::size_t kSettingCount = 22;

    // How the integer stored under a key becomes the setting's value (a missing key reads 0).
    enum class Encoding {
        Value,     // the integer unchanged
        Switch,    // 1 when the integer is not 0, else 0
        Inverted,  // 1 when the integer is 0, else 0 (the key holds the off choice)
        NotOne,    // 1 unless the integer is exactly 1 (the key holds 1 for off)
        ExactlyOne // 1 only when the integer is exactly 1
    };

    // The process-wide store, loaded from platform::UserDefaults::standard() on first use.
    static kvSettingsManager &sharedInstance();

    // A store loaded from the given defaults: all keys are read first, then the values set.
    // The application uses sharedInstance(); tests build one to model a relaunch.
    explicit kvSettingsManager(const platform::UserDefaults &defaults);
    kvSettingsManager(const kvSettingsManager &) = delete;
    kvSettingsManager &operator=(const kvSettingsManager &) = delete;

    // Table lookups.
    static QString key(Setting setting);          // "kMoveShips", "kIdleTimerV3", ...
    static QString propertyName(Setting setting); // "MoveShips", "IdleTimer", ...
    static Encoding encoding(Setting setting);
    // The value a stored integer gives, by the setting's encoding.
    static int decodedValue(Setting setting, qint64 stored);
    // The integer a writer stores for a value, by the setting's encoding: Inverted keys get 0
    // for on and 1 for off, NotOne keys 1 for off and 0 for on, ExactlyOne and Switch keys 1 for
    // on and 0 for off, Value keys the value itself.
    static qint64 encodedValue(Setting setting, int value);

    // Generic access (memory only).
    int value(Setting setting) const;
    void setValue(Setting setting, int value);
    // The value in memory and, in the key's encoding, in the standard user defaults.
    void storeValue(Setting setting, int value);

    // Named accessors of the 22 settings (memory only).
    int MapImplementationType() const { return value(Setting::MapImplementationType); }
    void setMapImplementationType(int v) { setValue(Setting::MapImplementationType, v); }
    int ShowPlotLines() const { return value(Setting::ShowPlotLines); }
    void setShowPlotLines(int v) { setValue(Setting::ShowPlotLines, v); }
    int MoveShips() const { return value(Setting::MoveShips); }
    void setMoveShips(int v) { setValue(Setting::MoveShips, v); }
    int AutoRefresh() const { return value(Setting::AutoRefresh); }
    void setAutoRefresh(int v) { setValue(Setting::AutoRefresh, v); }
    int StoppedShips() const { return value(Setting::StoppedShips); }
    void setStoppedShips(int v) { setValue(Setting::StoppedShips, v); }
    int UserLocation() const { return value(Setting::UserLocation); }
    void setUserLocation(int v) { setValue(Setting::UserLocation, v); }
    int MeasureType() const { return value(Setting::MeasureType); }
    void setMeasureType(int v) { setValue(Setting::MeasureType, v); }
    int MapType() const { return value(Setting::MapType); }
    void setMapType(int v) { setValue(Setting::MapType, v); }
    int DisplayType() const { return value(Setting::DisplayType); }
    void setDisplayType(int v) { setValue(Setting::DisplayType, v); }
    int ICAOType() const { return value(Setting::ICAOType); }
    void setICAOType(int v) { setValue(Setting::ICAOType, v); }
    int ShowFlightNo() const { return value(Setting::ShowFlightNo); }
    void setShowFlightNo(int v) { setValue(Setting::ShowFlightNo, v); }
    int FollowPlane() const { return value(Setting::FollowPlane); }
    void setFollowPlane(int v) { setValue(Setting::FollowPlane, v); }
    int IdleTimer() const { return value(Setting::IdleTimer); }
    void setIdleTimer(int v) { setValue(Setting::IdleTimer, v); }
    int ShowVolcanoOverlay() const { return value(Setting::ShowVolcanoOverlay); }
    void setShowVolcanoOverlay(int v) { setValue(Setting::ShowVolcanoOverlay, v); }
    int HistLine() const { return value(Setting::HistLine); }
    void setHistLine(int v) { setValue(Setting::HistLine, v); }
    int PlaneColour() const { return value(Setting::PlaneColour); }
    void setPlaneColour(int v) { setValue(Setting::PlaneColour, v); }
    int LocalTime() const { return value(Setting::LocalTime); }
    void setLocalTime(int v) { setValue(Setting::LocalTime, v); }
    int TARNTest() const { return value(Setting::TARNTest); }
    void setTARNTest(int v) { setValue(Setting::TARNTest, v); }
    int FAAData() const { return value(Setting::FAAData); }
    void setFAAData(int v) { setValue(Setting::FAAData, v); }
    int oldIcons() const { return value(Setting::oldIcons); }
    void setOldIcons(int v) { setValue(Setting::oldIcons, v); }
    int googleMapType() const { return value(Setting::googleMapType); }
    void setGoogleMapType(int v) { setValue(Setting::googleMapType, v); }
    int hideAirports() const { return value(Setting::hideAirports); }
    void setHideAirports(int v) { setValue(Setting::hideAirports, v); }

    // Questions beside the settings; each reads the user defaults when asked.
    bool isHomeLocationSet() const;
    kvHomeRegion getRegionForHomeLocation() const;
    bool isMultitaskingCapable() const;
    void setPlaneDetails(int value);
    int getPlaneDetails() const;
    void setSearchScreen(int value);
    int getSearchScreen() const;

private:
    std::array<std::atomic<int>, kSettingCount> m_values;
};
