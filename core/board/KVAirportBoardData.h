#pragma once

#include <QJsonDocument>
#include <QString>

#include <optional>
#include <vector>

// One flight of an airport board reply.
struct KVBoardRow {
    QString flightNo;  // "flightno_new"
    QString airport;   // the other end: "depapt" of an arrival, "arrapt" of a departure
    QString time;      // "arr_time" or "dep_time", shown as it came
    int status = -1;   // 0 landed, 1 delayed, 2 early, 3 on time; -1 when null
    std::optional<QString> etaDiff; // null: not known
    QString adsHex;    // empty when the flight is not tracked
};

// The arrivals and departures of one airport from the maker's "airportInfo.php" reply. Rows
// whose values do not have the expected types are skipped.
class KVAirportBoardData
{
public:
    // The request path for an airport code (percent-encoded) and the device's offset from GMT in
    // seconds (whole hours, truncated toward zero); empty when the code is empty.
    static QString requestPath(const QString &iata, int secondsFromGmt);

    // An object with the lists "arr" and "dep"; anything else gives an empty board.
    static KVAirportBoardData fromReply(const QJsonDocument &reply);

    const std::vector<KVBoardRow> &arrivals() const { return m_arrivals; }
    const std::vector<KVBoardRow> &departures() const { return m_departures; }
    int skippedRows() const { return m_skipped; }

private:
    std::vector<KVBoardRow> m_arrivals;
    std::vector<KVBoardRow> m_departures;
    int m_skipped = 0;
};
