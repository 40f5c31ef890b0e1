#pragma once

#include "detail/KVPlaneDetailBaseViewController.h"
#include "detail/tabs/flight/KVPlaneFlightChartDataSource.h"
#include "detail/tabs/flight/KVPlaneFlightChartLegendView.h"

#include <QPointer>

// The altitude and speed chart full screen, with titled axes and its legend, presented from the
// Flight tab in a navigation controller of its own. Its points arrive already converted.
class KVPlaneFlightChartViewController : public KVPlaneDetailBaseViewController, public KVPlaneFlightChartDataSource
{
    Q_OBJECT

public:
    KVPlaneFlightChartViewController(const std::optional<QVariantList> &chartData,
                                     const std::optional<QStringList> &keys, QObject *parent = nullptr);
    ~KVPlaneFlightChartViewController() override;

    void viewDidLoad() override;
    // Builds the chart view into the container.
    void setupChartInView(QWidget *container);

    QWidget *chartContainerView() const { return m_chartContainerView; }
    KVPlaneFlightChartLegendView *legendView() const { return m_legendView; }

private:
    QPointer<QWidget> m_chartContainerView;
    QPointer<KVPlaneFlightChartLegendView> m_legendView;
};
