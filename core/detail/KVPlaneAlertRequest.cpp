/*
 * Turns an alert's identifier kind and a feed row into the texts the alert service receives, and
 * formats an area's four bounds in the service's order. The functions are static and keep no
 * state.
 */
#include "core/detail/KVPlaneAlertRequest.h"


QString KVPlaneAlertRequest::typeFor(Identifier identifier)
{
    switch (identifier) {
    case Identifier::Registration:
        return QStringLiteral("0");
    case Identifier::Flight:
        return QStringLiteral("1");
    case Identifier::Hex:
        return QStringLiteral("2");
    }
    // Reached only for a value outside the enum.
    return QString();
}

std::optional<QString> KVPlaneAlertRequest::valueFor(Identifier identifier, const FeedRow &row, int displayType)
{
    QString value;
    switch (identifier) {
    case Identifier::Registration:
        value = row.planeReg;
        break;
    case Identifier::Flight:
        // Example: when the actual flight number is "BA" (two characters), the callsign in
        // row.planeFlightNo is sent.
        value = displayType == 2 || row.planeActualFlightNo.size() <= 2 ? row.planeFlightNo : row.planeActualFlightNo;
        break;
    case Identifier::Hex:
        value = row.adsHex;
        break;
    }
    // A value that is only whitespace counts as missing.
    if (value.trimmed().isEmpty())
        return std::nullopt;
    return value;
}

QStringList KVPlaneAlertRequest::boundTexts(const APNSAlertArea &area)
{
    return {APNSAlertArea::boundText(area.maxLat), APNSAlertArea::boundText(area.minLat),
            APNSAlertArea::boundText(area.maxLon), APNSAlertArea::boundText(area.minLon)};
}
