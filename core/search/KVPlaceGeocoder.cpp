#include "core/search/KVPlaceGeocoder.h"

#include "core/search/KVSearchIndex.h"
#include "platform/foundation/Bundle.h"

#include <QList>

#include <algorithm>
#include <cmath>

KVPlaceGeocoder::KVPlaceGeocoder() { load(platform::Bundle::dataForResource(QStringLiteral("cities"), QStringLiteral("tsv"))); }

KVPlaceGeocoder::KVPlaceGeocoder(const QByteArray &tsv) { load(tsv); }

void KVPlaceGeocoder::load(const QByteArray &tsv)
{
    for (const QByteArray &line : tsv.split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split('\t');
        bool latOk = false, lonOk = false, popOk = false;
        KVPlace p;
        if (f.size() >= 5) {
            p.name = QString::fromUtf8(f[0]).trimmed();
            p.country = QString::fromUtf8(f[1]).trimmed();
            p.latitude = f[2].toDouble(&latOk);
            p.longitude = f[3].toDouble(&lonOk);
            p.population = f[4].trimmed().toLongLong(&popOk);
        }
        if (!latOk || !lonOk || !popOk || p.name.isEmpty() || p.country.isEmpty() || !std::isfinite(p.latitude)
            || !std::isfinite(p.longitude) || std::abs(p.latitude) > 90 || std::abs(p.longitude) > 180) {
            ++m_skipped;
            continue;
        }
        m_places.push_back({p, KVSearchIndex::fold(p.name)});
    }
    std::stable_sort(m_places.begin(), m_places.end(),
                     [](const Entry &a, const Entry &b) { return a.place.population > b.place.population; });
}

std::vector<KVPlace> KVPlaceGeocoder::geocode(const QString &phrase, int limit) const
{
    std::vector<KVPlace> out;
    if (phrase.trimmed().isEmpty())
        return out;
    const QString wanted = KVSearchIndex::fold(phrase.trimmed());
    for (const Entry &e : m_places) {
        if (int(out.size()) >= limit)
            break;
        if (e.folded.startsWith(wanted))
            out.push_back(e.place);
    }
    return out;
}
