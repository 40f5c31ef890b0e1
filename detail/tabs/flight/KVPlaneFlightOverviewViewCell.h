#pragma once

#include "detail/cells/KVDetailTableViewCell.h"
#include "ui/KVMapWarningOverlay.h"

#include <QPointer>

class KVCheckerboardBackgroundView;
namespace platform {
class Button;
}

// The first row of the Flight tab: the altitude and speed chart over a checkerboard, the button
// that opens it full screen, and the airline and flight number under it.
class KVPlaneFlightOverviewViewCell : public KVDetailTableViewCell
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 215;
    // The chart area's height at the top of the row.
    static constexpr int kChartHeight = 150;

    explicit KVPlaneFlightOverviewViewCell(QWidget *parent = nullptr);
    ~KVPlaneFlightOverviewViewCell() override;

    // [airline text, flight number]
    void setData(const QVariantList &values) override;
    static qreal height() { return kHeight; }

    QWidget *chartContainerView() const;
    platform::Button *chartButton() const { return m_chartButton; }
    // The "No Chart Data" notice in the middle of the chart area (invisible until shown).
    KVMapWarningOverlay *warningOverlay() const { return m_warningOverlay; }
    void setWarningOverlay(KVMapWarningOverlay *overlay);

    void layoutSubviews() override;
    // Puts every notice of the chart area (KVMapWarningOverlay children, which must not carry a
    // resizing mask) in the middle of the area.
    void centreNotices();

private:
    KVCheckerboardBackgroundView *m_chartContainerView = nullptr;
    platform::Button *m_chartButton = nullptr;
    QPointer<KVMapWarningOverlay> m_warningOverlay;
};
