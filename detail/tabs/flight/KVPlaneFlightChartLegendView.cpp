/*
 * Builds the full-screen chart's legend as a fixed-height strip: a ring and a label for altitude,
 * then a ring and a label for speed, each at a fixed x offset. Both label texts come from the
 * chart data's titles for the measure type, which is read once here. A later change to the units
 * setting therefore shows only in a legend made after it.
 */
#include "detail/tabs/flight/KVPlaneFlightChartLegendView.h"

#include "core/detail/KVPlaneFlightChartData.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/tabs/flight/KVPlaneFlightChartDataSource.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

#include <QColor>
#include <QPainter>

namespace {

// A ring: clear inside, a 2 pt border in the line's colour.
class LegendSwatch : public QWidget
{
public:
    LegendSwatch(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        // Lets everything outside the drawn ring show what lies behind the swatch.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_colour, 2));
        p.setBrush(Qt::NoBrush);
        // Insets the rect by half the 2 pt pen width so the stroke stays inside the widget. On a
        // 12 by 12 swatch, the stroke's centre line then spans 10 by 10.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QColor m_colour;
};

} // namespace

KVPlaneFlightChartLegendView::KVPlaneFlightChartLegendView(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    const int measureType = kvSettingsManager::sharedInstance().MeasureType();
    // Each ring sits 15 px left of its label: 50 and 65 for altitude, 160 and 175 for speed.
    addSwatch(50, KVPlaneFlightChartDataSource::kAltitudeColour);
    m_altitudeLabel = addLabel(65, platform::localized(KVPlaneFlightChartData::altitudeTitle(measureType)));
    addSwatch(160, KVPlaneFlightChartDataSource::kSpeedColour);
    m_speedLabel = addLabel(175, platform::localized(KVPlaneFlightChartData::speedTitle(measureType)));
}

void KVPlaneFlightChartLegendView::addSwatch(int x, const QColor &colour)
{
    auto *swatch = new LegendSwatch(colour, this);
    // A top of 8 and a height of 12 centre the ring in the 28-high strip (8 + 12 + 8).
    swatch->setGeometry(x, 8, 12, 12);
}

platform::Label *KVPlaneFlightChartLegendView::addLabel(int x, const QString &text)
{
    auto *label = new platform::Label(this);
    // Each label takes the strip's full height at a fixed width of 100.
    label->setGeometry(x, 0, 100, kHeight);
    label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 11));
    label->setTextColor(QColor(66, 68, 77));
    label->setText(text);
    return label;
}
