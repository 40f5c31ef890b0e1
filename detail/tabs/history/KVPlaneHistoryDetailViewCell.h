#pragma once

#include <QWidget>

// The light strip behind the route map's labels: a pale grey fill with the detail screen's
// separator line along its bottom edge.
class KVPlaneHistoryDetailViewCell : public QWidget
{
    Q_OBJECT

public:
    static constexpr QColor kFill = QColor(237, 237, 239);

    explicit KVPlaneHistoryDetailViewCell(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
