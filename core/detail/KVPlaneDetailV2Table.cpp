/*
 * Builds the texts of the single-table aircraft detail design. A KVPlaneDetailV2Airline is first
 * made from the callsign through the code, ICAO and callsign lookups, and is later filled from the
 * metadata reply. load then reads the row, that airline, and the unit and time settings. It
 * prefers the metadata's operator and country over the database lookups. The path helpers build
 * the metadata and technical drawing requests.
 */
#include "core/detail/KVPlaneDetailV2Table.h"

#include "core/detail/KVPlaneDetailModel.h"
#include "core/lookup/KVFlightDataManager.h"
#include "core/lookup/KVValueFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UrlUtil.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

using platform::localized;

namespace {

// Treats an empty text as missing, so the next fallback is used.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

QString lastUpdateText(double mtime, bool localTime, const QString &utcText)
{
    if (!localTime || utcText.isEmpty())
        return utcText;
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(std::floor(mtime)), Qt::UTC);
    return KVPlaneDetailModel::mediumDateTimeText(moment, QLocale());
}

} // namespace

KVPlaneDetailV2Airline KVPlaneDetailV2Airline::forCallsign(const QString &callsign, const KVFlightDataManager &lookups)
{
    KVPlaneDetailV2Airline airline;
    airline.code = KVPlaneDetailModel::airlineCode(KVPlaneDetailModel::paddedCallsign(callsign));
    airline.icao = lookups.getAirlineICAO(airline.code);
    airline.callsign = lookups.getAirlineCallsignOfAnyRow(airline.code);
    return airline;
}

bool KVPlaneDetailV2Airline::applyMetadata(const QJsonValue &reply, const KVFlightDataManager &lookups)
{
    // An empty object leaves the earlier values in place. Any other object replaces both fields,
    // clearing one whose member is missing or not a text.
    if (!reply.isObject() || reply.toObject().isEmpty())
        return false;
    const QJsonObject object = reply.toObject();
    const QJsonValue prefix = object.value(QStringLiteral("Country"));
    country = prefix.isString() ? nonEmpty(lookups.getAirlineCountryFromPrefix(prefix.toString())) : std::nullopt;
    const QJsonValue op = object.value(QStringLiteral("Operator"));
    operatorName = op.isString() ? nonEmpty(op.toString()) : std::nullopt;
    return true;
}

QString KVPlaneDetailV2Airline::operatorHeader() const
{
    return operatorName ? KVPlaneDetailModel::operatorAirlineName(*operatorName, callsign) : QString();
}

QString KVPlaneDetailV2Table::speedText(double knots, int measureType)
{
    // measureType 1 is metric and 0 imperial; any other value gives the localized "unknown". For
    // example, 100 knots gives "185 km/h" or "115 mph / 100 kts".
    if (measureType == 1)
        return platform::format(QStringLiteral("%.0f km/h"), knots * 1.852);
    if (measureType == 0)
        return platform::format(QStringLiteral("%.0f mph / %.0f kts"), knots * 1.15077945, knots);
    return localized(QStringLiteral("unknown"));
}

QString KVPlaneDetailV2Table::altitudeText(double feet, int measureType)
{
    // For example, 10000 feet gives "3048 m".
    if (measureType == 1)
        return platform::format(QStringLiteral("%.0f m"), feet * 0.3048);
    if (measureType == 0)
        return platform::format(QStringLiteral("%.0f ft"), feet);
    return localized(QStringLiteral("unknown"));
}

KVPlaneDetailV2Table KVPlaneDetailV2Table::load(const FeedRow &row, const KVPlaneDetailV2Airline &airline,
                                                int measureType, bool localTime, const KVFlightDataManager &lookups)
{
    KVPlaneDetailV2Table table;

    // Origin, destination, then the stop between them when there is exactly one.
    const QStringList route = lookups.getRouteTextArray(row.planeRoute, true);
    // Routes of any other length keep the lookup's order.
    table.routeArray = route.size() == 3 ? QStringList{route[0], route[2], route[1]} : route;

    for (const char *title : {"Course:", "Speed:", "Squawk:", "Altitude:", "Last Update:"})
        table.sectionTwoTitles.append(localized(QString::fromLatin1(title)));
    table.timestamp = KVValueFormatter::formattedTimestampWithValue(row.mtime);
    table.sectionTwoValues = {
        platform::format(QStringLiteral("%@°"), QString::number(row.heading)),
        speedText(row.speed, measureType),
        row.squawk.isEmpty() ? localized(QStringLiteral("N/A")) : row.squawk,
        altitudeText(row.altitude, measureType),
        lastUpdateText(row.mtime, localTime, table.timestamp),
    };

    // The maker, model and power rows are added only for exactly three name parts, which keeps
    // titles and values paired; otherwise section four starts at the hex code.
    if (const std::optional<QStringList> names = lookups.getAircraftFullNameArray(row.planeType);
        names && names->size() == 3) {
        for (const char *title : {"Aircraft Manufacturer:", "Model:", "Power:"})
            table.sectionFourTitles.append(localized(QString::fromLatin1(title)));
        table.sectionFourValues.append(*names);
    }
    table.sectionFourTitles.append(localized(QStringLiteral("ADSHEX Code:")));
    table.sectionFourValues.append(row.adsHex);
    table.sectionFourTitles.append(localized(QStringLiteral("Airline:")));
    // Without an operator, the database name for the code is used; a missing name still adds an
    // empty value so each title keeps its value.
    if (airline.operatorName)
        table.sectionFourValues.append(*airline.operatorName);
    else
        table.sectionFourValues.append(nonEmpty(lookups.getAirlineFullName(airline.code)).value_or(QString()));

    // Section five holds at most one value: the metadata country, otherwise the trimmed database
    // country. It stays empty when both are missing or blank.
    if (airline.country) {
        table.sectionFiveValues.append(*airline.country);
    } else if (const std::optional<QString> country = lookups.getAirlineCountry(airline.code)) {
        if (const QString trimmed = country->trimmed(); !trimmed.isEmpty())
            table.sectionFiveValues.append(trimmed);
    }
    return table;
}

QString KVPlaneDetailV2Table::metadataPath(const QString &adsHex)
{
    return QStringLiteral("/APPAPI/planeMetaDataV1.php?adshex=") + platform::percentEncodeQueryValue(adsHex);
}

QString KVPlaneDetailV2Table::technicalImagePath(const KVPlaneDetailV2Airline &airline, const QString &planeType)
{
    // A missing or empty ICAO falls back to the code. With ICAO "ABC", the type "B7?8" gives
    // "ABC_B7z8.png" before encoding.
    const QString airlinePart = airline.icao && !airline.icao->isEmpty() ? *airline.icao : airline.code;
    QString typePart = planeType;
    typePart.replace(QLatin1Char('?'), QLatin1Char('z'));
    const QString name = platform::format(QStringLiteral("%@_%@.png"), airlinePart, typePart);
    return QStringLiteral("/planeimages/getimage.asp?imagename=") + platform::percentEncodeQueryValue(name);
}
