/*
 * Turns filter values into search needles and whole-number bounds once, in the constructor, then
 * tests aircraft against them; every clause must hold, and within a comma-split clause one piece
 * is enough. matches() accepts a FeedRow, a live QUILPlane read inside its readRow() lock, or a
 * compact Key. The Key path compares pre-lowered bytes and falls back to the plane when
 * noteKeyUse() found a non-ASCII needle or the key lacks a text a clause needs. Text search folds
 * only A-Z on the ASCII path and otherwise uses Qt's case-insensitive contains().
 */
#include "core/filter/kvPlaneFilter.h"

#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/Value.h"

namespace {

constexpr double kFeetPerMetre = 3.2808399;
constexpr double kKnotsPerKmh = 0.539956803;

// An absent or empty text makes no clause at all.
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
    // For example, a min height of "1000" with MeasureType 1 gives 1000 × 3.2808399 = 3280.8399,
    // which is cut to 3280 feet; "500" km/h gives 269.978, cut to 269 knots.
    const double value = platform::doubleValue(*text);
    if (measureType == 1)
        return platform::intValue(value * metricFactor);
    if (measureType == 0)
        return platform::intValue(value);
    return std::nullopt;
}

} // namespace

// Each text clause exists only for a usable text. noteKeyUse() must run last because it reads the
// needles built here.
kvPlaneFilter::kvPlaneFilter(const kvFilterManager::Values &values, int measureType)
{
    if (usable(values.type))
        m_types = makeNeedles(*values.type);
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
    noteKeyUse();
}

// Clears m_keyUsable if any needle is non-ASCII, and sets a bit in m_keyTexts for each Key text a
// clause reads; the airline clause needs both Callsign and FlightNo.
void kvPlaneFilter::noteKeyUse()
{
    auto note = [this](const Needle &needle) {
        if (!needle.ascii)
            m_keyUsable = false;
    };
    auto noteAll = [&](const std::optional<Needles> &needles, std::initializer_list<Key::Text> texts) {
        if (!needles)
            return;
        for (const Needle &n : *needles)
            note(n);
        for (Key::Text t : texts)
            m_keyTexts |= uint8_t(1u << t);
    };
    noteAll(m_types, {Key::Type});
    if (m_squawk) {
        note(*m_squawk);
        m_keyTexts |= uint8_t(1u << Key::Squawk);
    }
    noteAll(m_airlines, {Key::Callsign, Key::FlightNo});
    noteAll(m_routes, {Key::Route});
}

// A text is kept only when it fits its slot and is all ASCII; a 12-character type fits, a
// 13-character one does not. A rejected text clears its kept bit and sets its length to 0, and any
// bytes already copied are then ignored.
void kvPlaneFilter::Key::setText(Text t, const QString &value)
{
    const uint8_t bit = uint8_t(1u << t);
    const qsizetype n = value.size();
    if (n > kCapacity[t]) {
        keptMask &= uint8_t(~bit);
        length[t] = 0;
        return;
    }
    const QChar *chars = value.constData();
    char *out = text + kOffset[t];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = chars[i].unicode();
        if (u >= 0x80) {
            keptMask &= uint8_t(~bit);
            length[t] = 0;
            return;
        }
        out[i] = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
    }
    length[t] = uint8_t(n);
    keptMask |= bit;
}

// All five slots are refreshed on each call, so every kept bit reflects the row just given.
void kvPlaneFilter::Key::setTexts(const FeedRow &row)
{
    setText(Type, row.planeType);
    setText(Squawk, row.squawk);
    setText(Callsign, row.planeFlightNo);
    setText(FlightNo, row.planeActualFlightNo);
    setText(Route, row.planeRoute);
}

// The values are copied once, so the switch and the texts come from the same moment.
kvPlaneFilter kvPlaneFilter::current()
{
    const kvFilterManager::Values values = kvFilterManager::sharedInstance().values();
    if (!values.filterSet)
        return kvPlaneFilter();
    return kvPlaneFilter(values, kvSettingsManager::sharedInstance().MeasureType());
}

