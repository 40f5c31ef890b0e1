#include "detail/tabs/flight/KVPlaneFlightOverviewViewCell.h"

#include "detail/cells/KVCheckerboardBackgroundView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/ViewSupport.h"
#include "ui/KVMapWarningOverlay.h"

#include <algorithm>

namespace {

constexpr int kMargin = 10;
constexpr int kChartTop = 6;
constexpr int kButtonSize = 30;

} // namespace

KVPlaneFlightOverviewViewCell::KVPlaneFlightOverviewViewCell(QWidget *parent)
    : KVDetailTableViewCell(QStringLiteral("GeneralViewCell"), parent)
{
    m_chartContainerView = new KVCheckerboardBackgroundView(contentView());
    m_chartContainerView->setGeometry(kMargin, kChartTop, 300, kChartHeight);

    // The notice is centred in the chart area; layoutSubviews keeps it there.
    auto *overlay = new KVMapWarningOverlay(QRect(0, 0, 250, 33));
    overlay->setParent(m_chartContainerView);
    overlay->move(m_chartContainerView->width() / 2 - overlay->width() / 2,
                  m_chartContainerView->height() / 2 - overlay->height() / 2);
    platform::setAutoresizingMask(overlay, platform::AutoresizingNone);
    overlay->setText(platform::localized(QStringLiteral("No Chart Data Available. We apologise for the inconvenience")));
    platform::setAlpha(overlay, 0);
    overlay->show();
    setWarningOverlay(overlay);

    m_chartButton = new platform::Button(contentView());
    m_chartButton->setImage(platform::Image::named(QStringLiteral("chart-fullscreen-icon.png")),
                            platform::ControlStateNormal);
    m_chartButton->setImage(platform::Image::named(QStringLiteral("chart-fullscreen-icon-highlighted.png")),
                            platform::ControlStateHighlighted);
    m_chartButton->setAccessibleName(platform::localized(QStringLiteral("Chart")));

    addFields({{QStringLiteral("Airline"), 0, 0.6, kChartTop + kChartHeight + 8, false},
               {QStringLiteral("Flight No"), 0.6, 0.28, kChartTop + kChartHeight + 8, false}});
}

KVPlaneFlightOverviewViewCell::~KVPlaneFlightOverviewViewCell()
{
    setWarningOverlay(nullptr);
}

QWidget *KVPlaneFlightOverviewViewCell::chartContainerView() const
{
    return m_chartContainerView;
}

void KVPlaneFlightOverviewViewCell::setWarningOverlay(KVMapWarningOverlay *overlay)
{
    if (m_warningOverlay == overlay)
        return;
    if (m_warningOverlay) {
        m_warningOverlay->setParent(nullptr);
        delete m_warningOverlay.data();
    }
    m_warningOverlay = overlay;
}

void KVPlaneFlightOverviewViewCell::setData(const QVariantList &values)
{
    KVDetailTableViewCell::setData(values);
    fillValues(values);
}

void KVPlaneFlightOverviewViewCell::layoutSubviews()
{
    KVDetailTableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_chartContainerView->setGeometry(kMargin, kChartTop, std::max(0, w - 2 * kMargin), kChartHeight);
    // Under the chart, right of the flight number, clear of the chart's axis labels.
    const QRect chart = m_chartContainerView->geometry();
    m_chartButton->setGeometry(chart.right() + 1 - kButtonSize, chart.bottom() + 12, kButtonSize, kButtonSize);
    centreNotices();
}

// Every notice in the chart area (this cell's and any that the tab puts there) sits in its
// middle. They are placed from the area's size as it is now, not moved by the change of size:
// an area laid out while hidden hears of its new size only when it shows, after a notice may
// already have been placed for that size.
void KVPlaneFlightOverviewViewCell::centreNotices()
{
    const QSize area = m_chartContainerView->size();
    for (auto *notice : m_chartContainerView->findChildren<KVMapWarningOverlay *>(QString(), Qt::FindDirectChildrenOnly))
        notice->move(area.width() / 2 - notice->width() / 2, area.height() / 2 - notice->height() / 2);
}
