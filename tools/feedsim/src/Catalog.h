#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Fixed reference tables of the simulated world: aircraft types and their performance, airlines
// with hubs and fleets, countries with their registration formats and 24-bit address blocks.
namespace feedsim {

enum class Category {
    WideBody,
    NarrowBody,
    Regional,
    Turboprop,
    BusinessJet,
    LightTwin,
    Piston,
    Helicopter,
    Glider,
    Military,
    Seasonal,
};

struct Performance {
    int cruiseAltMinFt;
    int cruiseAltMaxFt;
    int cruiseSpeedMinKt;
    int cruiseSpeedMaxKt;
    int climbFpm;
    int descentFpm;
    int liftoffKt;   // ground speed at lift-off and touch-down
    int rangeMinNm;  // preferred route lengths
    int rangeMaxNm;
};

struct AircraftType {
    std::string_view designator;
    Category category;
};

struct Country {
    std::string_view code;         // two-letter country code
    std::string_view regFormats;   // '|' separated; @ letter, # digit, % digit 1-9, others literal
    std::uint32_t hexStart;        // 24-bit address block
    std::uint32_t hexSize;
    std::string_view icaoPrefixes; // space separated airport ICAO prefixes
    std::string_view vfrSquawk;    // conspicuity code of light aircraft
    double generalAviationWeight;  // share of the world's light aircraft
};

struct Airline {
    std::string_view icao;
    std::string_view iata;
    std::string_view country;
    double weight;               // share of airline traffic
    std::string_view hubs;       // space separated airport ICAO codes
    std::string_view fleet;      // space separated type designators
};

const Performance &performanceOf(Category category);
std::span<const AircraftType> aircraftTypes();
const AircraftType *findAircraftType(std::string_view designator);
std::span<const Country> countries();
const Country *findCountry(std::string_view code);
std::span<const Airline> airlines();
// ICAO codes of the world's busiest airports; route ends are drawn towards them.
bool isMajorHub(std::string_view icao);
// Type designators that the world flies at least once when it has enough aircraft.
std::span<const std::string_view> guaranteedDesignators();

// Splits a space or '|' separated list.
std::vector<std::string_view> splitList(std::string_view text, char separator = ' ');

} // namespace feedsim
