/*
 * Declares a widget that shows a number in a circle; callers set the number's text through
 * label().
 */
#pragma once

#include <QWidget>

namespace platform {
class Label;
}

// A number in a circle.
class KVNumericLabel : public QWidget
{
    Q_OBJECT

public:
    explicit KVNumericLabel(QWidget *parent = nullptr);

    platform::Label *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    platform::Label *m_label = nullptr;
};
