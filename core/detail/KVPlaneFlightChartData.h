#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The altitude and speed chart's data, from the "graph" member of the aircraft metadata: one
// chart point per member ("prikey", "altitude" in feet, "speed" in knots, other keys carried
// along), ordered by a plain text comparison of the members' keys and converted to the user's
// units. No widgets: the Flight tab and the full-screen chart read it.
class KVPlaneFlightChartData
{
public:
    static constexpr double kFeetToMetres = 0.3048;
    static constexpr double kKnotsToMph = 1.15077945;
    static constexpr double kKnotsToKmh = 1.852;

    static inline const QString kAltitudeKey = QStringLiteral("altitude");
    static inline const QString kSpeedKey = QStringLiteral("speed");
    static inline const QString kXKey = QStringLiteral("prikey");

    // The series keys, ["Altitude", "Speed"]; their number is the number of series.
    static QStringList seriesKeys();

    // The converted chart points of the metadata's "graph", or nothing when the graph is not an
    // object. A member that is not an object is left out. An "altitude" or "speed" that is not a
    // number becomes NaN, which the chart leaves out of its line (never 0). `measureType` is the
    // setting: 0 imperial (feet, mph), otherwise metric (metres, km/h).
    static std::optional<QVariantList> chartPoints(const QVariantMap &metadata, int measureType);

    // The value of a JSON number (a finite number; not a text, a truth value or null), else NaN.
    static double numberOf(const QVariant &value);
    // The point's converted value under the key, NaN when it has none.
    static double valueOf(const QVariant &point, const QString &key);

    // Axis and legend captions (English keys; the screens localize them).
    static QString altitudeTitle(int measureType);
    static QString speedTitle(int measureType);
};
