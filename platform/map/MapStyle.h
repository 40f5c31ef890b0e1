#pragma once

#include <QColor>

namespace platform {

// The looks of the offline base map, one per map type of either map view.
enum class BaseMapStyle {
    Standard,  // light: pale land, blue water, grey borders
    Satellite, // dark: deep water, dark green-brown land, no borders
    Hybrid,    // dark with borders and country labels
    Terrain,   // muted: soft greens and blue-grey water
};

// The colours of one style. All opaque: translucent solid fills and lines are many times slower
// in the raster paint engine, and the base map is redrawn at every frame of a pan.
struct MapPalette {
    QColor water;
    QColor land;
    QColor coastline;
    QColor border;
    QColor graticule;
    QColor label;
    QColor labelHalo;
    bool drawBorders = true;
    bool drawLabels = false;

    static MapPalette forStyle(BaseMapStyle style)
    {
        MapPalette p;
        switch (style) {
        case BaseMapStyle::Standard:
            p = {QColor(170, 211, 234), QColor(243, 240, 232), QColor(120, 160, 190),
                 QColor(176, 160, 176), QColor(159, 199, 224), QColor(90, 90, 100),
                 QColor(255, 255, 255), true, false};
            break;
        case BaseMapStyle::Satellite:
            p = {QColor(11, 27, 48), QColor(46, 58, 38), QColor(70, 90, 70),
                 QColor(70, 90, 70), QColor(28, 49, 73), QColor(230, 230, 230),
                 QColor(0, 0, 0), false, false};
            break;
        case BaseMapStyle::Hybrid:
            p = {QColor(11, 27, 48), QColor(46, 58, 38), QColor(90, 110, 90),
                 QColor(205, 188, 112), QColor(28, 49, 73), QColor(245, 245, 245),
                 QColor(0, 0, 0), true, true};
            break;
        case BaseMapStyle::Terrain:
            p = {QColor(181, 205, 214), QColor(222, 226, 204), QColor(140, 165, 170),
                 QColor(185, 170, 160), QColor(166, 189, 198), QColor(95, 100, 90),
                 QColor(255, 255, 255), true, false};
            break;
        }
        return p;
    }
};

} // namespace platform
