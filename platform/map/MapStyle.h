#pragma once

#include <QColor>

namespace platform {

// The looks of the offline base map, one per map type of either map view.
enum class BaseMapStyle {
    Standard,  // light: pale land, blue water, grey borders, place names
    Satellite, // dark: deep water, dark green-brown land, no borders
    Hybrid,    // dark with borders and place names
    Terrain,   // muted: soft greens and blue-grey water, place names
};

// The colours of one style. All opaque: translucent solid fills and lines are many times slower
// in the raster paint engine, and the base map is redrawn at every frame of a pan.
struct MapPalette {
    QColor water;
    QColor land;
    QColor coastline;
    QColor border;
    QColor graticule;
    QColor label;        // city names and dots
    QColor countryLabel; // country names
    QColor labelHalo;    // the outline that keeps names readable over any ground
    bool drawBorders = true;
    bool drawLabels = false;

    static MapPalette forStyle(BaseMapStyle style)
    {
        MapPalette p;
        switch (style) {
        case BaseMapStyle::Standard:
            p.water = QColor(170, 211, 234);
            p.land = QColor(243, 240, 232);
            p.coastline = QColor(120, 160, 190);
            p.border = QColor(176, 160, 176);
            p.graticule = QColor(159, 199, 224);
            p.label = QColor(52, 52, 60);
            p.countryLabel = QColor(112, 98, 118);
            p.labelHalo = QColor(255, 255, 255);
            p.drawLabels = true;
            break;
        case BaseMapStyle::Satellite:
            // Imagery only: no borders, no names.
            p.water = QColor(11, 27, 48);
            p.land = QColor(46, 58, 38);
            p.coastline = QColor(70, 90, 70);
            p.border = QColor(70, 90, 70);
            p.graticule = QColor(28, 49, 73);
            p.label = QColor(230, 230, 230);
            p.countryLabel = QColor(230, 230, 230);
            p.labelHalo = QColor(0, 0, 0);
            p.drawBorders = false;
            break;
        case BaseMapStyle::Hybrid:
            p.water = QColor(11, 27, 48);
            p.land = QColor(46, 58, 38);
            p.coastline = QColor(90, 110, 90);
            p.border = QColor(205, 188, 112);
            p.graticule = QColor(28, 49, 73);
            p.label = QColor(250, 250, 250);
            p.countryLabel = QColor(236, 224, 170);
            p.labelHalo = QColor(0, 0, 0);
            p.drawLabels = true;
            break;
        case BaseMapStyle::Terrain:
            p.water = QColor(181, 205, 214);
            p.land = QColor(222, 226, 204);
            p.coastline = QColor(140, 165, 170);
            p.border = QColor(185, 170, 160);
            p.graticule = QColor(166, 189, 198);
            p.label = QColor(56, 60, 52);
            p.countryLabel = QColor(105, 100, 92);
            p.labelHalo = QColor(255, 255, 255);
            p.drawLabels = true;
            break;
        }
        return p;
    }
};

} // namespace platform
