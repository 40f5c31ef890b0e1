/*
 * Parses the tab-separated place list line by line into validated places, sorts them by
 * population, and lazily builds one shared instance from the bundled resource.
 */
#include "platform/geo/PlaceList.h"

#include "platform/foundation/Bundle.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

PlaceList::PlaceList(const QByteArray &tsv)
{
    for (const QByteArray &line : tsv.split('\n')) {
        // Blank and '#' lines are neither kept nor counted as skipped.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split('\t');
        bool latOk = false, lonOk = false, popOk = false;
        Place p;
        // With under five fields the ok flags stay false, so the line is counted as skipped.
        if (f.size() >= 5) {
            p.name = QString::fromUtf8(f[0]).trimmed();
            p.country = QString::fromUtf8(f[1]).trimmed();
            p.coordinate.latitude = f[2].toDouble(&latOk);
            p.coordinate.longitude = f[3].toDouble(&lonOk);
            p.population = f[4].trimmed().toLongLong(&popOk);
        }
        const double lat = p.coordinate.latitude, lon = p.coordinate.longitude;
        if (!latOk || !lonOk || !popOk || p.name.isEmpty() || p.country.isEmpty() || !std::isfinite(lat)
            || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180) {
            ++m_skipped;
            continue;
        }
        m_places.push_back(std::move(p));
    }
    // stable_sort keeps file order among places of equal population.
    std::stable_sort(m_places.begin(), m_places.end(),
                     [](const Place &a, const Place &b) { return a.population > b.population; });
}

std::shared_ptr<const PlaceList> PlaceList::shared()
{
    static std::once_flag once;
    static std::shared_ptr<const PlaceList> list;
    // call_once makes the first caller build the list while concurrent callers wait; later calls
    // return the same pointer.
    std::call_once(once, [] {
        list = std::make_shared<const PlaceList>(Bundle::dataForResource(QStringLiteral("cities"), QStringLiteral("tsv")));
    });
    return list;
}

} // namespace platform
