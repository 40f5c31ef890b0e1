#pragma once

#include <QWidget>

// The checkerboard pattern behind a photo.
class KVCheckerboardBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit KVCheckerboardBackgroundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
