#pragma once

#include "core/model/QUILPlane.h"
#include "core/search/KVSearchResult.h"

#include <QJsonDocument>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QUILAirport;

// The search keys of the aircraft (as they were when the index was made) and of the airports,
// folded once, so that a keystroke only compares prefixes. A field matches a phrase when it
// begins with it, ignoring case and diacritics.
class KVSearchIndex
{
public:
    KVSearchIndex() = default;
    // Takes one snapshot of each aircraft; later feed writes do not change the index.
    KVSearchIndex(const QList<std::shared_ptr<QUILPlane>> &planes,
                  const QList<std::shared_ptr<QUILAirport>> &airports);

    // Upper case without diacritics ("Zürich" -> "ZURICH", "ß" -> "SS").
    static QString fold(const QString &text);

    // The local results of a phrase: each aircraft once (flight number, else callsign, else
    // registration, else hex code), then each airport once (name, else IATA, else ICAO code),
    // in list order. Nothing for an empty phrase.
    std::vector<KVSearchResult> search(const QString &phrase) const;

    // The first aircraft (in list order) whose callsign or flight number is exactly the
    // operating number when there is one, else whose callsign or flight number is the marketed
    // number; null when none.
    std::shared_ptr<QUILPlane> planeForSchedule(const QString &marketed, const QString &operating) const;
    // The rows of a schedule reply ([marketed number, -, departure, arrival, operating number or
    // null], rows of another shape skipped): a row flown by a tracked aircraft under another
    // number gives that aircraft under the marketed number (the aircraft's searchCodeshare is
    // set too); a row that no tracked aircraft flies gives an untracked flight; a row whose own
    // number is tracked gives nothing (the local results hold it).
    std::vector<KVSearchResult> scheduleResults(const QJsonDocument &reply) const;
    // The snapshot the index took of an aircraft (null when the aircraft is not indexed).
    const QUILPlane::Snapshot *snapshotOf(const QUILPlane *plane) const;

    // Aircraft and schedule rows first; within a group shorter matched values first; otherwise
    // the order stays as it was.
    static void rank(std::vector<KVSearchResult> &results);

    std::size_t planeCount() const { return m_planes.size(); }

private:
    struct PlaneKeys {
        std::shared_ptr<QUILPlane> plane;
        QUILPlane::Snapshot snapshot;
        QString flightNo, callsign, reg, hex; // folded
        QString regAndRoute, callsignAndRoute; // the detail lines, made once
    };
    struct AirportKeys {
        std::shared_ptr<QUILAirport> airport;
        QString name, iata, icao; // folded; null when the airport has none
        QString displayName, place; // the name and "city, country", made once
    };

    std::vector<PlaneKeys> m_planes;
    std::vector<AirportKeys> m_airports;
};
