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

    // The alert of one list entry's "alert" object, or nullopt when it does not fit: every key
    // must hold a text (a number is taken as its text), the identifier must be non-empty and
    // the type an integer.
    static std::optional<AlertObject> fromJson(const QJsonObject &alert);
    // The alerts of a list reply ({"alerts": [{"alert": {...}}, ...]}) in the reply's order;
    // entries that do not fit are skipped and counted in `skipped`. A reply without an
    // "alerts" array gives an empty list.
    static QList<AlertObject> listFromReply(const QJsonDocument &reply, int *skipped = nullptr);

    // The type code; -1 when the text is not an integer.
    int typeCode() const;

    // True when the alert has no area: a latitude bound has its "anywhere" value (maxlat 180 or
    // minlat -180; no map region reaches there), or a bound is not a number (the service sent
    // something the list cannot draw an area from). Longitude bounds of +-180 are real edges.
    bool isAnywhere() const;

    // The localized kind ("Squawk alert"); empty for an unknown code.
    static QString typeText(int code);
    // The row's detail text: the kind alone for an alert without area, otherwise
    // "<kind> - location specific".
    QString detailText() const;
};
