/*
 * Loads the binary base map files and the country label list, and hands out one shared, read-only
 * copy per level of detail. loadFile walks the file with a bounds-checked little-endian Reader and
 * appends every ring's points to one flat float array, so items refer to rings by index and rings
 * refer to point pairs by index. shared() loads each level once, adds labels to the medium level,
 * and replaces a failed load with an empty, invalid object.
 */
#include "platform/map/BaseMapData.h"

#include "platform/foundation/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Cursor over a byte array it only references, so the array must outlive it; a failed read leaves
// the position where it was.
class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}
    bool u32(uint32_t &v)
    {
        if (m_pos + 4 > m_data.size())
            return false;
        v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    // Each float is read as four little-endian bytes and copied bit for bit into the float, so the
    // result does not depend on the host's byte order.
    bool floats(float *out, qsizetype count)
    {
        const qsizetype bytes = count * 4;
        if (count < 0 || m_pos + bytes > m_data.size())
            return false;
        for (qsizetype i = 0; i < count; ++i) {
            const quint32 bits = qFromLittleEndian<quint32>(m_data.constData() + m_pos + 4 * i);
            std::memcpy(out + i, &bits, 4);
        }
        m_pos += bytes;
        return true;
    }
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

} // namespace

// The shipped bundle is tried first; otherwise the file is looked up in the basemap folder of a
// resources directory fixed at build time, and the result is empty when neither has it.
QString BaseMapData::resourcePath(const QString &fileName)
{
    QString path = Bundle::pathForResource(fileName);
    if (path.isEmpty()) {
        const QString fallback = QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR "/basemap/") + fileName;
        if (QFileInfo::exists(fallback))
            path = fallback;
    }
    return path;
}

std::shared_ptr<BaseMapData> BaseMapData::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    // Twelve bytes hold the three header words: magic, version and layer count.
    if (data.size() < 12 || !data.startsWith("KVBM"))
        return nullptr;
    Reader r(data);
    uint32_t magic, version, layers;
    if (!r.u32(magic) || !r.u32(version) || !r.u32(layers) || version != 1 || layers > 3)
        return nullptr;
    auto map = std::make_shared<BaseMapData>();
    // Each float takes 4 bytes, so the file size divided by 4 bounds the number of floats and no
    // later growth of the array needs a reallocation.
    map->m_points.reserve(std::size_t(data.size() / 4));
    for (uint32_t l = 0; l < layers; ++l) {
        uint32_t kind, count;
        // A count or ring count can never exceed the bytes left, so checking it first stops a
        // damaged header from reserving a huge vector.
        if (!r.u32(kind) || !r.u32(count) || kind > 2 || count > uint32_t(r.remaining()))
            return nullptr;
        auto &items = map->m_items[kind];
        items.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            float box[4];
            uint32_t ringCount;
            if (!r.floats(box, 4) || !r.u32(ringCount) || ringCount > uint32_t(r.remaining()))
                return nullptr;
            Item item;
            item.bounds = QRectF(QPointF(box[0], box[1]), QPointF(box[2], box[3]));
            item.firstRing = uint32_t(map->m_rings.size());
            item.ringCount = ringCount;
            for (uint32_t k = 0; k < ringCount; ++k) {
                uint32_t n;
                // Each point is two floats, or 8 bytes.
                if (!r.u32(n) || qsizetype(n) * 8 > r.remaining())
                    return nullptr;
                // firstPoint counts x, y pairs; for example, a first ring of 5 points starts at 0
                // and leaves 10 floats, and the next ring then starts at 5.
                Ring ring{uint32_t(map->m_points.size() / 2), n};
                const std::size_t at = map->m_points.size();
                map->m_points.resize(at + 2 * std::size_t(n));
                if (!r.floats(map->m_points.data() + at, qsizetype(2) * n))
                    return nullptr;
                map->m_rings.push_back(ring);
            }
            items.push_back(item);
        }
    }
    map->m_valid = true;
    return map;
}

void BaseMapData::loadLabels(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // An unreadable or non-JSON file yields an empty document, and therefore no labels. Entries
    // without a string name or numeric lat and lon are skipped, a missing area reads as 0, and the
    // file's order is kept.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonArray countries = doc.object().value(QStringLiteral("countries")).toArray();
    for (const QJsonValue &v : countries) {
        const QJsonObject o = v.toObject();
        const QJsonValue name = o.value(QStringLiteral("name"));
        const QJsonValue lat = o.value(QStringLiteral("lat"));
        const QJsonValue lon = o.value(QStringLiteral("lon"));
        if (!name.isString() || !lat.isDouble() || !lon.isDouble())
            continue;
        m_labels.push_back({name.toString(), {lat.toDouble(), lon.toDouble()}, o.value(QStringLiteral("area")).toDouble()});
    }
}

std::shared_ptr<const BaseMapData> BaseMapData::shared(Detail detail)
{
    // One flag and one slot per level. call_once makes concurrent first callers wait for a single
    // load. A failed load is not tried again, and callers never receive null.
    static std::once_flag once[2];
    static std::shared_ptr<const BaseMapData> data[2];
    const int i = detail == Detail::Low ? 0 : 1;
    std::call_once(once[i], [i] {
        const QString name = i == 0 ? QStringLiteral("basemap-110m.kvb") : QStringLiteral("basemap-50m.kvb");
        const QString path = resourcePath(name);
        std::shared_ptr<BaseMapData> loaded = path.isEmpty() ? nullptr : loadFile(path);
        if (!loaded) {
            qWarning("Base map %s is missing or damaged; drawing water only", qPrintable(name));
            loaded = std::make_shared<BaseMapData>();
        } else if (i == 1) {
            const QString labels = resourcePath(QStringLiteral("labels.json"));
            if (!labels.isEmpty())
                loaded->loadLabels(labels);
        }
        data[i] = std::move(loaded);
    });
    return data[i];
}

} // namespace platform
