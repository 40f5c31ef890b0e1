/*
 * Shows the chart full screen. The constructor stores the points and keys it is given. viewDidLoad
 * stacks a stretching chart container over the legend, then builds the chart into that container
 * once the layout has sized it. The chart's axes are titled in the current units, and it is filled
 * from the stored lists.
 */
#include "detail/tabs/flight/KVPlaneFlightChartViewController.h"

#include "core/analytics/kvAnalyticsManager.h"
#include "core/settings/kvSettingsManager.h"
#include "detail/tabs/flight/KVPlaneFlightChartLegendView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ChartView.h"

#include <QPalette>
#include <QVBoxLayout>

KVPlaneFlightChartViewController::KVPlaneFlightChartViewController(const std::optional<QVariantList> &chartData,
                                                                   const std::optional<QStringList> &keys,
                                                                   QObject *parent)
    : KVPlaneDetailBaseViewController(parent)
{
    setTitle(platform::localized(QStringLiteral("Chart")));
    setChartData(chartData);
    setChartDataKeys(keys);
}

KVPlaneFlightChartViewController::~KVPlaneFlightChartViewController()
{
    // Runs before the base destructors, so the chart view leaves its container while this data
    // source is still whole.
    clearChart();
}

void KVPlaneFlightChartViewController::viewDidLoad()
{
    KVPlaneDetailBaseViewController::viewDidLoad();
    QWidget *v = view();
    auto *layout = new QVBoxLayout(v);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_chartContainerView = new QWidget;
    layout->addWidget(m_chartContainerView, 1);
    m_legendView = new KVPlaneFlightChartLegendView;
    layout->addWidget(m_legendView);
    // Sizes the container now, so setupChartInView reads its laid-out rect rather than an unsized
    // one.
    layout->activate();
    setupChartInView(m_chartContainerView);
    kvAnalyticsManager::sharedInstance().logEventWithName(QStringLiteral("Full screen chart"), 1);
}

void KVPlaneFlightChartViewController::setupChartInView(QWidget *container)
{
    // A null container leaves the screen without a chart.
    if (!container)
        return;
    platform::ChartView *chart =
        makeChartView(container->rect(), kvSettingsManager::sharedInstance().MeasureType());
    setChart(chart);
    QWidget *v = view();
    QPalette palette = v->palette();
    // Paints the whole view white behind the chart and legend; the palette colour is drawn only
    // with auto-fill on.
    palette.setColor(QPalette::Window, Qt::white);
    v->setPalette(palette);
    v->setAutoFillBackground(true);
    // The geometry is set before reparenting. reloadData then makes the chart ask this data source
    // for its series and points.
    chart->setGeometry(container->rect());
    chart->setParent(container);
    chart->reloadData();
    chart->show();
}
