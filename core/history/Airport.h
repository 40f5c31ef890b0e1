#pragma once

#include "platform/geo/Location.h"
#include "platform/geo/MapAnnotation.h"

#include <QString>

#include <optional>

// One pin of a route map: an airport of the route (its full name as the title, its code from
// the route as the subtitle, its place from the reference database) or a position of the
// flown track (no title, no subtitle).
class Airport : public platform::MapAnnotation
{
public:
    Airport() = default;
    Airport(const QString &title, const QString &subtitle) : m_title(title), m_subtitle(subtitle) {}

    QString title() const override { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString subtitle() const override { return m_subtitle; }
    void setSubtitle(const QString &subtitle) { m_subtitle = subtitle; }
    platform::Coordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(platform::Coordinate coordinate) { m_coordinate = coordinate; }
    // The airport's place; absent when the reference database has none (and for track pins).
    const std::optional<platform::Location> &airportloc() const { return m_airportloc; }
    void setAirportloc(const std::optional<platform::Location> &location) { m_airportloc = location; }

private:
    QString m_title;
    QString m_subtitle;
    std::optional<platform::Location> m_airportloc;
    platform::Coordinate m_coordinate;
};
