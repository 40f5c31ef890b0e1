#pragma once

#include <QString>

#include <mutex>
#include <optional>

// The user's aircraft filter: an on/off switch (memory only, off at every launch) and eight
// texts that persist in the user defaults. Each text may be absent (std::nullopt); an empty
// text is kept as such. The texts are plain values: whoever applies the filter treats them as
// text, never as part of a query.
//
// Thread-safe: the filter screen writes on the main thread while the aircraft store reads from
// its callers' threads; every text is replaced whole.
class kvFilterManager
{
public:
    using Text = std::optional<QString>;

    // Every value at one moment.
    struct Values {
        bool filterSet = false;
        Text minHeight;
        Text maxHeight;
        Text minSpeed;
        Text maxSpeed;
        Text squawk;
        Text type;
        Text airline;
        Text route;
    };

    static kvFilterManager &sharedInstance();

    // A manager with every text absent and the switch off; nothing is read until
    // loadSettings(). Loads and saves use platform::UserDefaults::standard(). The application
    // uses sharedInstance(); tests build one to model a relaunch.
    kvFilterManager();
    kvFilterManager(const kvFilterManager &) = delete;
    kvFilterManager &operator=(const kvFilterManager &) = delete;

    // Reads the eight keys ("kvAirlineFilter", "kvMinHeight", "kvMaxHeight", "kvMinSpeed",
    // "kvMaxSpeed", "kvSquawkFilter", "kvTypeFilter", "kvRouteFilter"); an absent key, or a value
    // that is neither text nor a number, loads as absent; a number loads as its text.
    void loadSettings();
    // Writes the eight texts under their keys (an absent text removes its key) and synchronizes.
    void saveSettings();

    bool isKvFilterSet() const;
    void setKvFilterSet(bool on);

    Values values() const;

    Text kvMinHeight() const;
    void setKvMinHeight(const Text &text);
    Text kvMaxHeight() const;
    void setKvMaxHeight(const Text &text);
    Text kvMinSpeed() const;
    void setKvMinSpeed(const Text &text);
    Text kvMaxSpeed() const;
    void setKvMaxSpeed(const Text &text);
    Text kvSquawkFilter() const;
    void setKvSquawkFilter(const Text &text);
    Text kvTypeFilter() const;
    void setKvTypeFilter(const Text &text);
    Text kvAirlineFilter() const;
    void setKvAirlineFilter(const Text &text);
    Text kvRouteFilter() const;
    void setKvRouteFilter(const Text &text);

private:
    mutable std::mutex m_lock;
    Values m_values;
};
