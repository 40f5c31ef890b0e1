#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One push alert that this device has registered with the alert service, as the alert list
// shows it. Every value is the service's text.
struct AlertObject
{
    QString alertid;
    QString alerttype; // the alert type code as text (0 registration ... 5 airline)
    QString alertvalue;
    QString maxlat;
    QString maxlon;
    QString minlat;
    QString minlon;

    // The alert of one list entry's "alert" object, or nullopt when it has no identifier (a
    // non-empty text, or a number taken as its text): without one it can be neither edited nor
    // deleted. Every other key is read the same way; one that cannot be read is left empty
    // (shown as the list's default texts), so that an alert still sending pushes can be seen
    // and deleted. `complete`, when given, tells whether every key could be read and the type
    // is an integer.
    static std::optional<AlertObject> fromJson(const QJsonObject &alert, bool *complete = nullptr);
    // The alerts of a list reply ({"alerts": [{"alert": {...}}, ...]}) in the reply's order;
    // entries without an alert identifier are skipped and counted in `skipped`, those kept with
    // values that could not be read are counted in `incomplete`. A reply without an "alerts"
    // array gives an empty list.
    static QList<AlertObject> listFromReply(const QJsonDocument &reply, int *skipped = nullptr,
                                            int *incomplete = nullptr);

    // The type code; -1 when the text is not an integer.
    int typeCode() const;

    // True when the alert has no area: a latitude bound has its "anywhere" value (maxlat 180 or
    // minlat -180; no map region reaches there), or a bound is not a number (the service sent
    // something the list cannot draw an area from). Longitude bounds of +-180 are real edges.
    bool isAnywhere() const;

    // The row's main text: the watched value, or the localized "N/A" when there is none.
    QString valueText() const;
    // The localized kind ("Squawk alert"); empty for an unknown code.
    static QString typeText(int code);
    // The row's detail text: the kind alone for an alert without area, otherwise
    // "<kind> - location specific".
    QString detailText() const;
};
