#pragma once

#include <QWidget>

class KVMapLabelOverlay;

// The dashed frame over the Create Alert map that marks the area an alert covers, with its
// hint. It takes no input, so the map under it can be panned and zoomed.
class KVPlaneAlertOverlayView : public QWidget
{
    Q_OBJECT

public:
    explicit KVPlaneAlertOverlayView(QWidget *parent = nullptr);

    KVMapLabelOverlay *labelOverlay() const { return m_labelOverlay; }
    // The dashed rectangle: 5 points in from the top and sides, 10 from the bottom.
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    KVMapLabelOverlay *m_labelOverlay = nullptr;
};
