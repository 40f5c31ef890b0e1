#pragma once

#include "platform/geo/Geometry.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <mutex>

class ChartTileOverlay;

// One aviation chart of the catalogue: its name (also its identity in "kvActiveCharts"), the
// tile URL prefix, the zoom range its tiles exist for, the area it covers, whether the user has
// switched it on and where it stands in the stacking order, and its tile overlay.
//
// Made by create() from one catalogue entry; the catalogue manager replaces its objects with new
// ones at every reply, and whoever still holds an old object (the chart list while it shows it)
// keeps a valid object. `active` and `order` are changed by the chart list on the main thread;
// the other values are set once and may be read from any thread.
class kvChartObject : public std::enable_shared_from_this<kvChartObject>
{
public:
    // The order of a chart that is not switched on.
    static constexpr int kInactiveOrder = 99999;
    // Zoom levels are kept within 0 ... kMaxZoomLevel.
    static constexpr int kMaxZoomLevel = 22;

    // initWithChartUrl:bounds:coordinate: the chart of one catalogue entry ("product_url",
    // "product_description", "product_metadata" with "minzoom" and "maxzoom") with the given
    // geometry; inactive, order kInactiveOrder, opacity 1.0, with its overlay. Every value is
    // checked: null when the name is not a non-empty text, a zoom is given but is not a whole
    // number, or the zoom range is upside down; zooms are clamped to 0 ... kMaxZoomLevel (a
    // missing one is 0). A "product_url" that is not an http or https address is not used (the
    // chart then lists no tiles). `why` receives the reason for a null answer.
    static std::shared_ptr<kvChartObject> create(const QJsonObject &chartUrl, const platform::MapRect &bounds,
                                                 platform::Coordinate coordinate, QString *why = nullptr);

    QString url() const;
    void setUrl(const QString &url);
    QString name() const;
    void setName(const QString &name);
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    int order() const { return m_order; }
    void setOrder(int order) { m_order = order; }
    int minZoom() const;
    void setMinZoom(int zoom);
    int maxZoom() const;
    void setMaxZoom(int zoom);
    platform::MapRect bounds() const;
    void setBounds(const platform::MapRect &bounds);
    platform::Coordinate coordinate() const;
    void setCoordinate(platform::Coordinate coordinate);
    std::shared_ptr<ChartTileOverlay> overlay() const { return m_overlay; }
    void setOverlay(std::shared_ptr<ChartTileOverlay> overlay) { m_overlay = std::move(overlay); }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

private:
    kvChartObject() = default;

    mutable std::mutex m_mutex; // url, name, zooms, bounds and coordinate
    QString m_url;
    QString m_name;
    bool m_active = false;
    int m_order = kInactiveOrder;
    int m_minZoom = 0;
    int m_maxZoom = 0;
    platform::MapRect m_bounds;
    platform::Coordinate m_coordinate;
    std::shared_ptr<ChartTileOverlay> m_overlay;
    double m_opacity = 1.0;
};
