/*
 * Chooses a time zone for an airport from its country name and coordinates. The country name is
 * mapped to a Qt territory through Qt's own names plus an alias table. The territory's two-letter
 * code then selects that country's rows from the system zone table, and the row whose named place
 * lies nearest the airport wins. Both lookup tables are built once, on first use. If the zone
 * table cannot be read, every airport falls back to a fixed offset taken from its longitude.
 */
#include "tools/feedsim/src/AirportTimeZone.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMultiHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace feedsim {

namespace {

// Country names of the airport list that differ from the locale data's, by ISO 3166 code.
constexpr struct {
    const char *name;
    const char *code;
} kCountryCodes[] = {
    {"Antigua and Barbuda", "AG"},
    {"Bosnia and Herzegovina", "BA"},
    {"Burma", "MM"},
    {"Cocos (Keeling) Islands", "CC"},
    {"Congo (Brazzaville)", "CG"},
    {"Congo (Kinshasa)", "CD"},
    {"Cote d'Ivoire", "CI"},
    {"Czech Republic", "CZ"},
    {"East Timor", "TL"},
    {"Guinea-Bissau", "GW"},
    {"Isle of Man", "IM"},
    {"Johnston Atoll", "UM"},
    {"Macau", "MO"},
    {"Midway Islands", "UM"},
    {"Netherlands Antilles", "CW"},
    {"Palestine", "PS"},
    {"Saint Kitts and Nevis", "KN"},
    {"Saint Pierre and Miquelon", "PM"},
    {"Saint Vincent and the Grenadines", "VC"},
    {"Sao Tome and Principe", "ST"},
    {"Svalbard", "SJ"},
    {"Swaziland", "SZ"},
    {"Trinidad and Tobago", "TT"},
    {"Turks and Caicos Islands", "TC"},
    {"Virgin Islands", "VI"},
    {"Wake Island", "UM"},
    {"West Bank", "PS"},
    {"Wallis and Futuna", "WF"},
};

const QHash<QString, QLocale::Territory> &territoriesByName()
{
    static const QHash<QString, QLocale::Territory> names = [] {
        QHash<QString, QLocale::Territory> out;
        // Territory 0 is AnyTerritory, so counting starts at 1. The aliases go in after Qt's names
        // and replace any equal name, and several aliases may share one code.
        for (int t = 1; t <= int(QLocale::LastTerritory); ++t)
            out.insert(QLocale::territoryToString(QLocale::Territory(t)), QLocale::Territory(t));
        for (const auto &alias : kCountryCodes)
            out.insert(QString::fromLatin1(alias.name), QLocale::codeToTerritory(QString::fromLatin1(alias.code)));
        return out;
    }();
    return names;
}

struct ZoneLocation {
    QByteArray id;
    double lat = 0;
    double lon = 0;
};

// "+DDMM" / "+DDDMM" with optional seconds, as the time-zone table writes coordinates.
bool parseAngle(const QByteArray &text, int degreeDigits, double &out)
{
    // Only a sign, the degree digits and two minute digits, optionally followed by two second
    // digits, are accepted. With two degree digits "+4852" gives 48 + 52 / 60 ≈ 48.867; with
    // three, "+00220" gives 2 + 20 / 60 ≈ 2.333.
    if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4)
        return false;
    const double sign = text[0] == '-' ? -1.0 : 1.0;
    if (text[0] != '-' && text[0] != '+')
        return false;
    bool okD = false, okM = false, okS = true;
    const int degrees = text.mid(1, degreeDigits).toInt(&okD);
    const int minutes = text.mid(1 + degreeDigits, 2).toInt(&okM);
    int seconds = 0;
    if (text.size() == 1 + degreeDigits + 4)
        seconds = text.mid(3 + degreeDigits, 2).toInt(&okS);
    if (!okD || !okM || !okS)
        return false;
    out = sign * (degrees + minutes / 60.0 + seconds / 3600.0);
    return true;
}

// The system's table of zones by country, with the place each zone is named after.
const QMultiHash<QString, ZoneLocation> &zonesByCountryCode()
{
    static const QMultiHash<QString, ZoneLocation> zones = [] {
        QMultiHash<QString, ZoneLocation> out;
        QFile file(QStringLiteral("/usr/share/zoneinfo/zone.tab"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() < 3)
                continue;
            const QByteArray &coords = fields[1];
            // The coordinate column joins latitude and longitude, each starting with its own sign,
            // so the last sign starts the longitude; a split at 0 means there is no second part.
            const qsizetype split = std::max(coords.lastIndexOf('+'), coords.lastIndexOf('-'));
            ZoneLocation zone{fields[2], 0, 0};
            if (split <= 0 || !parseAngle(coords.left(split), 2, zone.lat)
                || !parseAngle(coords.mid(split), 3, zone.lon))
                continue;
            out.insert(QString::fromLatin1(fields[0]), zone);
        }
        return out;
    }();
    return zones;
}

double squaredDistance(double lat1, double lon1, double lat2, double lon2)
{
    double dLon = std::abs(lon1 - lon2);
    // Longitude gaps go the short way across ±180, so 179 and −179 are 2 apart, and they shrink
    // with the cosine of the mean latitude (0.5 at 60°). The result is in squared degrees and is
    // only ever compared.
    dLon = std::min(dLon, 360.0 - dLon) * std::cos((lat1 + lat2) / 2.0 * std::numbers::pi / 180.0);
    const double dLat = lat1 - lat2;
    return dLat * dLat + dLon * dLon;
}

} // namespace

QTimeZone airportTimeZone(const Airport &airport)
{
    const QLocale::Territory territory =
        territoriesByName().value(QString::fromStdString(airport.country), QLocale::AnyTerritory);
    if (territory != QLocale::AnyTerritory) {
        // The country's zone named after the place nearest the airport.
        QTimeZone best;
        double bestDistance = std::numeric_limits<double>::infinity();
        const auto zones = zonesByCountryCode().values(QLocale::territoryToCode(territory));
        for (const ZoneLocation &location : zones) {
            const double distance = squaredDistance(airport.lat, airport.lon, location.lat, location.lon);
            // Zones no nearer than the current best are skipped before a QTimeZone is built. Ids
            // the system does not know give an invalid zone and are passed over.
            if (distance >= bestDistance)
                continue;
            QTimeZone zone(location.id);
            if (zone.isValid()) {
                best = zone;
                bestDistance = distance;
            }
        }
        if (best.isValid())
            return best;
    }
    // Fifteen degrees of longitude make one hour, rounded half away from zero: longitude 100 gives
    // 6.67, so UTC+7, and −7.5 gives −0.5, so UTC−1.
    const int hours = int(std::lround(std::clamp(airport.lon, -180.0, 180.0) / 15.0));
    return QTimeZone(hours * 3600);
}

} // namespace feedsim
