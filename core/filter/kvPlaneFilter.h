#pragma once

#include "core/feed/FeedRow.h"
#include "core/filter/kvFilterManager.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QUILPlane;

// The aircraft filter of the store's getPlaneArray(), built from the filter values and the
// setting MeasureType, and evaluated directly on an aircraft's values: a filter value is only
// ever text to look for, never part of a query.
//
// Clauses, each made only when its value exists and is not empty, all of which must hold:
//  1. type: the text split on ","; the type contains one of the pieces (case-insensitive);
//  2. squawk: the squawk contains the whole text (case-insensitive);
//  3. airline: split on ","; the callsign or the flight number contains one of the pieces;
//  4. route: split on ","; the route contains one of the pieces;
//  5./6. altitude strictly above / below a whole number of feet (MeasureType 1: the value is
//     metres, times 3.2808399; MeasureType 0: feet; cut to an int; other MeasureType: no clause);
//  7./8. speed strictly above / below a whole number of knots (MeasureType 1: km/h, times
//     0.539956803; 0: knots; cut to an int; other: no clause).
// Pieces keep their spaces ("B73, A32" looks for " A32"). An empty piece matches nothing, as
// a case-insensitive search for empty text finds nothing. Numeric texts are read by the value
// rules (leading number, junk reads 0).
class kvPlaneFilter
{
public:
    // The values the filter reads of one aircraft, in one small record that the aircraft store
    // keeps beside each aircraft and updates with every merge, so that a scan over the whole
    // store reads these records one after the other instead of every aircraft's texts behind
    // its lock. Texts are kept lower-cased (A-Z only) when they are ASCII and short enough;
    // one that is not is marked, and an aircraft whose filtered text is marked is matched on
    // its own values instead.
    struct Key {
        enum Text : uint8_t { Type, Squawk, Callsign, FlightNo, Route, TextCount };
        static constexpr uint8_t kOffset[TextCount] = {0, 12, 20, 32, 44};
        static constexpr uint8_t kCapacity[TextCount] = {12, 8, 12, 12, 20};
        static constexpr int kBytes = 64;

        double altitude = 0.0;
        double speed = 0.0;
        char text[kBytes] = {};
        uint8_t length[TextCount] = {};
        uint8_t keptMask = 0; // bit per Text: held here (ASCII, within its capacity)

        Key() = default;
        explicit Key(const FeedRow &row) { setTexts(row); setNumbers(row); }
        void setTexts(const FeedRow &row);
        void setNumbers(const FeedRow &row)
        {
            altitude = row.altitude;
            speed = row.speed;
        }
        bool kept(Text t) const { return keptMask & (1u << t); }
        const char *data(Text t) const { return text + kOffset[t]; }

    private:
        void setText(Text t, const QString &value);
    };

    kvPlaneFilter() = default; // no clause: every aircraft passes
    kvPlaneFilter(const kvFilterManager::Values &values, int measureType);

    // The filter that getPlaneArray() applies now: the shared filter values when the switch is
    // on (else no clause) and the shared setting MeasureType.
    static kvPlaneFilter current();

    // True when at least one clause was made; without one every aircraft passes.
    bool hasClauses() const;
    bool matches(const FeedRow &row) const;
    // The same on a live aircraft: each field is read (whole) only when a clause needs it.
    bool matches(const QUILPlane &plane) const;
    // The same on the aircraft's key, which must hold the aircraft's present values; the
    // aircraft itself is read only when the key cannot answer (a marked text or a piece of
    // text that is not ASCII).
    bool matches(const Key &key, const QUILPlane &plane) const;

    // The whole-number bounds in feet and knots (absent when that clause was not made).
    std::optional<int> minAltitude() const { return m_minAltitude; }
    std::optional<int> maxAltitude() const { return m_maxAltitude; }
    std::optional<int> minSpeed() const { return m_minSpeed; }
    std::optional<int> maxSpeed() const { return m_maxSpeed; }

private:
    // One piece of text to look for, with its ASCII lower-case form when it is plain ASCII (the
    // usual case, searched without Qt's general case folding).
    struct Needle {
        QString text;
        QByteArray asciiLower;
        bool ascii = false;
    };
    using Needles = std::vector<Needle>;

    static Needle makeNeedle(const QString &text);
    static Needles makeNeedles(const QString &text);
    static bool containsText(const QString &haystack, const Needle &needle);
    static bool containsAny(const QString &haystack, const Needles &needles);
    static bool keyContains(const Key &key, Key::Text t, const Needle &needle);
    static bool keyContainsAny(const Key &key, Key::Text t, const Needles &needles);
    void noteKeyUse();
    template <typename Fields>
    bool matchesFields(const Fields &fields) const;

    std::optional<Needles> m_types;
    std::optional<Needle> m_squawk;
    std::optional<Needles> m_airlines;
    std::optional<Needles> m_routes;
    std::optional<int> m_minAltitude;
    std::optional<int> m_maxAltitude;
    std::optional<int> m_minSpeed;
    std::optional<int> m_maxSpeed;
    uint8_t m_keyTexts = 0;     // Key::Text bits the text clauses read
    bool m_keyUsable = true;    // every piece of text is ASCII
};
