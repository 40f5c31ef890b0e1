#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace platform {

// An on/off switch, 79 x 27 points whatever frame it is given: a rounded track that reads "ON"
// on the on-colour and "OFF" on light grey, and a round thumb that slides between them.
//
// A click toggles it; a drag moves the thumb and the switch takes the side where it is let go;
// Space toggles it while it has focus. Each change by the user emits valueChanged() once, after
// the state has changed; setOn() in code emits nothing. The on-colour and the track colour
// follow Appearance's switch tint colours unless set here.
class Switch : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kSize{79, 27};

    explicit Switch(QWidget *parent = nullptr);
    ~Switch() override;

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);

    // Invalid: Appearance's, else the standard blue.
    QColor onTintColor() const { return m_onTint; }
    void setOnTintColor(const QColor &color);
    // The off side's colour. Invalid: Appearance's, else light grey.
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);

    QSize sizeHint() const override { return kSize; }

signals:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void slideTo(qreal position, bool animated);
    void userSet(bool on);
    qreal travel() const;

    bool m_on = false;
    qreal m_position = 0; // 0 off .. 1 on
    QColor m_onTint;
    QColor m_tint;
    QVariantAnimation *m_animation = nullptr;
    bool m_pressed = false;
    bool m_dragged = false;
    qreal m_pressX = 0;
    qreal m_pressPosition = 0;
};

} // namespace platform
