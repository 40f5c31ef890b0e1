/*
 * Builds the addresses of the archive's two queries and reads their JSON replies into
 * ArchiveFlight values and coordinate lists. Each path is the fixed script path followed by a
 * query string from platform::queryString. flightsFromReply takes each flight's key through
 * primaryKeyText and its time through ArchiveFlight::niceDateFromUtc, and trackFromReply reads
 * each latitude and longitude through degrees. Every function is static and keeps no state, so
 * they can be called in any order.
 */
#include "core/history/KVFlightArchive.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/UrlUtil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// Ends in "?" so the query string can be appended with no separator of its own.
const QString kArchivePath = QStringLiteral("archiving/jsonserv.php?");

// Whole numbers up to 2^53 are exact in a JSON number.
constexpr double kLargestExactInteger = 9007199254740992.0;

// Reads one degree value from a number or from a text, which is trimmed first: " 51.5 " gives
// 51.5, while "abc", a bool or a missing value give nothing. Range checks are left to the caller.
std::optional<double> degrees(const QJsonValue &value)
{
    double d = 0.0;
    if (value.isDouble()) {
        d = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The check covers both branches, so no infinite or not-a-number value reaches the caller.
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

QString KVFlightArchive::flightListPath(const QString &adsHex)
{
    return kArchivePath
           + platform::queryString({{QStringLiteral("querytype"), QStringLiteral("1")}, {QStringLiteral("adshex"), adsHex}});
}

QString KVFlightArchive::flightTrackPath(const QString &flightID)
{
    return kArchivePath
           + platform::queryString({{QStringLiteral("querytype"), QStringLiteral("2")}, {QStringLiteral("flightid"), flightID}});
}

std::optional<QString> KVFlightArchive::primaryKeyText(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Only whole numbers within plus or minus 2^53 pass: 1234.0 gives "1234", while 12.5 and
        // 2^53 + 2 give nothing, so the qint64 conversion below is exact.
        if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > kLargestExactInteger)
            return std::nullopt;
        return QString::number(qint64(d));
    }
    return std::nullopt;
}

QList<ArchiveFlight> KVFlightArchive::flightsFromReply(const QJsonValue &reply)
{
    QList<ArchiveFlight> flights;
    // toObject gives an empty object for a reply that is not an object, so such a reply falls
    // through to the empty list.
    const QJsonValue list = reply.toObject().value(QStringLiteral("flights"));
    if (!list.isArray())
        return flights;
    const QString titleFlightno = platform::localized(QStringLiteral("Flight Number"));
    const QString titleRoute = platform::localized(QStringLiteral("Route"));
    // Updated only after a flight is appended, so the flight numbers A, A, x (skipped for a bad
    // key), A, B give the flights A and B.
    QString previous = QStringLiteral("");
    for (const QJsonValue &element : list.toArray()) {
        const QJsonValue flightValue = element.toObject().value(QStringLiteral("flight"));
        if (!flightValue.isObject())
            continue;
        const QJsonObject flight = flightValue.toObject();
        const QJsonValue flightno = flight.value(QStringLiteral("flightno"));
        if (!flightno.isString())
            continue;
        if (flightno.toString() == previous)
            continue;
        const QJsonValue route = flight.value(QStringLiteral("route"));
        // A missing or null route is kept: toString then gives a null text, which KVRouteMap
        // splits into no pieces.
        if (!route.isString() && !route.isUndefined() && !route.isNull())
            continue;
        const std::optional<QString> key = primaryKeyText(flight.value(QStringLiteral("primary_key")));
        if (!key)
            continue;
        ArchiveFlight archived(flightno.toString(), route.toString());
        archived.setFlightID(*key);
        // A missing or non-text timestamp gives an empty text, which niceDateFromUtc turns into a
        // null one.
        archived.setTimeStamp(ArchiveFlight::niceDateFromUtc(flight.value(QStringLiteral("timestamp")).toString()));
        archived.setTitleFlightno(titleFlightno);
        archived.setTitleRoute(titleRoute);
        flights.append(archived);
        previous = archived.flightno();
    }
    return flights;
}

std::vector<platform::Coordinate> KVFlightArchive::trackFromReply(const QJsonValue &reply)
{
    std::vector<platform::Coordinate> track;
    const QJsonValue positions =
        reply.toObject().value(QStringLiteral("locations")).toObject().value(QStringLiteral("location"));
    if (!positions.isArray())
        return track;
    const QJsonArray array = positions.toArray();
    track.reserve(std::size_t(array.size()));
    for (const QJsonValue &element : array) {
        const QJsonObject position = element.toObject();
        const std::optional<double> lat = degrees(position.value(QStringLiteral("lat")));
        const std::optional<double> lon = degrees(position.value(QStringLiteral("lon")));
        // Exactly zero on either axis drops the position: latitude 0 with longitude 10 is skipped
        // as well as 0, 0.
        if (!lat || !lon || *lat == 0.0 || *lon == 0.0)
            continue;
        const platform::Coordinate c{*lat, *lon};
        if (!platform::isValidCoordinate(c))
            continue;
        track.push_back(c);
    }
    return track;
}
