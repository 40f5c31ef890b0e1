#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace platform {

// A spinning activity indicator: twelve spokes that fade around a circle while it animates.
// Hidden while stopped (unless hidesWhenStopped is off); it takes no mouse input.
class ActivityIndicatorView : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicatorView(QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    QColor m_color = Qt::white;
    int m_step = 0;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
};

} // namespace platform
