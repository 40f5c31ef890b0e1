/*
 * Builds a chart object from one catalogue entry after checking its name, zoom range and URL, and
 * gives it a tile overlay. The overlay refers back to the chart through a weak pointer. The URL,
 * name, zoom, bounds and coordinate accessors all take the object's mutex. This lets the overlay
 * read them from another thread while the main thread changes them.
 */
#include "core/charts/kvChartObject.h"

#include "core/charts/ChartTileOverlay.h"
#include "platform/foundation/UrlUtil.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A zoom level: absent is 0; a whole JSON number is clamped into range; anything else fails.
std::optional<int> zoomOf(const QJsonObject &metadata, const QString &key)
{
    const QJsonValue v = metadata.value(key);
    // Only an absent key means 0. A JSON null is neither absent nor a number, so it fails.
    if (v.isUndefined())
        return 0;
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d))
        return std::nullopt;
    // Clamping comes after the whole-number check: 30 becomes 22, -3 becomes 0, and 4.5 fails.
    return int(std::clamp(d, 0.0, double(kvChartObject::kMaxZoomLevel)));
}

} // namespace

std::shared_ptr<kvChartObject> kvChartObject::create(const QJsonObject &chartUrl, const platform::MapRect &bounds,
                                                     platform::Coordinate coordinate, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::shared_ptr<kvChartObject>();
    };
    const QJsonValue name = chartUrl.value(QStringLiteral("product_description"));
    // A name of only spaces is rejected, but the name is stored untrimmed.
    if (!name.isString() || name.toString().trimmed().isEmpty())
        return fail(QStringLiteral("no name"));
    // Metadata that is absent or not an object reads as an empty object, so both zooms become 0.
    const QJsonObject metadata = chartUrl.value(QStringLiteral("product_metadata")).toObject();
    const std::optional<int> minZoom = zoomOf(metadata, QStringLiteral("minzoom"));
    const std::optional<int> maxZoom = zoomOf(metadata, QStringLiteral("maxzoom"));
    if (!minZoom || !maxZoom)
        return fail(QStringLiteral("a zoom level that is not a whole number"));
    // This is compared after clamping, so min 30 and max 25 both become 22 and pass.
    if (*minZoom > *maxZoom)
        return fail(QStringLiteral("a zoom range upside down"));

    std::shared_ptr<kvChartObject> chart(new kvChartObject);
    const QJsonValue url = chartUrl.value(QStringLiteral("product_url"));
    // StrictMode rejects badly formed text instead of fixing it up. Any rejected or non-web URL
    // leaves m_url empty.
    if (url.isString() && platform::isAllowedWebUrl(QUrl(url.toString(), QUrl::StrictMode)))
        chart->m_url = url.toString();
    chart->m_name = name.toString();
    chart->m_minZoom = *minZoom;
    chart->m_maxZoom = *maxZoom;
    chart->m_bounds = bounds;
    chart->m_coordinate = coordinate;
    // The overlay is made last because its constructor copies the bounds, coordinate and opacity
    // at that moment. The chart owns the overlay, and the overlay holds only a weak pointer back,
    // so the two do not keep each other alive.
    chart->m_overlay = std::make_shared<ChartTileOverlay>(chart);
    return chart;
}

QString kvChartObject::url() const
{
    std::lock_guard lock(m_mutex);
    return m_url;
}

void kvChartObject::setUrl(const QString &url)
{
    std::lock_guard lock(m_mutex);
    m_url = url;
}

QString kvChartObject::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void kvChartObject::setName(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_name = name;
}

int kvChartObject::minZoom() const
{
    std::lock_guard lock(m_mutex);
    return m_minZoom;
}

void kvChartObject::setMinZoom(int zoom)
{
    std::lock_guard lock(m_mutex);
    m_minZoom = zoom;
}

int kvChartObject::maxZoom() const
{
    std::lock_guard lock(m_mutex);
    return m_maxZoom;
}

void kvChartObject::setMaxZoom(int zoom)
{
    std::lock_guard lock(m_mutex);
    m_maxZoom = zoom;
}

platform::MapRect kvChartObject::bounds() const
{
    std::lock_guard lock(m_mutex);
    return m_bounds;
}

void kvChartObject::setBounds(const platform::MapRect &bounds)
{
    std::lock_guard lock(m_mutex);
    m_bounds = bounds;
}

platform::Coordinate kvChartObject::coordinate() const
{
    std::lock_guard lock(m_mutex);
    return m_coordinate;
}

void kvChartObject::setCoordinate(platform::Coordinate coordinate)
{
    std::lock_guard lock(m_mutex);
    m_coordinate = coordinate;
}
