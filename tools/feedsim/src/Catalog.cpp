/*
 * Holds the simulator's fixed reference tables (aircraft types, per-category performance,
 * countries, airlines, major hubs and guaranteed designators) as constexpr arrays in an anonymous
 * namespace, and exposes them through accessors that return spans or pointers into that static
 * storage, so results stay valid for the whole program run. Lookups are linear scans with exact,
 * case-sensitive comparison that return the first match or null. Several table fields are space-
 * or '|'-separated text, which callers split with splitList; each piece is a view into the table's
 * own string.
 */
#include "tools/feedsim/src/Catalog.h"

#include <algorithm>
#include <array>

namespace feedsim {

namespace {

using C = Category;

// Cruise altitude, cruise ground speed, climb and descent rates, lift-off speed, route lengths.
constexpr std::array<Performance, 11> kPerformance{{
    {33000, 41000, 470, 515, 1800, 1900, 160, 1500, 7500}, // WideBody
    {31000, 39000, 430, 470, 2200, 2000, 150, 150, 2400},  // NarrowBody
    {27000, 37000, 400, 445, 2300, 2000, 140, 100, 1200},  // Regional
    {17000, 25000, 255, 300, 1500, 1500, 110, 60, 450},    // Turboprop
    {37000, 45000, 420, 480, 3000, 2500, 130, 200, 2500},  // BusinessJet
    {9000, 23000, 180, 270, 1200, 1200, 95, 50, 500},      // LightTwin
    {2500, 9500, 100, 165, 700, 600, 65, 20, 300},         // Piston
    {1000, 3000, 120, 150, 800, 800, 50, 10, 150},         // Helicopter
    {2000, 6000, 45, 70, 300, 300, 40, 10, 80},            // Glider
    {28000, 35000, 420, 460, 1800, 1800, 150, 500, 4000},  // Military
    {12000, 14000, 240, 260, 1500, 1500, 120, 500, 3000},  // Seasonal
}};

// Designator and Category pairs; the comment groups only aid reading, since the category comes
// from each entry itself. findAircraftType returns the first entry whose designator matches
// exactly, so a designator listed twice would only ever yield its earlier entry.
constexpr AircraftType kTypes[] = {
    // Wide bodies.
    {"A306", C::WideBody}, {"A310", C::WideBody}, {"A332", C::WideBody}, {"A333", C::WideBody},
    {"A339", C::WideBody}, {"A343", C::WideBody}, {"A346", C::WideBody}, {"A359", C::WideBody},
    {"A35K", C::WideBody}, {"A388", C::WideBody}, {"B744", C::WideBody}, {"B748", C::WideBody},
    {"B763", C::WideBody}, {"B764", C::WideBody}, {"B772", C::WideBody}, {"B77L", C::WideBody},
    {"B77W", C::WideBody}, {"B788", C::WideBody}, {"B789", C::WideBody}, {"B78X", C::WideBody},
    {"MD11", C::WideBody}, {"MD10", C::WideBody}, {"DC10", C::WideBody},
    // Narrow bodies.
    {"A318", C::NarrowBody}, {"A319", C::NarrowBody}, {"A320", C::NarrowBody}, {"A321", C::NarrowBody},
    {"A20N", C::NarrowBody}, {"A21N", C::NarrowBody}, {"B712", C::NarrowBody}, {"B737", C::NarrowBody},
    {"B738", C::NarrowBody}, {"B739", C::NarrowBody}, {"B38M", C::NarrowBody}, {"B39M", C::NarrowBody},
    {"B752", C::NarrowBody}, {"B753", C::NarrowBody}, {"MD88", C::NarrowBody}, {"BCS3", C::NarrowBody},
    // Regional jets.
    {"CRJ2", C::Regional}, {"CRJ7", C::Regional}, {"CRJ9", C::Regional}, {"E170", C::Regional},
    {"E175", C::Regional}, {"E75L", C::Regional}, {"E190", C::Regional}, {"E195", C::Regional},
    {"RJ85", C::Regional}, {"RJ1H", C::Regional}, {"F70", C::Regional}, {"F100", C::Regional},
    {"SU95", C::Regional},
    // Turboprops.
    {"DH8A", C::Turboprop}, {"DH8B", C::Turboprop}, {"DH8C", C::Turboprop}, {"DH8D", C::Turboprop},
    {"AT43", C::Turboprop}, {"AT76", C::Turboprop}, {"SF34", C::Turboprop}, {"JS41", C::Turboprop},
    // Business jets.
    {"GLF5", C::BusinessJet}, {"GLF4", C::BusinessJet}, {"F900", C::BusinessJet}, {"LJ35", C::BusinessJet},
    {"LJ31", C::BusinessJet}, {"LJ40", C::BusinessJet}, {"LJ45", C::BusinessJet}, {"LJ55", C::BusinessJet},
    {"LJ60", C::BusinessJet}, {"C25A", C::BusinessJet}, {"C650", C::BusinessJet}, {"C525", C::BusinessJet},
    {"C56X", C::BusinessJet}, {"CL35", C::BusinessJet}, {"E55P", C::BusinessJet},
    // Light twins and single turboprops.
    {"BE1", C::LightTwin}, {"BE2", C::LightTwin}, {"BE5", C::LightTwin}, {"BE6", C::LightTwin},
    {"BE9", C::LightTwin}, {"B350", C::LightTwin}, {"P026T", C::LightTwin}, {"P68", C::LightTwin},
    {"SW3", C::LightTwin}, {"C441", C::LightTwin}, {"PC12", C::LightTwin}, {"TBM7", C::LightTwin},
    {"TBM8", C::LightTwin}, {"P46T", C::LightTwin},
    // Piston singles and twins.
    {"C172", C::Piston}, {"C152", C::Piston}, {"C195", C::Piston}, {"C206", C::Piston},
    {"SR22", C::Piston}, {"SR20", C::Piston}, {"AA5", C::Piston}, {"M20P", C::Piston},
    {"P210", C::Piston}, {"P28A", C::Piston}, {"P28R", C::Piston}, {"PA24", C::Piston},
    {"PA32", C::Piston}, {"PA36", C::Piston}, {"PA46", C::Piston}, {"P27", C::Piston},
    {"P30", C::Piston}, {"P31", C::Piston}, {"P34", C::Piston}, {"P44", C::Piston},
    // Helicopters.
    {"S76", C::Helicopter}, {"S92", C::Helicopter}, {"EC25", C::Helicopter}, {"EC55", C::Helicopter},
    {"EC35", C::Helicopter}, {"A139", C::Helicopter},
    // Gliders.
    {"GLID", C::Glider}, {"DG15", C::Glider},
    // Military.
    {"C17", C::Military}, {"E6", C::Military}, {"E6B", C::Military}, {"K35R", C::Military},
};

// Registration formats and address blocks follow the national allocations.
constexpr Country kCountries[] = {
    {"US", "N%##@@|N%###@|N%###|N%####|N%#@|N%##@@", 0xA00001, 0x0DF7C7, "K P", "1200", 40},
    {"GB", "G-@@@@", 0x400000, 0x040000, "EG", "7000", 6},
    {"DE", "D-A@@@|D-E@@@|D-I@@@", 0x3C0000, 0x040000, "ED ET", "7000", 5},
    {"FR", "F-@@@@", 0x380000, 0x040000, "LF", "7000", 5},
    {"CA", "C-F@@@|C-G@@@", 0xC00000, 0x040000, "C", "1200", 5},
    {"AU", "VH-@@@", 0x7C0000, 0x040000, "Y", "1200", 4},
    {"JP", "JA###@|JA####", 0x840000, 0x040000, "RJ RO", "1200", 1},
    {"CN", "B-####|B-###@", 0x780000, 0x040000, "Z", "7000", 1},
    {"HK", "B-H@@|B-K@@|B-@@@", 0x789000, 0x001000, "VH", "7000", 0},
    {"TW", "B-#####", 0x899000, 0x000400, "RC", "7000", 0},
    {"NL", "PH-@@@", 0x480000, 0x008000, "EH", "7000", 1},
    {"IE", "EI-@@@", 0x4CA000, 0x001000, "EI", "7000", 0.5},
    {"AE", "A6-@@@", 0x896000, 0x001000, "OM", "7000", 0},
    {"QA", "A7-@@@", 0x06A000, 0x001000, "OT", "7000", 0},
    {"SG", "9V-@@@", 0x768000, 0x004000, "WS", "7000", 0},
    {"ES", "EC-@@@", 0x340000, 0x040000, "LE GC", "7000", 2},
    {"IT", "I-@@@@", 0x300000, 0x040000, "LI", "7000", 2},
    {"CH", "HB-@@@", 0x4B0000, 0x008000, "LS", "7000", 1},
    {"TR", "TC-@@@", 0x4B8000, 0x008000, "LT", "7000", 0.5},
    {"BR", "PR-@@@|PT-@@@|PP-@@@", 0xE40000, 0x040000, "SB SD", "7000", 2},
    {"IN", "VT-@@@", 0x800000, 0x040000, "VA VE VI VO", "7000", 0.5},
    {"MX", "XA-@@@|XB-@@@", 0x0D0000, 0x008000, "MM", "1200", 1},
    {"KR", "HL####", 0x718000, 0x008000, "RK", "7000", 0.3},
    {"RU", "RA-#####", 0x100000, 0x100000, "U", "7000", 1},
    {"NZ", "ZK-@@@", 0xC80000, 0x008000, "NZ", "1200", 1},
    {"ZA", "ZS-@@@", 0x008000, 0x008000, "FA", "7000", 1},
    {"SE", "SE-@@@", 0x4A8000, 0x008000, "ES", "7000", 1},
    {"NO", "LN-@@@", 0x478000, 0x008000, "EN", "7000", 0.5},
    {"DK", "OY-@@@", 0x458000, 0x008000, "EK", "7000", 0.5},
    {"AT", "OE-@@@", 0x440000, 0x008000, "LO", "7000", 0.5},
    {"BE", "OO-@@@", 0x448000, 0x008000, "EB", "7000", 0.5},
    {"PT", "CS-@@@", 0x490000, 0x008000, "LP", "7000", 0.3},
    {"FI", "OH-@@@", 0x460000, 0x008000, "EF", "7000", 0.3},
    {"PL", "SP-@@@", 0x488000, 0x008000, "EP", "7000", 0.5},
    {"SA", "HZ-@@@", 0x710000, 0x008000, "OE", "7000", 0},
    {"ET", "ET-@@@", 0x040000, 0x001000, "HA", "7000", 0},
    {"EG", "SU-@@@", 0x010000, 0x008000, "HE", "7000", 0},
    {"IL", "4X-@@@", 0x738000, 0x008000, "LL", "7000", 0},
    {"TH", "HS-@@@", 0x880000, 0x008000, "VT", "7000", 0},
    {"MY", "9M-@@@", 0x750000, 0x008000, "WM WB", "7000", 0},
    {"ID", "PK-@@@", 0x8A0000, 0x010000, "WI WA", "7000", 0},
    {"PH", "RP-C####", 0x758000, 0x008000, "RP", "7000", 0},
    {"AR", "LV-@@@", 0xE00000, 0x040000, "SA", "7000", 1},
    {"CL", "CC-@@@", 0xE80000, 0x001000, "SC", "7000", 0.3},
    {"CO", "HK-####", 0x0AC000, 0x001000, "SK", "7000", 0.3},
    {"MT", "9H-@@@", 0x4D2000, 0x000400, "LM", "7000", 0},
};

// Fields follow Airline: ICAO code, IATA code, home country written with kCountries' two-letter
// codes, relative traffic weight, then space separated hub ICAO codes and fleet designators. The
// weights are shares compared between rows rather than fixed units, so 7 for AAL against 0.3 for
// BCY makes one seven times more common than a row weighted 1.
constexpr Airline kAirlines[] = {
    {"BAW", "BA", "GB", 4, "EGLL EGKK", "A319 A320 A321 A20N B772 B77W B788 B789 A388 A35K"},
    {"VIR", "VS", "GB", 1, "EGLL", "A333 A339 B789 A35K"},
    {"EZY", "U2", "GB", 3, "EGKK EGGW EGSS", "A319 A320 A20N A21N"},
    {"LOG", "LM", "GB", 0.6, "EGPF EGPD", "SF34 DH8D AT43"},
    {"EZE", "T3", "GB", 0.3, "EGNT EGPD", "JS41 E170"},
    {"DLH", "LH", "DE", 4, "EDDF EDDM", "A320 A321 A333 A343 A346 A359 B744 B748 A388 CRJ9 E190"},
    {"AFR", "AF", "FR", 3, "LFPG LFPO", "A318 A319 A320 A321 A332 A359 B772 B77W"},
    {"KLM", "KL", "NL", 2.5, "EHAM", "B738 B739 B772 B77W B789 E190 E175"},
    {"AAL", "AA", "US", 7, "KDFW KCLT KORD KMIA KPHX KJFK", "A319 A321 B738 B38M B772 B77W B788 E175"},
    {"DAL", "DL", "US", 7, "KATL KDTW KMSP KJFK KSLC KLAX", "A320 A321 A333 A359 B712 B739 B752 B763 MD88"},
    {"UAL", "UA", "US", 6, "KORD KDEN KIAH KEWR KSFO KIAD", "A319 A320 B738 B739 B752 B753 B763 B772 B77W B789"},
    {"SWA", "WN", "US", 6, "KDAL KMDW KLAS KBWI KDEN KPHX", "B737 B738 B38M"},
    {"JBU", "B6", "US", 2, "KJFK KBOS KFLL", "A320 A321 E190"},
    {"ASA", "AS", "US", 2, "KSEA KPDX KANC", "B738 B739 B39M E175"},
    {"SKW", "OO", "US", 3, "KSLC KDEN KORD KDTW", "CRJ2 CRJ7 CRJ9 E175"},
    {"FDX", "FX", "US", 2, "KMEM KIND KOAK", "MD11 MD10 DC10 B763 B77L A306"},
    {"UPS", "5X", "US", 1.5, "KSDF KONT", "B744 B748 MD11 B763 A306 B752"},
    {"GTI", "5Y", "US", 0.5, "KCVG KMIA", "B744 B748 B763"},
    {"ACA", "AC", "CA", 2.5, "CYYZ CYUL CYVR", "A320 A333 B38M B789 B77W E75L"},
    {"JZA", "QK", "CA", 1, "CYYZ CYHZ CYVR", "DH8A DH8C DH8D CRJ9"},
    {"POE", "PD", "CA", 0.5, "CYTZ", "DH8D"},
    {"WJA", "WS", "CA", 1.5, "CYYC", "B737 B738 B789 DH8D"},
    {"QFA", "QF", "AU", 2, "YSSY YMML YBBN", "A332 A333 A388 B738 B789"},
    {"RXA", "ZL", "AU", 0.5, "YSSY YMML", "SF34 B738"},
    {"UTY", "QQ", "AU", 0.4, "YBBN", "F70 F100"},
    {"JAL", "JL", "JP", 2, "RJTT RJAA", "B738 B763 B772 B788 B789 A359"},
    {"ANA", "NH", "JP", 2, "RJTT RJAA", "A320 B763 B772 B77W B788 B789"},
    {"CCA", "CA", "CN", 2.5, "ZBAA ZUUU", "A321 A332 A333 B738 B744 B77W B789"},
    {"CES", "MU", "CN", 2.5, "ZSPD ZSSS", "A320 A321 A332 B738 B77W"},
    {"CSN", "CZ", "CN", 3, "ZGGG ZBAD", "A320 A321 A332 A388 B738 B77W B788"},
    {"CPA", "CX", "HK", 1.5, "VHHH", "A333 A359 A35K B77W B744"},
    {"EVA", "BR", "TW", 1, "RCTP", "A321 A333 B77W B789"},
    {"UAE", "EK", "AE", 2.5, "OMDB", "A388 B77W B77L"},
    {"ETD", "EY", "AE", 1, "OMAA", "A320 B789 B77W A388"},
    {"QTR", "QR", "QA", 2, "OTHH", "A320 A332 A359 A35K B77W B788 A388"},
    {"SIA", "SQ", "SG", 1.5, "WSSS", "A359 A388 B77W B78X"},
    {"THY", "TK", "TR", 3, "LTFM LTFJ", "A321 A333 B738 B77W B789"},
    {"IBE", "IB", "ES", 1.5, "LEMD", "A320 A321 A332 A359"},
    {"RYR", "FR", "IE", 5, "EIDW EGSS LEMG LIME", "B738 B38M"},
    {"BCY", "WX", "IE", 0.3, "EIDW", "RJ85 E190"},
    {"ITY", "AZ", "IT", 1, "LIRF LIML", "A320 A333 A359"},
    {"SWR", "LX", "CH", 1.5, "LSZH LSGG", "A320 A321 A333 A343 B77W BCS3"},
    {"SAS", "SK", "SE", 1.5, "ESSA EKCH ENGM", "A320 A20N A333 CRJ9"},
    {"WIF", "WF", "NO", 0.6, "ENBO ENGM", "DH8A DH8B DH8C DH8D"},
    {"AUA", "OS", "AT", 1, "LOWW", "A320 B763 B772 DH8D E195"},
    {"BEL", "SN", "BE", 1, "EBBR", "A319 A320 A333 RJ1H RJ85"},
    {"TAP", "TP", "PT", 1, "LPPT", "A320 A321 A332 A339"},
    {"FIN", "AY", "FI", 1, "EFHK", "A320 A321 A359 AT76"},
    {"LOT", "LO", "PL", 1, "EPWA", "B738 B788 E170 E195 DH8D"},
    {"SVA", "SV", "SA", 1.5, "OEJN OERK", "A320 A333 B77W B789"},
    {"ETH", "ET", "ET", 1, "HAAB", "B738 B788 B77W A359 DH8D"},
    {"MSR", "MS", "EG", 1, "HECA", "A320 B738 B77W B789"},
    {"ELY", "LY", "IL", 0.5, "LLBG", "B738 B789 B772"},
    {"THA", "TG", "TH", 1, "VTBS", "A359 B77W B788 A388"},
    {"MAS", "MH", "MY", 1, "WMKK", "B738 A333 A359 A388"},
    {"GIA", "GA", "ID", 1, "WIII", "B738 A333 B77W"},
    {"PAL", "PR", "PH", 1, "RPLL", "A321 A333 A359 B77W"},
    {"AIC", "AI", "IN", 2, "VIDP VABB", "A320 A321 B788 B77W B744"},
    {"IGO", "6E", "IN", 3, "VIDP VABB VOBL", "A320 A20N A21N AT76"},
    {"KAL", "KE", "KR", 1.5, "RKSI RKSS", "A333 B738 B77W B789 A388 B748"},
    {"TAM", "JJ", "BR", 2, "SBGR SBBR", "A320 A321 B763 B77W B789"},
    {"GLO", "G3", "BR", 2, "SBGR SBGL", "B738 B38M"},
    {"AMX", "AM", "MX", 1.5, "MMMX MMMY", "B738 B38M B788 B789 E190"},
    {"ARG", "AR", "AR", 1, "SAEZ SABE", "B738 A332"},
    {"LAN", "LA", "CL", 1.5, "SCEL", "A320 A321 B763 B789"},
    {"AVA", "AV", "CO", 1, "SKBO", "A319 A320 A332 B788"},
    {"ANZ", "NZ", "NZ", 1, "NZAA NZCH", "A320 B772 B77W B789 AT76"},
    {"SAA", "SA", "ZA", 0.8, "FAOR FAJS", "A320 A333 A346"},
    {"AFL", "SU", "RU", 2, "UUEE", "A320 A321 A333 B77W SU95"},
    {"BCS", "QY", "DE", 0.6, "EDDP EBBR", "A306 B752 B763 B77L"},
};

// The busiest passenger and cargo airports of each region.
constexpr std::string_view kMajorHubs[] = {
    "KATL", "KDFW", "KDEN", "KORD", "KLAX", "KJFK", "KLAS", "KMCO", "KMIA", "KCLT", "KSEA", "KPHX",
    "KEWR", "KSFO", "KIAH", "KBOS", "KFLL", "KMSP", "KLGA", "KDTW", "KPHL", "KSLC", "KDCA", "KIAD",
    "KBWI", "KSAN", "KTPA", "KMDW", "KDAL", "KPDX", "KSTL", "KBNA", "KAUS", "KMEM", "KSDF", "KANC",
    "PANC", "PHNL", "CYYZ", "CYVR", "CYUL", "CYYC", "MMMX", "MMUN", "SBGR", "SBGL", "SAEZ", "SCEL",
    "SKBO", "SPJC", "EGLL", "EGKK", "EGSS", "EGCC", "LFPG", "LFPO", "EDDF", "EDDM", "EHAM", "LEMD",
    "LEBL", "LIRF", "LIMC", "LSZH", "LOWW", "EKCH", "ENGM", "ESSA", "EFHK", "EIDW", "EBBR", "LPPT",
    "EPWA", "LTFM", "LTFJ", "UUEE", "UUDD", "LGAV", "LKPR", "LHBP", "OMDB", "OMAA", "OTHH", "OERK",
    "OEJN", "LLBG", "HECA", "HAAB", "HKJK", "FAOR", "FAJS", "DNMM", "GMMN", "VIDP", "VABB", "VOBL", "WSSS",
    "WMKK", "WIII", "VTBS", "RPLL", "VHHH", "RCTP", "ZBAA", "ZBAD", "ZSPD", "ZSSS", "ZGGG", "ZGSZ",
    "ZUUU", "RJTT", "RJAA", "RJBB", "RKSI", "YSSY", "YMML", "YBBN", "NZAA", "NFFN", "BIKF",
};

// Two groups: designators listed in full, followed by one representative for each of several
// three-letter designator prefixes.
constexpr std::string_view kGuaranteed[] = {
    // Whole-designator table.
    "C17", "BE1", "BE2", "BE5", "BE6", "BE9", "SF34", "P28A", "B350", "P026T", "P68", "P27", "P30",
    "P31", "P34", "P44", "SW3", "C441", "S76", "S92", "RJ85", "RJ1H", "DC10", "MD11", "MD10", "MD88",
    "F70", "F100", "C172", "C152", "C195", "C206", "GLF5", "GLF4", "F900", "LJ35", "LJ31", "LJ40",
    "LJ45", "LJ55", "LJ60", "E190", "E6", "E6B", "C25A", "C650", "C525", "TBM7", "TBM8", "SR22",
    "AA5", "PC12", "DG15", "M20P", "P210", "P28R", "P46T", "PA24", "PA32", "PA36", "PA46", "SR20",
    "GLID",
    // One of each three-letter prefix.
    "B738", "B744", "B752", "B763", "B77W", "B789", "A306", "A319", "A320", "A332", "A343", "A388",
    "DH8D", "EC25", "EC55", "C56X",
};

} // namespace

// There is no bounds check: category must be one of the declared enumerators, whose value indexes
// kPerformance directly.
const Performance &performanceOf(Category category) { return kPerformance[static_cast<int>(category)]; }

// The span views the static array itself, so it and its elements stay valid and need no ownership.
std::span<const AircraftType> aircraftTypes() { return kTypes; }

// Compares whole designators case-sensitively, so "b738" or "B73" finds nothing.
const AircraftType *findAircraftType(std::string_view designator)
{
    // Linear scan over every type; first exact match wins.
    for (const AircraftType &t : kTypes) {
        if (t.designator == designator)
            return &t;
    }
    // Unknown designator: callers must handle null.
    return nullptr;
}

// Like aircraftTypes, a non-owning span over static storage.
std::span<const Country> countries() { return kCountries; }

// Takes the two-letter code as stored in kCountries; the match is exact and case-sensitive.
const Country *findCountry(std::string_view code)
{
    for (const Country &c : kCountries) {
        if (c.code == code)
            return &c;
    }
    // No country with that code.
    return nullptr;
}

// Non-owning span over the static airline table; entries keep their declaration order.
std::span<const Airline> airlines() { return kAirlines; }

// Plain linear std::find with exact comparison; an airport code in lower case or with spaces never
// counts as a hub.
bool isMajorHub(std::string_view icao)
{
    return std::find(std::begin(kMajorHubs), std::end(kMajorHubs), icao) != std::end(kMajorHubs);
}

// Span over kGuaranteed in table order, full designators first and prefix representatives after.
std::span<const std::string_view> guaranteedDesignators() { return kGuaranteed; }

// Walks from one separator to the next, skipping empty pieces, so repeated, leading or trailing
// separators add nothing: "A  B " split on ' ' gives "A" and "B". Returned views point into text,
// so text must outlive them.
std::vector<std::string_view> splitList(std::string_view text, char separator)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    // Using <= rather than < lets a final piece without a trailing separator still be handled; an
    // empty text runs once, finds nothing to add, and returns an empty vector.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        // Skips the zero-length piece between two adjacent separators or at either end.
        if (end > start)
            out.push_back(text.substr(start, end - start));
        // Steps past the separator; after the last piece this exceeds text.size() and ends the
        // loop.
        start = end + 1;
    }
    return out;
}

} // namespace feedsim
