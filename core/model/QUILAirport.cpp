/*
 * Turns one row of the shipped airport list into a map annotation and serves its title, subtitle
 * and marker image. Missing texts fall back to the localized "Unknown".
 */
#include "core/model/QUILAirport.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/BundleImages.h"

#include <cmath>

namespace {

QUILAirport::Text textOf(const QVariant &value)
{
    // Only a value the platform counts as a string is kept, so a numeric name becomes absent
    // rather than its text form.
    if (platform::variantIsString(value))
        return value.toString();
    return std::nullopt;
}

} // namespace

std::shared_ptr<QUILAirport> QUILAirport::create(const QVariantList &row)
{
    // Checked before any at(), so indices 5 and 6 exist below. Values after the seventh are
    // ignored.
    if (row.size() < 7)
        return nullptr;
    const platform::Coordinate coordinate{platform::doubleValueOfVariant(row.at(5)),
                                          platform::doubleValueOfVariant(row.at(6))};
    // A NaN or infinite latitude or longitude yields no airport, so mapPointForCoordinate() is
    // never given one.
    if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude))
        return nullptr;

    std::shared_ptr<QUILAirport> airport(new QUILAirport);
    // Starts off the map, so the second engine's marker updates do nothing until this is set to
    // true.
    airport->setAddedAsAnnotation(false);
    airport->m_name = textOf(row.at(0));
    airport->m_city = textOf(row.at(1));
    airport->m_country = textOf(row.at(2));
    airport->m_iata = textOf(row.at(3));
    airport->m_icao = textOf(row.at(4));
    airport->m_coordinate = coordinate;
    // The map point is computed only here. setCoordinate() later does not refresh it.
    airport->setMapPoint(platform::mapPointForCoordinate(coordinate));
    return airport;
}

platform::Coordinate QUILAirport::coordinate() const
{
    return m_coordinate;
}

QString QUILAirport::title() const
{
    if (!m_name)
        return platform::localized(QStringLiteral("Unknown"));
    return *m_name;
}

QString QUILAirport::subtitle() const
{
    if (!m_city || !m_country)
        return platform::localized(QStringLiteral("Unknown"));
    // City "Paris" and country "France" give "Paris, France". One missing part replaces both with
    // "Unknown".
    return platform::format(QStringLiteral("%@, %@"), *m_city, *m_country);
}

QImage QUILAirport::annotationImage()
{
    return platform::BundleImages::imageNamed(QStringLiteral("airport.png"));
}
