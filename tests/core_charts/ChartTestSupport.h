#pragma once

#include "core/charts/kvChartObject.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace charttest {

// A catalogue entry; no metadata when `bounds` is empty.
inline QJsonObject entry(const QString &name, const QString &bounds = QStringLiteral("5,44,17,49"), int minZoom = 5,
                         int maxZoom = 11, const QString &url = QStringLiteral("http://127.0.0.1:9/t/"))
{
    QJsonObject e{{QStringLiteral("product_url"), url}, {QStringLiteral("product_description"), name}};
    if (!bounds.isEmpty())
        e.insert(QStringLiteral("product_metadata"), QJsonObject{{QStringLiteral("minzoom"), minZoom},
                                                                {QStringLiteral("maxzoom"), maxZoom},
                                                                {QStringLiteral("bounds"), bounds}});
    return e;
}

inline QJsonDocument catalogue(std::initializer_list<QJsonObject> entries)
{
    QJsonArray a;
    for (const QJsonObject &e : entries)
        a.append(e);
    return QJsonDocument(a);
}

// A chart over `bounds` (map points) with the zoom range and URL prefix given.
inline std::shared_ptr<kvChartObject> chartOver(const platform::MapRect &bounds, int minZoom, int maxZoom,
                                                const QString &url = QStringLiteral("http://tiles.test/c/"))
{
    QJsonObject e = entry(QStringLiteral("Test chart"), QStringLiteral("0,0,1,1"), minZoom, maxZoom, url);
    if (url.isNull())
        e.remove(QStringLiteral("product_url"));
    return kvChartObject::create(e, bounds, platform::coordinateForMapPoint(bounds.center()));
}

// The image as the bytes of a PNG file, as a tile arrives from a server or lies on disk.
inline QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace charttest
