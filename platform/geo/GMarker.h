#pragma once

#include "platform/geo/Geometry.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {

class GMapView;

// A marker on the second map engine's view. The view owns its markers (std::shared_ptr);
// everything else holds them through std::weak_ptr. Setters are called on the main thread;
// the owning view is told through the change callback so that it can repaint.
class GMarker {
public:
    GMarker() = default;
    virtual ~GMarker() = default;

    Coordinate position() const { return m_position; }
    void setPosition(Coordinate position) { m_position = position; changed(); }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; changed(); }

    QString snippet() const { return m_snippet; }
    void setSnippet(const QString &snippet) { m_snippet = snippet; changed(); }

    QImage icon() const { return m_icon; }
    void setIcon(const QImage &icon) { m_icon = icon; changed(); }

    // Anchors in unit coordinates of the icon: (0.5, 0.5) is its centre.
    QPointF groundAnchor() const { return m_groundAnchor; }
    void setGroundAnchor(QPointF anchor) { m_groundAnchor = anchor; changed(); }
    QPointF infoWindowAnchor() const { return m_infoWindowAnchor; }
    void setInfoWindowAnchor(QPointF anchor) { m_infoWindowAnchor = anchor; changed(); }

    QVariant userData() const { return m_userData; }
    void setUserData(const QVariant &data) { m_userData = data; }

    // The view that shows this marker, or null when it is not on a map.
    GMapView *map() const { return m_map; }

    // Set by the owning view; called after every visible change.
    void setChangeCallback(std::function<void()> callback) { m_onChange = std::move(callback); }
    void setMapInternal(GMapView *map) { m_map = map; }

private:
    void changed() { if (m_onChange) m_onChange(); }

    Coordinate m_position;
    QString m_title;
    QString m_snippet;
    QImage m_icon;
    QPointF m_groundAnchor{0.5, 1.0};
    QPointF m_infoWindowAnchor{0.5, 0.0};
    QVariant m_userData;
    GMapView *m_map = nullptr;
    std::function<void()> m_onChange;
};

} // namespace platform
