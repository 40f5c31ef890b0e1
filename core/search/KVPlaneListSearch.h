#pragma once

#include "core/model/QUILPlane.h"

#include <QString>

#include <memory>
#include <vector>

// The search keys of a list of aircraft (registration, flight number, callsign), read once
// from each aircraft and folded (upper case, no diacritics) when the list is made, so that a
// keystroke only compares prefixes.
class KVPlaneListSearch
{
public:
    using PlanePtr = std::shared_ptr<QUILPlane>;

    KVPlaneListSearch() = default;
    explicit KVPlaneListSearch(const std::vector<PlanePtr> &planes);

    // The aircraft whose registration, flight number or callsign begins with the text, ignoring
    // case and diacritics, in list order, each once. A missing field matches nothing; an empty
    // text matches nothing.
    std::vector<PlanePtr> filter(const QString &text) const;

    std::size_t size() const { return m_keys.size(); }

    // The key form of a text; the same as KVSearchIndex::fold(), quicker for plain ASCII.
    static QString foldKey(const QString &text);

private:
    struct Keys {
        PlanePtr plane;
        QString reg, flightNo, callsign; // folded; null when the aircraft has none
    };
    std::vector<Keys> m_keys;
};