bool kvPlaneFilter::hasClauses() const
{
    return m_types || m_squawk || m_airlines || m_routes || m_minAltitude || m_maxAltitude
           || m_minSpeed || m_maxSpeed;
}

// Lower-cases A-Z only. At the first character of 0x80 or above the needle is marked non-ASCII,
// and its partial asciiLower is never read after that.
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
        needle.asciiLower.append(char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
    }
    return needle;
}

// Empty pieces are kept, so "B73,,A32" makes three needles and the middle one matches nothing;
// spaces are kept too.
kvPlaneFilter::Needles kvPlaneFilter::makeNeedles(const QString &text)
{
    Needles needles;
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
    // If any haystack character is outside ASCII, the search is handed to Qt so that character
    // folds by Unicode rules rather than being compared as is.
    for (qsizetype i = 0; i < hn; ++i) {
        if (h[i].unicode() >= 0x80) // other scripts fold by Qt's rules
            return haystack.contains(needle.text, Qt::CaseInsensitive);
    }
    // A plain scan at every start position that folds only the haystack, since the needle is
    // already lower-case; for example, "B738" contains "b73" at position 0.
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

// Key texts were lowered when stored, so bytes compare directly. An empty slot (length 0) contains
// nothing.
bool kvPlaneFilter::keyContains(const Key &key, Key::Text t, const Needle &needle)
{
    // The same test as containsText() for an ASCII needle on an ASCII text.
    const qsizetype nn = needle.asciiLower.size();
    if (nn == 0)
        return false;
    const char *h = key.data(t);
    const qsizetype hn = key.length[t];
    const char *n = needle.asciiLower.constData();
    for (qsizetype i = 0; i + nn <= hn; ++i) {
        if (h[i] != n[0])
            continue;
        qsizetype j = 1;
        while (j < nn && h[i + j] == n[j])
            ++j;
        if (j == nn)
            return true;
    }
    return false;
}

bool kvPlaneFilter::keyContainsAny(const Key &key, Key::Text t, const Needles &needles)
{
    for (const Needle &needle : needles) {
        if (keyContains(key, t, needle))
            return true;
    }
    return false;
}

// Numeric bounds are strict: with a minimum of 3000, an altitude of exactly 3000 fails.
bool kvPlaneFilter::matches(const Key &key, const QUILPlane &plane) const
{
    if (!m_keyUsable || (key.keptMask & m_keyTexts) != m_keyTexts)
        return matches(plane);
    // Cheapest first: the numbers, then the texts.
    if (m_minAltitude && !(key.altitude > double(*m_minAltitude)))
        return false;
    if (m_maxAltitude && !(key.altitude < double(*m_maxAltitude)))
        return false;
    if (m_minSpeed && !(key.speed > double(*m_minSpeed)))
        return false;
    if (m_maxSpeed && !(key.speed < double(*m_maxSpeed)))
        return false;
    if (m_types && !keyContainsAny(key, Key::Type, *m_types))
        return false;
    if (m_squawk && !keyContains(key, Key::Squawk, *m_squawk))
        return false;
    // A piece may match either the callsign or the flight number.
    if (m_airlines) {
        bool found = false;
        for (const Needle &piece : *m_airlines) {
            if (keyContains(key, Key::Callsign, piece) || keyContains(key, Key::FlightNo, piece)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    if (m_routes && !keyContainsAny(key, Key::Route, *m_routes))
        return false;
    return true;
}

// Written as a template so RowFields can serve a FeedRow by reference. Unlike the Key path, the
// texts are checked first, and altitude and speed are read only when a bound needs them.
template <typename Fields>
bool kvPlaneFilter::matchesFields(const Fields &fields) const
{
    if (m_types && !containsAny(fields.planeType(), *m_types))
        return false;
    if (m_squawk && !containsText(fields.squawk(), *m_squawk))
        return false;
    if (m_airlines) {
        // Each is read once and held here, so the loop over pieces does not call the accessor for
        // every piece.
        const QString callsign = fields.planeFlightNo();
        const QString flightNo = fields.planeActualFlightNo();
        bool found = false;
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

// Holds a reference, so it must not outlive the row it wraps.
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
