#pragma once

#include <QWidget>

// A light grey tray behind a group of controls, with a white line along its top and a grey-blue
// one along its bottom.
class KVControlContainerView : public QWidget
{
    Q_OBJECT

public:
    explicit KVControlContainerView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
