/*
 * Builds a search index from one snapshot of each aircraft and from each airport's name and codes,
 * folding every key once. search() matches a folded phrase against those keys and makes one result
 * per aircraft or airport. scheduleResults() turns a schedule reply into results, using
 * planeForSchedule to find an aircraft already flying each row. rank() then reorders any mix of
 * these results. Every query reads only the index's own copies, so the live aircraft can keep
 * changing meanwhile.
 */
#include "core/search/KVSearchIndex.h"

#include "core/model/QUILAirport.h"
#include "platform/foundation/Localization.h"

#include <QJsonArray>

#include <algorithm>

namespace {

bool matches(const QString &foldedField, const QString &foldedPhrase)
{
    return !foldedField.isNull() && foldedField.startsWith(foldedPhrase);
}

QString routeDetail(const QString &first, const QString &route)
{
    // The two parts are joined by four spaces, e.g. "G-ABCD" and "LHR-JFK" give "G-ABCD
    // LHR-JFK".
    return QStringLiteral("%1    %2").arg(first, route);
}

QString foldOptional(const std::optional<QString> &text)
{
    // A missing airport field gives a null key rather than an empty one, so matches() rejects it.
    return text ? KVSearchIndex::fold(*text) : QString();
}

} // namespace

KVSearchIndex::KVSearchIndex(const QList<std::shared_ptr<QUILPlane>> &planes,
                             const QList<std::shared_ptr<QUILAirport>> &airports)
{
    m_planes.reserve(std::size_t(planes.size()));
    for (const auto &plane : planes) {
        if (!plane)
            continue;
        PlaneKeys keys;
        keys.plane = plane;
        // All keys and detail lines below come from this one copy, so they agree with each other
        // even while the feed writes the aircraft.
        keys.snapshot = plane->snapshot();
        const FeedRow &row = keys.snapshot.row;
        // Empty fields are stored as null QStrings, which matches() refuses. Without this, an
        // empty key would only begin with an empty phrase, and search() already returns nothing
        // for that.
        keys.flightNo = row.planeActualFlightNo.isEmpty() ? QString() : fold(row.planeActualFlightNo);
        keys.callsign = row.planeFlightNo.isEmpty() ? QString() : fold(row.planeFlightNo);
        keys.reg = row.planeReg.isEmpty() ? QString() : fold(row.planeReg);
        keys.hex = row.adsHex.isEmpty() ? QString() : fold(row.adsHex);
        // The detail lines use the raw, unfolded texts because they are shown to the user.
        keys.regAndRoute = routeDetail(row.planeReg, row.planeRoute);
        keys.callsignAndRoute = routeDetail(row.planeFlightNo, row.planeRoute);
        m_planes.push_back(std::move(keys));
    }
    m_airports.reserve(std::size_t(airports.size()));
    for (const auto &airport : airports) {
        if (!airport)
            continue;
        // The airport's name is read twice: once folded for matching and once raw for display. A
        // missing city or country leaves its side of ", " empty.
        m_airports.push_back({airport, foldOptional(airport->name()), foldOptional(airport->iata()),
                              foldOptional(airport->icao()), airport->name().value_or(QString()),
                              QStringLiteral("%1, %2").arg(airport->city().value_or(QString()),
                                                           airport->country().value_or(QString()))});
    }
}

QString KVSearchIndex::fold(const QString &text)
{
    // Compatibility decomposition splits accented letters into a base letter and combining marks,
    // e.g. "ü" into "u" and a mark, which the loop then drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    // Case folding turns "ß" into "ss" before upper-casing, so a phrase typed as "SS" matches it.
    return out.toCaseFolded().toUpper();
}

