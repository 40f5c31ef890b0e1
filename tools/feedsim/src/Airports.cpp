/*
 * Turns an airport list in JSON into Airport records. The document must be an object holding an
 * "airports" array of rows, and the helpers check each row field by field. A row that fails a
 * check, or ends up with no usable code, is skipped and counted rather than failing the load.
 * Keeping fewer than two airports sets an error, yet any airports that were read are still
 * returned.
 */
#include "tools/feedsim/src/Airports.h"

#include "tools/feedsim/src/Catalog.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace feedsim {

namespace {

bool readText(const QJsonValue &value, std::string &out)
{
    // A missing or null text reads as empty and is accepted; any other value that is not a string
    // rejects the row.
    if (value.isNull() || value.isUndefined()) {
        out.clear();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString().trimmed().toStdString();
    return true;
}

bool readCoordinate(const QJsonValue &value, double limit, double &out)
{
    double v = 0;
    // A number may come as a JSON number or as a numeric string. The limit is 90 for latitude and
    // 180 for longitude, and NaN or infinity never passes.
    if (value.isDouble()) {
        v = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        v = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    if (!std::isfinite(v) || std::fabs(v) > limit)
        return false;
    out = v;
    return true;
}

bool isCode(const std::string &code, size_t minLength, size_t maxLength)
{
    if (code.size() < minLength || code.size() > maxLength)
        return false;
    for (char c : code) {
        // Only upper-case ASCII letters and digits count, so a lower-case code is dropped rather
        // than converted.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

AirportLoadResult parseAirports(const std::string &json)
{
    AirportLoadResult result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
    if (doc.isNull()) {
        result.error = "not JSON: " + parseError.errorString().toStdString();
        return result;
    }
    if (!doc.isObject() || !doc.object().value(QStringLiteral("airports")).isArray()) {
        result.error = "no \"airports\" array";
        return result;
    }
    const QJsonArray list = doc.object().value(QStringLiteral("airports")).toArray();
    result.airports.reserve(static_cast<size_t>(list.size()));
    for (const QJsonValue &entry : list) {
        if (!entry.isArray() || entry.toArray().size() < 7) {
            ++result.skipped;
            continue;
        }
        const QJsonArray row = entry.toArray();
        Airport a;
        if (!readText(row[0], a.name) || !readText(row[1], a.city) || !readText(row[2], a.country)
            || !readText(row[3], a.iata) || !readText(row[4], a.icao)
            || !readCoordinate(row[5], 90.0, a.lat) || !readCoordinate(row[6], 180.0, a.lon)) {
            ++result.skipped;
            continue;
        }
        // A bad code is cleared rather than rejecting the row. An airport with only a valid IATA
        // code uses it as its ICAO code too, and one with neither is skipped.
        if (!isCode(a.iata, 3, 3))
            a.iata.clear();
        if (!isCode(a.icao, 3, 4))
            a.icao.clear();
        if (a.icao.empty())
            a.icao = a.iata;
        if (a.icao.empty()) {
            ++result.skipped;
            continue;
        }
        a.majorHub = isMajorHub(a.icao);
        result.airports.push_back(std::move(a));
    }
    if (result.airports.size() < 2)
        result.error = "fewer than two usable airports";
    return result;
}

AirportLoadResult loadAirports(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        AirportLoadResult result;
        result.error = "cannot read " + path;
        return result;
    }
    return parseAirports(file.readAll().toStdString());
}

} // namespace feedsim
