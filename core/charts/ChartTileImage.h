#pragma once

#include "platform/geo/Geometry.h"

#include <QString>

// One tile of a chart's tile overlay: the square it covers in map points, its URL and the zoom
// scale it was listed for.
class ChartTileImage
{
public:
    ChartTileImage() = default;
    ChartTileImage(const platform::MapRect &frame, const QString &path, double zoomScale)
        : m_frame(frame), m_path(path), m_zoomScale(zoomScale)
    {
    }

    const platform::MapRect &frame() const { return m_frame; }
    void setFrame(const platform::MapRect &frame) { m_frame = frame; }
    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double zoomScale) { m_zoomScale = zoomScale; }

    friend bool operator==(const ChartTileImage &, const ChartTileImage &) = default;

private:
    platform::MapRect m_frame;
    QString m_path;
    double m_zoomScale = 0.0;
};
