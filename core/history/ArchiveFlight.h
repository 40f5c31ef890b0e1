#pragma once

#include <QString>

// One flight of the maker's flight archive, as the history lists show it: its flight number and
// route, the archive's key of its track, the display text of its time and the two captions.
// Every text is empty (null) until it is set.
class ArchiveFlight
{
public:
    ArchiveFlight() = default;
    ArchiveFlight(const QString &flightno, const QString &route);

    // "yyyy-MM-dd HH:mm:ss" read in the local time zone, written in the full date style and the
    // long time style in English ("Tuesday, November 14, 2023 at 10:13:20 PM GMT"); a null text
    // when it does not parse.
    static QString niceDate(const QString &text);
    // The same for a time in UTC, shown in the local time zone.
    static QString niceDateFromUtc(const QString &text);

    QString flightno() const { return m_flightno; }
    void setFlightno(const QString &v) { m_flightno = v; }
    QString route() const { return m_route; }
    void setRoute(const QString &v) { m_route = v; }
    QString prettyRoute() const { return m_prettyRoute; }
    void setPrettyRoute(const QString &v) { m_prettyRoute = v; }
    QString flightID() const { return m_flightID; }
    void setFlightID(const QString &v) { m_flightID = v; }
    QString timeStamp() const { return m_timeStamp; }
    void setTimeStamp(const QString &v) { m_timeStamp = v; }
    QString titleFlightno() const { return m_titleFlightno; }
    void setTitleFlightno(const QString &v) { m_titleFlightno = v; }
    QString titleRoute() const { return m_titleRoute; }
    void setTitleRoute(const QString &v) { m_titleRoute = v; }

    friend bool operator==(const ArchiveFlight &, const ArchiveFlight &) = default;

private:
    QString m_flightno;
    QString m_route;
    QString m_prettyRoute;
    QString m_flightID;
    QString m_timeStamp;
    QString m_titleFlightno;
    QString m_titleRoute;
};
