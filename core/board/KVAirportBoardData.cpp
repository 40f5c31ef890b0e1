/*
 * Turns the JSON reply of an airport board request into two lists of flight rows, and builds the
 * request path for that call. fromReply() walks the "arr" list and then the "dep" list, and hands
 * each element to readRow(). readRow() checks every field's type before it fills a row. A row that
 * fails the checks is counted in the skipped total and left out of both lists. The valid rows are
 * kept in reply order.
 */
#include "core/board/KVAirportBoardData.h"

#include "platform/foundation/UrlUtil.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The `arrival` flag picks which end of the flight is read: an arrival takes the departure airport
// and "arr_time", a departure takes the arrival airport and "dep_time".
bool readRow(const QJsonValue &value, bool arrival, KVBoardRow &out)
{
    if (!value.isObject())
        return false;
    const QJsonObject row = value.toObject();
    const QJsonValue flightNo = row.value(QStringLiteral("flightno_new"));
    const QJsonValue airport = row.value(arrival ? QStringLiteral("depapt") : QStringLiteral("arrapt"));
    const QJsonValue time = row.value(arrival ? QStringLiteral("arr_time") : QStringLiteral("dep_time"));
    const QJsonValue status = row.value(QStringLiteral("status"));
    const QJsonValue diff = row.value(QStringLiteral("ETA_diff"));
    const QJsonValue hex = row.value(QStringLiteral("adshex"));
    // Status must be absent, null or a whole number that fits an int. QJsonValue::toInt() gives 0
    // for 1.5 or 1e12, so the comparison fails and the row is rejected.
    const bool statusFits = status.isNull() || status.isUndefined()
                            || (status.isDouble() && status.toDouble() == double(status.toInt()));
    // A missing flight number, airport or time rejects the row, and so does a wrong type for any
    // of them; ETA_diff and adshex may be absent or null but not another type.
    if (!flightNo.isString() || !airport.isString() || !time.isString() || !statusFits
        || !(diff.isString() || diff.isNull() || diff.isUndefined())
        || !(hex.isString() || hex.isNull() || hex.isUndefined()))
        return false;
    out.flightNo = flightNo.toString();
    out.airport = airport.toString();
    out.time = time.toString();
    // An absent or null status becomes -1, so callers can tell "no status" apart from status 0.
    out.status = status.isDouble() ? status.toInt() : -1;
    out.etaDiff = diff.isString() ? std::optional<QString>(diff.toString()) : std::nullopt;
    out.adsHex = hex.isString() ? hex.toString().trimmed() : QString();
    return true;
}

} // namespace

QString KVAirportBoardData::requestPath(const QString &iata, int secondsFromGmt)
{
    // A code of only spaces counts as empty. The trimmed code is also what gets encoded.
    if (iata.trimmed().isEmpty())
        return {};
    // One substitution for both values: a chained second arg() would also replace the "%2x"
    // sequences that percent-encoding put into the code.
    return QStringLiteral("airportInfo.php?iata=%1&tz=%2")
        .arg(platform::percentEncodeQueryValue(iata.trimmed()), QString::number(secondsFromGmt / 3600));
}

KVAirportBoardData KVAirportBoardData::fromReply(const QJsonDocument &reply)
{
    KVAirportBoardData out;
    if (!reply.isObject())
        return out;
    const QJsonObject root = reply.object();
    // Arrivals are read first. A missing or non-array "arr" or "dep" leaves that list empty
    // without counting anything as skipped.
    for (const bool arrival : {true, false}) {
        const QJsonValue list = root.value(arrival ? QStringLiteral("arr") : QStringLiteral("dep"));
        if (!list.isArray())
            continue;
        auto &rows = arrival ? out.m_arrivals : out.m_departures;
        for (const QJsonValue &value : list.toArray()) {
            KVBoardRow row;
            if (readRow(value, arrival, row))
                rows.push_back(std::move(row));
            else
                ++out.m_skipped;
        }
    }
    return out;
}
