/*
 * Describes the plane list's columns: the header text of each and which aircraft value it shows.
 * Static helpers map each field to its property name, say whether it sorts as a number or as text,
 * and read the typed or formatted value from a feed row. The sort, search and cell drawing can all
 * share these helpers.
 */
#include "core/search/QUILGridColumn.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Value.h"

namespace {

// Used only when measureType is 1, to show feet as metres and knots as km/h.
constexpr double kMetresPerFoot = 0.3048;
constexpr double kKmhPerKnot = 1.852;

} // namespace

QUILGridColumn::QUILGridColumn(const QString &columnTitle, Field referenceObject)
    : m_columnTitle(columnTitle), m_referenceObject(referenceObject)
{
}

std::vector<QUILGridColumn> QUILGridColumn::populateColumns()
{
    struct Entry {
        const char *title;
        Field field;
    };
    // The array length is kFieldCount, so a table with more entries does not compile. The entries
    // follow the enum's display order.
    static const Entry entries[kFieldCount] = {
        {"ADSHEX", Field::AdsHex},       {"Reg", Field::PlaneReg},         {"Callsign", Field::PlaneFlightNo},
        {"Lat", Field::Lat},             {"Lon", Field::Lon},              {"Altitude", Field::Altitude},
        {"Heading", Field::Heading},     {"Speed", Field::Speed},          {"Type", Field::PlaneType},
        {"Route", Field::PlaneRoute},    {"Squawk", Field::Squawk},        {"Flight No", Field::PlaneActualFlightNo},
    };
    std::vector<QUILGridColumn> columns;
    columns.reserve(kFieldCount);
    for (const Entry &e : entries)
        columns.emplace_back(platform::localized(QString::fromLatin1(e.title)), e.field);
    return columns;
}

QString QUILGridColumn::propertyName(Field field)
{
    switch (field) {
    case Field::AdsHex: return QStringLiteral("adsHex");
    case Field::PlaneReg: return QStringLiteral("planeReg");
    case Field::PlaneFlightNo: return QStringLiteral("planeFlightNo");
    case Field::Lat: return QStringLiteral("lat");
    case Field::Lon: return QStringLiteral("lon");
    case Field::Altitude: return QStringLiteral("altitude");
    case Field::Heading: return QStringLiteral("heading");
    case Field::Speed: return QStringLiteral("speed");
    case Field::PlaneType: return QStringLiteral("planeType");
    case Field::PlaneRoute: return QStringLiteral("planeRoute");
    case Field::Squawk: return QStringLiteral("squawk");
    case Field::PlaneActualFlightNo: return QStringLiteral("planeActualFlightNo");
    }
    // Reached only for a value outside the enum's listed fields.
    return {};
}

bool QUILGridColumn::isNumeric(Field field)
{
    switch (field) {
    case Field::Lat:
    case Field::Lon:
    case Field::Altitude:
    case Field::Heading:
    case Field::Speed:
        return true;
    default:
        return false;
    }
}

QString QUILGridColumn::textValue(const FeedRow &row, Field field)
{
    switch (field) {
    case Field::AdsHex: return row.adsHex;
    case Field::PlaneReg: return row.planeReg;
    case Field::PlaneFlightNo: return row.planeFlightNo;
    case Field::PlaneType: return row.planeType;
    case Field::PlaneRoute: return row.planeRoute;
    case Field::Squawk: return row.squawk;
    case Field::PlaneActualFlightNo: return row.planeActualFlightNo;
    // The number fields fall here and give an empty text. isNumeric() decides which of the two
    // accessors a caller uses.
    default: return {};
    }
}

double QUILGridColumn::numberValue(const FeedRow &row, Field field)
{
    switch (field) {
    case Field::Lat: return row.lat;
    case Field::Lon: return row.lon;
    case Field::Altitude: return row.altitude;
    case Field::Heading: return row.heading;
    case Field::Speed: return row.speed;
    // Text fields answer 0, which would sort them as equal if read as numbers.
    default: return 0.0;
    }
}

QString QUILGridColumn::displayText(const FeedRow &row, Field field, int measureType)
{
    switch (field) {
    case Field::Lat:
    case Field::Lon:
    case Field::Heading:
        return platform::numberText(numberValue(row, field));
    case Field::Altitude:
        // With measureType 1, an altitude of 10000 feet is shown as 3048 metres. Any other
        // measureType keeps feet. Both are shown with no decimals.
        return platform::NumberFormat::fixedDecimals(measureType == 1 ? row.altitude * kMetresPerFoot : row.altitude, 0);
    case Field::Speed:
        // With measureType 1, 100 knots becomes 185.2 km/h before formatting to a whole number.
        return platform::NumberFormat::fixedDecimals(measureType == 1 ? row.speed * kKmhPerKnot : row.speed, 0);
    default:
        return textValue(row, field);
    }
}
