#pragma once

#include <QImage>
#include <QWidget>

// A picture turned about a horizontal or vertical edge line in perspective (a viewer 500 points
// away), as one half of a split-flap leaf or a board turning over. At angle 0 it lies flat; at
// 90 degrees it stands edge-on and shows nothing.
class KVFlapView : public QWidget
{
    Q_OBJECT
public:
    enum class Hinge { TopHalf, BottomHalf, VerticalCentre }; // a top half turns about its bottom edge
    static constexpr double kPerspective = 0.002; // 1 / the viewer's distance

    KVFlapView(const QImage &image, Hinge hinge, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }
    Hinge hinge() const { return m_hinge; }
    // About the vertical centre line: whether the left side comes towards the viewer (else the
    // right side does).
    void setLeftSideNear(bool leftNear)
    {
        m_leftNear = leftNear;
        update();
    }
    bool leftSideNear() const { return m_leftNear; }
    double angle() const { return m_angle; }
    // Degrees from 0 (flat) to 90 (edge-on); the leaf's free edge comes towards the viewer.
    void setAngle(double degrees);
    // The projective transform drawn with at the present angle (widget coordinates).
    QTransform transform() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    Hinge m_hinge;
    double m_angle = 0;
    bool m_leftNear = false;
};
