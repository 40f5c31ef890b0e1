#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class KVFlightLookups;

// Decodes the flight data that names airports and airlines: a schedule record (the "route"
// array of the aircraft metadata reply) into the parsed schedule dictionary (oagData), a run of
// three-letter airport codes into full airport names, and an aircraft's route text into its
// airports. Values are expanded by KVValueFormatter; names come from the reference lookups the
// decoder is given (not owned; they must outlive it). Keeps no state of its own, so any thread
// may call it.
class KVScheduleDecoder
{
public:
    using Text = std::optional<QString>;

    explicit KVScheduleDecoder(const KVFlightLookups &lookups);

    // The parsed schedule dictionary of a schedule record (at least 84 elements, texts; a null
    // element reads as the empty text, a number as its plain text, anything else as the empty
    // text), or nothing for a shorter record.
    std::optional<QVariantMap> parseOAGData(const QVariantList &record) const;

    // The full names of a run of three-letter airport codes ("LHRJFK"), unknown codes left
    // out; nothing for a missing text or one shorter than 3 characters. A trailing rest of
    // fewer than three characters is ignored.
    std::optional<QStringList> decodeFullRouting(const Text &routing) const;

    // The route split at every "-", ">", "," and "."; with convertToFullName the full airport
    // name of each piece, pieces without one left out.
    QStringList getRouteTextArray(const QString &route, bool convertToFullName) const;
    // The full names joined with "\nto\n".
    QString getRouteText(const QString &route) const;

private:
    const KVFlightLookups &m_lookups;
};
