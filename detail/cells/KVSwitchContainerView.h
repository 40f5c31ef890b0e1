#pragma once

#include <QWidget>

// The tray drawn behind a row of switch buttons.
class KVSwitchContainerView : public QWidget
{
    Q_OBJECT

public:
    explicit KVSwitchContainerView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
