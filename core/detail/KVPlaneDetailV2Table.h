#pragma once

#include "core/feed/FeedRow.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

class KVFlightDataManager;

// What the single-table detail design knows of the aircraft's airline: the code taken from the
// callsign and its lookups, then the operator and country of the metadata reply.
struct KVPlaneDetailV2Airline {
    QString code;                        // from the padded callsign: a code, not a name
    std::optional<QString> icao;         // the airline's 3-letter designator
    std::optional<QString> callsign;     // its radio callsign
    std::optional<QString> operatorName; // the metadata reply's operator
    std::optional<QString> country;      // the metadata reply's country, by registration prefix

    // The code and its lookups for this callsign.
    static KVPlaneDetailV2Airline forCallsign(const QString &callsign, const KVFlightDataManager &lookups);
    // Takes the operator and country of a metadata reply; false (nothing taken) for an empty
    // reply or one that is not an object. Values that are not texts are left out.
    bool applyMetadata(const QJsonValue &reply, const KVFlightDataManager &lookups);
    // The header's airline text once an operator is known.
    QString operatorHeader() const;
};

// The texts of the five sections of the single-table detail design, computed afresh from the
// aircraft's row, the airline facts and the unit settings. No widgets.
struct KVPlaneDetailV2Table {
    QStringList routeArray;        // airport names: origin, destination, then the stops
    QStringList sectionTwoTitles;  // course, speed, squawk, altitude, last update
    QStringList sectionTwoValues;
    QStringList sectionFourTitles; // maker, model, power (when the type is known), hex, airline
    QStringList sectionFourValues;
    QStringList sectionFiveValues; // the country, when known
    QString timestamp;             // the row's position time as "yyyy-MM-dd HH:mm:ss UTC"

    static KVPlaneDetailV2Table load(const FeedRow &row, const KVPlaneDetailV2Airline &airline, int measureType,
                                     bool localTime, const KVFlightDataManager &lookups);

    static QString speedText(double knots, int measureType);
    static QString altitudeText(double feet, int measureType);

    // Request paths, every value percent-encoded.
    static QString metadataPath(const QString &adsHex);
    // The drawing of the type in the airline's colours ("?" of a type pattern becomes "z").
    static QString technicalImagePath(const KVPlaneDetailV2Airline &airline, const QString &planeType);
};
