#pragma once

#include <QWidget>

namespace platform {
class Label;
}

// The legend of the full-screen chart: a ring in each line's colour with the quantity and its
// unit (altitude in metres or feet, speed in km/h or MPH by the units setting).
class KVPlaneFlightChartLegendView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 28;

    explicit KVPlaneFlightChartLegendView(QWidget *parent = nullptr);

    platform::Label *altitudeLabel() const { return m_altitudeLabel; }
    platform::Label *speedLabel() const { return m_speedLabel; }

private:
    void addSwatch(int x, const QColor &colour);
    platform::Label *addLabel(int x, const QString &text);

    platform::Label *m_altitudeLabel = nullptr;
    platform::Label *m_speedLabel = nullptr;
};