std::vector<KVSearchResult> KVSearchIndex::search(const QString &phrase) const
{
    std::vector<KVSearchResult> out;
    if (phrase.isEmpty())
        return out;
    out.reserve(64);
    // The phrase is folded once here; each stored key was folded when the index was made.
    const QString wanted = fold(phrase);
    for (const PlaneKeys &p : m_planes) {
        // Which field matched decides the row; a result is made only for a match.
        int flag = 0;
        // The first matching field in this chain decides the flag. An aircraft whose flight number
        // and registration both match gives a single FlightNumber row.
        if (matches(p.flightNo, wanted))
            flag = KVSearchResult::FlightNumber;
        else if (matches(p.callsign, wanted))
            flag = KVSearchResult::Callsign;
        else if (matches(p.reg, wanted))
            flag = KVSearchResult::Registration;
        else if (matches(p.hex, wanted))
            flag = KVSearchResult::HexCode;
        else
            continue;
        const FeedRow &row = p.snapshot.row;
        KVSearchResult &r = out.emplace_back();
        r.plane = p.plane;
        r.flag = flag;
        switch (flag) {
        case KVSearchResult::FlightNumber:
            r.key = QStringLiteral("planeActualFlightNo");
            r.value = row.planeActualFlightNo;
            r.detail = p.regAndRoute;
            break;
        case KVSearchResult::Callsign:
            r.key = QStringLiteral("planeFlightNo");
            r.value = row.planeFlightNo;
            r.detail = p.regAndRoute;
            break;
        case KVSearchResult::Registration:
            r.key = QStringLiteral("planeReg");
            r.value = row.planeReg;
            r.detail = p.callsignAndRoute;
            break;
        default:
            r.key = QStringLiteral("adsHex");
            r.value = row.adsHex;
            // A hex match shows only the callsign as its second line, not the route.
            r.detail = row.planeFlightNo;
            break;
        }
    }
    // Airports follow all aircraft in the output; rank() can reorder them later.
    for (const AirportKeys &a : m_airports) {
        KVSearchResult r;
        r.airport = a.airport;
        if (matches(a.name, wanted)) {
            r.flag = KVSearchResult::AirportName;
            r.key = QStringLiteral("name");
            r.value = a.displayName;
            r.detail = a.place;
        } else if (matches(a.iata, wanted)) {
            r.flag = KVSearchResult::AirportCode;
            r.key = QStringLiteral("iata");
            // The shown code is read from the airport itself, not from the folded key.
            r.value = a.airport->iata().value_or(QString());
            r.detail = a.displayName;
        } else if (matches(a.icao, wanted)) {
            r.flag = KVSearchResult::AirportCode;
            r.key = QStringLiteral("icao");
            r.value = a.airport->icao().value_or(QString());
            r.detail = a.displayName;
        } else {
            continue;
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::shared_ptr<QUILPlane> KVSearchIndex::planeForSchedule(const QString &marketed, const QString &operating) const
{
    for (const PlaneKeys &p : m_planes) {
        const FeedRow &row = p.snapshot.row;
        // Both numbers are tried against each aircraft in turn, so the first aircraft in list
        // order that matches either one is returned.
        const bool found = (!operating.isEmpty() && (row.planeFlightNo == operating || row.planeActualFlightNo == operating))
                           || (!marketed.isEmpty()
                               && (row.planeFlightNo == marketed || row.planeActualFlightNo == marketed));
        if (found)
            return p.plane;
    }
    return nullptr;
}

std::vector<KVSearchResult> KVSearchIndex::scheduleResults(const QJsonDocument &reply) const
{
    std::vector<KVSearchResult> out;
    // A reply that is not a JSON array gives no results.
    if (!reply.isArray())
        return out;
    for (const QJsonValue &value : reply.array()) {
        const QJsonArray row = value.toArray();
        // [marketed, -, departure, arrival, operating or null]; anything else is skipped.
        if (!value.isArray() || row.size() < 5 || !row[0].isString() || !row[2].isString() || !row[3].isString()
            || !(row[4].isString() || row[4].isNull()) || row[0].toString().isEmpty())
            continue;
        const QString marketed = row[0].toString();
        // A null fifth entry becomes an empty operating number, which planeForSchedule ignores.
        const QString operating = row[4].isString() ? row[4].toString() : QString();
        const auto plane = planeForSchedule(marketed, operating);
        KVSearchResult r;
        // A tracked aircraft found under the marketed number alone is already in the local
        // results, so this row adds nothing.
        if (plane && operating.isEmpty())
            continue;
        if (plane) {
            // This writes to the live aircraft even though the index method is const; only the
            // pointer is held constant.
            plane->setSearchCodeshare(marketed);
            r.flag = KVSearchResult::FlightNumber;
            r.key = QStringLiteral("searchCodeshare");
            r.value = marketed;
            r.detail = QStringLiteral("%1 %2").arg(platform::localized(QStringLiteral("Operating as")), operating);
            r.plane = plane;
        } else {
            r.flag = KVSearchResult::UntrackedFlight;
            r.key = QStringLiteral("icao");
            r.value = marketed;
            r.schedule = {marketed, row[2].toString(), row[3].toString()};
            r.detail = QStringLiteral("%1 - %2").arg(r.schedule.departure, r.schedule.arrival);
        }
        out.push_back(std::move(r));
    }
    return out;
}

const QUILPlane::Snapshot *KVSearchIndex::snapshotOf(const QUILPlane *plane) const
{
    // Compares by object identity, so a new object for the same hex code is not found.
    for (const PlaneKeys &p : m_planes) {
        if (p.plane.get() == plane)
            return &p.snapshot;
    }
    return nullptr;
}

void KVSearchIndex::rank(std::vector<KVSearchResult> &results)
{
    // Sorted by small keys, then each result moved once: the results themselves are large.
    std::vector<std::pair<qint64, std::uint32_t>> order;
    order.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        order.emplace_back((results[i].isFlight() ? 0 : (qint64(1) << 40)) + results[i].value.size(), std::uint32_t(i));
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<KVSearchResult> sorted;
    sorted.reserve(results.size());
    // Each result is moved exactly once into its ranked place; the moved-from originals are
    // discarded when results is replaced.
    for (const auto &entry : order)
        sorted.push_back(std::move(results[entry.second]));
    results = std::move(sorted);
}
