/*
 * Holds a plane filter built from the filter manager's typed texts and tests feed rows against it.
 * Every clause that is set must hold; inside a list of comma-separated pieces, one matching piece
 * is enough. Each piece becomes a Needle whose lowered ASCII copy is made once, so the per-row
 * search can compare characters directly and fall back to Qt's case-insensitive search for other
 * scripts. current() reads the shared settings, and matches can then be called for each row.
 */
#include "core/kvPlaneFilter.h"

#include "core/QUILPlane.h"
#include "core/kvSettingsManager.h"
#include "platform/foundation/Value.h"

namespace {

// Metres to feet and km/h to knots, applied only when the measure type is 1.
constexpr double kFeetPerMetre = 3.2808399;
constexpr double kKnotsPerKmh = 0.539956803;

// An absent or empty text sets no clause.
bool usable(const kvFilterManager::Text &text)
{
    return text.has_value() && !text->isEmpty();
}

// A whole number in feet or knots from a typed text: metric values are converted first; the
// result is cut toward zero. No bound for a MeasureType other than 0 or 1.
std::optional<int> wholeBound(const kvFilterManager::Text &text, int measureType, double metricFactor)
{
    if (!usable(text))
        return std::nullopt;
    const double value = platform::doubleValue(*text);
    // Typing 1000 with measure type 1 gives 3280.8399, which is cut to 3280 feet.
    if (measureType == 1)
        return platform::intValue(value * metricFactor);
    if (measureType == 0)
        return platform::intValue(value);
    return std::nullopt;
}

} // namespace

kvPlaneFilter::kvPlaneFilter(const kvFilterManager::Values &values, int measureType)
{
    if (usable(values.type))
        m_types = makeNeedles(*values.type);
    // The squawk is not split, so a comma stays part of its one needle.
    if (usable(values.squawk))
        m_squawk = makeNeedle(*values.squawk);
    if (usable(values.airline))
        m_airlines = makeNeedles(*values.airline);
    if (usable(values.route))
        m_routes = makeNeedles(*values.route);
    m_minAltitude = wholeBound(values.minHeight, measureType, kFeetPerMetre);
    m_maxAltitude = wholeBound(values.maxHeight, measureType, kFeetPerMetre);
    m_minSpeed = wholeBound(values.minSpeed, measureType, kKnotsPerKmh);
    m_maxSpeed = wholeBound(values.maxSpeed, measureType, kKnotsPerKmh);
}

kvPlaneFilter kvPlaneFilter::current()
{
    const kvFilterManager::Values values = kvFilterManager::sharedInstance().values();
    // With no filter set every clause is absent, and matches then accepts every row.
    if (!values.filterSet)
        return kvPlaneFilter();
    return kvPlaneFilter(values, kvSettingsManager::sharedInstance().MeasureType());
}

bool kvPlaneFilter::hasClauses() const
{
    return m_types || m_squawk || m_airlines || m_routes || m_minAltitude || m_maxAltitude
           || m_minSpeed || m_maxSpeed;
}

kvPlaneFilter::Needle kvPlaneFilter::makeNeedle(const QString &text)
{
    Needle needle;
    needle.text = text;
    needle.ascii = true;
    needle.asciiLower.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            needle.ascii = false;
            break;
        }
        // Only A to Z are lowered. The loop stops at the first non-ASCII character, after which
        // the lowered copy is no longer used.
        needle.asciiLower.append(char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
    }
    return needle;
}

kvPlaneFilter::Needles kvPlaneFilter::makeNeedles(const QString &text)
{
    Needles needles;
    // Empty parts are kept and spaces are not trimmed: "B737, A320" gives "B737" and " A320", and
    // ",," gives three empty needles that never match, so that clause rejects every row.
    for (const QString &piece : text.split(QLatin1Char(',')))
        needles.push_back(makeNeedle(piece));
    return needles;
}

bool kvPlaneFilter::containsText(const QString &haystack, const Needle &needle)
{
    // A search for empty text finds nothing.
    if (needle.text.isEmpty())
        return false;
    if (!needle.ascii)
        return haystack.contains(needle.text, Qt::CaseInsensitive);

    const QChar *h = haystack.constData();
    const qsizetype hn = haystack.size();
    const char *n = needle.asciiLower.constData();
    const qsizetype nn = needle.asciiLower.size();
    // Any non-ASCII character in the haystack also sends the search to Qt, so the loop below only
    // runs where lowering A to Z is the whole of the case folding.
    for (qsizetype i = 0; i < hn; ++i) {
        if (h[i].unicode() >= 0x80) // other scripts fold by Qt's rules
            return haystack.contains(needle.text, Qt::CaseInsensitive);
    }
    // A needle longer than the haystack runs no pass and finds nothing.
    for (qsizetype i = 0; i + nn <= hn; ++i) {
        qsizetype j = 0;
        for (; j < nn; ++j) {
            char16_t u = h[i + j].unicode();
            if (u >= 'A' && u <= 'Z')
                u = char16_t(u + ('a' - 'A'));
            if (u != char16_t(static_cast<unsigned char>(n[j])))
                break;
        }
        if (j == nn)
            return true;
    }
    return false;
}

bool kvPlaneFilter::containsAny(const QString &haystack, const Needles &needles)
{
    for (const Needle &needle : needles) {
        if (containsText(haystack, needle))
            return true;
    }
    return false;
}

template <typename Fields>
bool kvPlaneFilter::matchesFields(const Fields &fields) const
{
    if (m_types && !containsAny(fields.planeType(), *m_types))
        return false;
    if (m_squawk && !containsText(fields.squawk(), *m_squawk))
        return false;
    if (m_airlines) {
        const QString callsign = fields.planeFlightNo();
        const QString flightNo = fields.planeActualFlightNo();
        bool found = false;
        // A piece may match either the callsign or the flight number; one hit by any piece passes
        // the clause.
        for (const Needle &piece : *m_airlines) {
            if (containsText(callsign, piece) || containsText(flightNo, piece)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    if (m_routes && !containsAny(fields.planeRoute(), *m_routes))
        return false;
    if (m_minAltitude || m_maxAltitude) {
        const double altitude = fields.altitude();
        // Bounds are strict: a minimum of 1000 rejects an altitude of exactly 1000, and a NaN
        // altitude fails any bound that is set.
        if (m_minAltitude && !(altitude > double(*m_minAltitude)))
            return false;
        if (m_maxAltitude && !(altitude < double(*m_maxAltitude)))
            return false;
    }
    if (m_minSpeed || m_maxSpeed) {
        const double speed = fields.speed();
        if (m_minSpeed && !(speed > double(*m_minSpeed)))
            return false;
        if (m_maxSpeed && !(speed < double(*m_maxSpeed)))
            return false;
    }
    return true;
}

namespace {

// Adapts FeedRow to the accessors matchesFields calls. It holds a reference, so it lives only for
// one call.
struct RowFields {
    const FeedRow &row;
    const QString &planeType() const { return row.planeType; }
    const QString &squawk() const { return row.squawk; }
    const QString &planeFlightNo() const { return row.planeFlightNo; }
    const QString &planeActualFlightNo() const { return row.planeActualFlightNo; }
    const QString &planeRoute() const { return row.planeRoute; }
    double altitude() const { return row.altitude; }
    double speed() const { return row.speed; }
};

} // namespace

bool kvPlaneFilter::matches(const FeedRow &row) const
{
    return matchesFields(RowFields{row});
}

bool kvPlaneFilter::matches(const QUILPlane &plane) const
{
    // One lock and no copies: the scan reads the texts where they are.
    return plane.readRow([this](const FeedRow &row) { return matches(row); });
}
