#pragma once

#include <QColor>
#include <QWidget>

// A face of the board, painted by itself (so that it shows however the table draws its rows):
// a plain fill, and optionally the split line across its middle.
class KVBoardFaceView : public QWidget
{
    Q_OBJECT
public:
    KVBoardFaceView(const QColor &fill, bool splitLine, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    bool m_splitLine;
};
