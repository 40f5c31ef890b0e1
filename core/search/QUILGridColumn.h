#pragma once

#include "core/feed/FeedRow.h"

#include <QString>

#include <vector>

// One column of the plane list: its header text and the aircraft value it shows. The value is
// named by an enum; the accessors below read it typed (text or number) from a feed row, so that
// the list can sort by it and draw it without looking a property up by name.
class QUILGridColumn
{
public:
    // The aircraft values the columns show, in the list's display order.
    enum class Field {
        AdsHex,
        PlaneReg,
        PlaneFlightNo, // callsign
        Lat,
        Lon,
        Altitude,
        Heading,
        Speed,
        PlaneType,
        PlaneRoute,
        Squawk,
        PlaneActualFlightNo, // flight number
    };
    static constexpr int kFieldCount = 12;

    QUILGridColumn(const QString &columnTitle, Field referenceObject);

    QString columnTitle() const { return m_columnTitle; }
    void setColumnTitle(const QString &title) { m_columnTitle = title; }
    Field referenceObject() const { return m_referenceObject; }
    void setReferenceObject(Field field) { m_referenceObject = field; }

    // The twelve columns in display order, with their localized header texts.
    static std::vector<QUILGridColumn> populateColumns();

    // The aircraft property the field stands for ("planeReg").
    static QString propertyName(Field field);
    // Numbers (position, altitude, heading, speed) sort by value; the others are texts.
    static bool isNumeric(Field field);
    // The typed values of a row; textValue() of a number field and numberValue() of a text
    // field answer empty text and 0.
    static QString textValue(const FeedRow &row, Field field);
    static double numberValue(const FeedRow &row, Field field);
    // The cell text: texts as they are; latitude, longitude and heading in their plain number
    // form; altitude in whole feet (whole metres with measureType 1), speed in whole knots
    // (whole km/h with measureType 1).
    static QString displayText(const FeedRow &row, Field field, int measureType);

private:
    QString m_columnTitle;
    Field m_referenceObject;
};
