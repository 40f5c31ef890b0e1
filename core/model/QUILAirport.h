#pragma once

#include "core/model/QUILAnnotation.h"

#include <QVariantList>

#include <memory>
#include <optional>

// An airport of the airport list shipped with the application. Created and read on the main
// thread.
class QUILAirport : public QUILAnnotation
{
public:
    using Text = std::optional<QString>; // absent for a null or non-text value

    // From one row of the airport list: [name, city, country, IATA, ICAO, latitude, longitude].
    // Texts that are not strings are absent; latitude and longitude may be numbers or numeric
    // text. Answers null for a row of fewer than 7 values or a coordinate that is not finite.
    static std::shared_ptr<QUILAirport> create(const QVariantList &row);

    platform::Coordinate coordinate() const override;
    // The name, or the localized "Unknown" when there is none.
    QString title() const override;
    // "city, country" when both exist, else the localized "Unknown".
    QString subtitle() const override;
    // The bundle image "airport.png".
    QImage annotationImage() override;

    Text name() const { return m_name; }
    Text city() const { return m_city; }
    Text country() const { return m_country; }
    Text iata() const { return m_iata; }
    Text icao() const { return m_icao; }
    void setName(const Text &v) { m_name = v; }
    void setCity(const Text &v) { m_city = v; }
    void setCountry(const Text &v) { m_country = v; }
    void setIata(const Text &v) { m_iata = v; }
    void setIcao(const Text &v) { m_icao = v; }
    void setCoordinate(platform::Coordinate c) { m_coordinate = c; }

protected:
    QUILAirport() = default;

private:
    Text m_iata;
    Text m_icao;
    Text m_city;
    platform::Coordinate m_coordinate;
    Text m_country;
    Text m_name;
};
