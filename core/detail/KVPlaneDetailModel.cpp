/*
 * Builds the texts of the plane detail screen from a feed row and from the server's metadata and
 * photo replies, using KVFlightDataManager for airline, aircraft and formatting lookups.
 * parsePlaneData must run first: it sets the flight number, airline name, callsign and designator
 * that applyMetadata and technicalImagePath later read. It also sets the photo state to loading
 * until processImages reports the list. applyMetadata keeps the whole reply and the parsed OAG
 * route data, and the read-only accessors draw on these, falling back to N/A or to the feed's
 * route text.
 */
#include "core/detail/KVPlaneDetailModel.h"

#include "core/lookup/KVFlightDataManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UrlUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString notAvailable()
{
    return platform::localized(QStringLiteral("N/A"));
}

bool isWebAddress(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    // StrictMode rejects malformed text, and a host and an http or https scheme are also required.
    const QUrl url(value.toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A value that is a text with something in it.
std::optional<QString> nonEmptyText(const QVariant &value)
{
    // Only a string counts; a number gives nothing even though it could be converted.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

KVPlaneDetailModel::KVPlaneDetailModel(const KVFlightDataManager &lookups) : m_lookups(lookups) {}

QString KVPlaneDetailModel::paddedCallsign(const QString &callsign)
{
    // Pads to three characters: "" gives "000", "A" gives "00A" and "AB" gives "0AB".
    if (callsign.isEmpty())
        return QStringLiteral("000");
    if (callsign.size() == 1)
        return QStringLiteral("00") + callsign;
    if (callsign.size() == 2)
        return QStringLiteral("0") + callsign;
    return callsign;
}

QString KVPlaneDetailModel::airlineCode(const QString &padded)
{
    // Takes the first run of two or three letters in any case: "BAW123" gives "BAW", "0BA" gives
    // "BA", and "123" has no letters and falls back to "12".
    static const QRegularExpression letters(QStringLiteral("[A-Z]{2,3}+"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = letters.match(padded);
    if (match.hasMatch())
        return match.captured(0);
    return padded.left(2);
}

bool KVPlaneDetailModel::isAirlineFlight(const QString &callsign, const QString &registration)
{
    // Not an airline flight when the callsign is "GOTO FMS", equals the registration, or starts
    // with "z.NO".
    return callsign != QLatin1String("GOTO FMS") && callsign != registration
           && !callsign.startsWith(QLatin1String("z.NO"));
}

QString KVPlaneDetailModel::operatorAirlineName(const QString &op, const std::optional<QString> &airlineCallsign)
{
    // "Private" and "Corporate" are shown alone, without a callsign.
    if (op == QLatin1String("Private") || op == QLatin1String("Corporate"))
        return op;
    if (airlineCallsign)
        return platform::format(QStringLiteral("%@ (%@)"), op, *airlineCallsign);
    return platform::format(QStringLiteral("%@"), op);
}

void KVPlaneDetailModel::parsePlaneData(const FeedRow &row)
{
    const QString callsign = row.planeFlightNo;
    const QString padded = paddedCallsign(callsign);
    m_flightNo = row.planeActualFlightNo.isEmpty() ? notAvailable() : row.planeActualFlightNo;
    const bool airline = isAirlineFlight(callsign, row.planeReg);
    const QString code = airlineCode(padded);
    // Starts as the code; applyMetadata replaces it when the reply names an operator.
    m_airlineName = code;

    m_airlineSQLName.reset();
    // The airline name is looked up only for airline flights; otherwise it stays unset, and
    // airlineWithCallsign gives nothing.
    if (airline)
        m_airlineSQLName = m_lookups.getAirlineName(code);
    m_airlineICAO.reset();
    const std::optional<QString> found = m_lookups.getAirlineCallsign(code);
    // A missing airline name leaves an empty place in the designator line.
    const QString sqlName = m_airlineSQLName.value_or(QString());
    if (found && airline) {
        m_airlineICAO = m_lookups.getAirlineICAO(code);
        // Example: flight "XY12" with name "Example Air" and callsign "EXAMPLE" gives "XY12
        // Example Air (EXAMPLE)".
        m_airlineSharedDesignator = platform::format(QStringLiteral("%@ %@ (%@)"), m_flightNo, sqlName, *found);
        m_airlineCallsign = *found;
    } else {
        m_airlineCallsign = notAvailable();
        m_airlineSharedDesignator = platform::format(QStringLiteral("%@ %@"), m_flightNo, sqlName);
    }
    // Set in both branches, so applyMetadata always attaches m_airlineCallsign, which may be N/A.
    m_hasAirlineCallsign = true;
    m_aircraftData = m_lookups.getAircraftFullNameArray(row.planeType).value_or(QStringList());

    // recacheLivePlaneData writes the timestamp into its row, so it is given a copy and the
    // caller's row stays untouched.
    FeedRow copy = row;
    recacheLivePlaneData(copy);
    // The photo lists stay empty and the state stays loading until processImages runs.
    m_photoState = PhotoState::Loading;
    m_planeImages.clear();
    m_planeThumbnailImages.clear();
}

void KVPlaneDetailModel::recacheLivePlaneData(FeedRow &row)
{
    // The timestamp goes into the row; the other formatted values go into members.
    row.timestamp = m_lookups.formattedTimestampWithValue(row.mtime);
    m_course = m_lookups.formattedHeadingWithValue(row.heading);
    m_speed = m_lookups.formattedSpeedWithValue(row.speed, false);
    m_speedWithKts = m_lookups.formattedSpeedWithValue(row.speed, true);
    m_altitude = m_lookups.formattedAltitudeWithValue(row.altitude);
}

bool KVPlaneDetailModel::applyMetadata(const QJsonValue &reply)
{
    // A reply that is not an object returns false and changes nothing.
    if (!reply.isObject())
        return false;
    const QJsonObject object = reply.toObject();
    // The whole reply is kept for airframeRecord and statusPair, and the failure flag is cleared.
    m_metadata = object.toVariantMap();
    m_metadataFailed = false;
    const QJsonValue aircraft = object.value(QStringLiteral("aircraft"));
    if (aircraft.isObject()) {
        const QJsonObject record = aircraft.toObject();
        const QJsonValue country = record.value(QStringLiteral("country"));
        std::optional<QString> countryName;
        // The country is looked up only when it is a string; a missing or unknown prefix gives
        // N/A.
        if (country.isString())
            countryName = m_lookups.getAirlineCountryFromPrefix(country.toString());
        m_airlineCountry = countryName.value_or(notAvailable());
        const QJsonValue op = record.value(QStringLiteral("Operator"));
        if (op.isString()) {
            m_airlineOperator = op.toString();
            m_airlineName = operatorAirlineName(
                m_airlineOperator, m_hasAirlineCallsign ? std::optional<QString>(m_airlineCallsign) : std::nullopt);
        } else {
            m_airlineOperator = notAvailable();
        }
    }
    const QJsonValue route = object.value(QStringLiteral("route"));
    if (route.isArray()) {
        QVariantList record;
        for (const QJsonValue &v : route.toArray())
            record.append(v.isString() ? QVariant(v.toString()) : QVariant(QString()));
        m_oagData = m_lookups.parseOAGData(record);
    }
    return true;
}

void KVPlaneDetailModel::processImages(const std::optional<QJsonValue> &reply)
{
    m_planeImages.clear();
    m_planeThumbnailImages.clear();
    if (reply)
        parsePhotoList(*reply, m_planeImages, m_planeThumbnailImages);
    // No reply at all means the request failed; a reply with no usable entries means there are no
    // photos.
    if (!reply)
        m_photoState = PhotoState::Failed;
    else
        m_photoState = m_planeImages.isEmpty() ? PhotoState::None : PhotoState::List;
}

void KVPlaneDetailModel::parsePhotoList(const QJsonValue &reply, QStringList &fullImages, QStringList &thumbnails)
{
    fullImages.clear();
    thumbnails.clear();
    if (!reply.isArray())
        return;
    for (const QJsonValue &entry : reply.toArray()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue thumb = object.value(QStringLiteral("THUMBNAILPATH"));
        const QJsonValue url = object.value(QStringLiteral("URL"));
        // A pair is kept only when both addresses are valid, so the two lists stay aligned by
        // index.
        if (!isWebAddress(thumb) || !isWebAddress(url))
            continue;
        thumbnails.append(thumb.toString());
        fullImages.append(url.toString());
    }
}

QString KVPlaneDetailModel::photoListPath(const QString &registration)
{
    // The registration is percent-encoded as a query value.
    return QStringLiteral("/queryphoneJSON.php?querytext=") + platform::percentEncodeQueryValue(registration);
}

QString KVPlaneDetailModel::metadataPath(const QString &adsHex, const QString &flightNo)
{
    return QStringLiteral("/APPAPI/planeMetaDataV2.php?")
           + platform::queryString({{QStringLiteral("adshex"), adsHex}, {QStringLiteral("flightno"), flightNo}});
}

QString KVPlaneDetailModel::technicalImagePath(const QString &planeType, double scale) const
{
    // The ICAO code is used when it is known and non-empty; otherwise the airline name, either the
    // code or the operator text.
    const QString airline = m_airlineICAO && !m_airlineICAO->isEmpty() ? *m_airlineICAO : m_airlineName;
    QString type = planeType;
    // "?" becomes "z": "B73?" gives "B73z".
    type.replace(QLatin1Char('?'), QLatin1Char('z'));
    const QString name = platform::format(QStringLiteral("%@_%@.png"), airline, type);
    return QStringLiteral("/planeimages/getimageV2.asp?")
           + platform::queryString({{QStringLiteral("imagename"), name},
                                    {QStringLiteral("scale"), QString::number(scale, 'f', 6)}});
}

QString KVPlaneDetailModel::mediumDateTimeText(const QDateTime &moment, const QLocale &locale)
{
    // An invalid moment gives an empty text.
    if (!moment.isValid())
        return QString();
    // Medium date: the long pattern without the weekday ("dddd" with its separator) and with the
    // month abbreviated ("MMMM" -> "MMM").
    QString date = locale.dateFormat(QLocale::LongFormat);
    // Removes "dddd" with the commas or spaces on either side: "dddd, MMMM d, yyyy" becomes "MMMM
    // d, yyyy" and then "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*|[,\\s]*d{4}"));
    date.remove(weekday);
    date.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Medium time: the long pattern without the zone name ("t" and its separator).
    QString time = locale.timeFormat(QLocale::LongFormat);
    // Removes a run of "t" with optional parentheses and the spaces around it: "h:mm:ss AP t"
    // becomes "h:mm:ss AP".
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?\\s*"));
    time.remove(zone);
    const QDateTime local = moment.toLocalTime();
    return locale.toString(local.date(), date.trimmed()) + QStringLiteral(", ")
           + locale.toString(local.time(), time.trimmed());
}

QString KVPlaneDetailModel::headerText(const FeedRow &row) const
{
    // An empty registration is shown as N/A.
    return platform::format(platform::localized(QStringLiteral("Flight No %@ - Callsign %@ - Reg %@")), m_flightNo,
                            row.planeFlightNo, row.planeReg.isEmpty() ? notAvailable() : row.planeReg);
}

std::optional<QString> KVPlaneDetailModel::airlineWithCallsign() const
{
    if (!m_airlineSQLName)
        return std::nullopt;
    // Nothing when no airline name was looked up; the callsign part may read N/A.
    return *m_airlineSQLName + platform::format(QStringLiteral(" (%@)"), m_airlineCallsign);
}

std::optional<QVariantMap> KVPlaneDetailModel::airframeRecord() const
{
    if (!m_metadata)
        return std::nullopt;
    const QVariant record = m_metadata->value(QStringLiteral("aircraft"));
    // The "aircraft" value must be a map, as a JSON object becomes after toVariantMap.
    if (record.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return record.toMap();
}

std::optional<QString> KVPlaneDetailModel::airframeText(const QString &key) const
{
    const auto record = airframeRecord();
    return record ? nonEmptyText(record->value(key)) : std::nullopt;
}

QVariantList KVPlaneDetailModel::statusPair() const
{
    if (m_metadata) {
        const QVariant status = m_metadata->value(QStringLiteral("status"));
        // Only a status list of exactly two elements is used; anything else gives -1 and N/A.
        if (status.typeId() == QMetaType::QVariantList && status.toList().size() == 2)
            return status.toList();
    }
    return {-1, QStringLiteral("N/A")};
}

QStringList KVPlaneDetailModel::sharedDesignators() const
{
    QStringList out;
    if (m_oagData)
        for (const QVariant &v : m_oagData->value(QStringLiteral("shared_designator")).toList())
            if (v.typeId() == QMetaType::QString)
                out.append(v.toString());
    return out;
}

QStringList KVPlaneDetailModel::routeList(const QString &planeRoute) const
{
    // The OAG routing is used whenever the key is present, even if its list is empty; otherwise
    // the route text comes from the lookups.
    if (m_oagData && m_oagData->contains(QStringLiteral("full_routing_formatted")))
        return m_oagData->value(QStringLiteral("full_routing_formatted")).toStringList();
    return m_lookups.getRouteTextArray(planeRoute, true);
}

std::optional<QString> KVPlaneDetailModel::scheduleText(const QString &key) const
{
    // Nothing when no OAG data was parsed or the value is not a non-empty string.
    return m_oagData ? nonEmptyText(m_oagData->value(key)) : std::nullopt;
}
