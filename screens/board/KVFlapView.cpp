#include "screens/board/KVFlapView.h"

#include <QPainter>

#include <cmath>

KVFlapView::KVFlapView(const QImage &image, Hinge hinge, QWidget *parent) : QWidget(parent), m_image(image), m_hinge(hinge)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KVFlapView::setAngle(double degrees)
{
    m_angle = std::clamp(degrees, 0.0, 90.0);
    update();
}

QTransform KVFlapView::transform() const
{
    const double a = m_angle * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double w = width(), h = height();
    if (m_hinge == Hinge::VerticalCentre) {
        // Turning about the vertical centre line: x shrinks by cos, the near side grows.
        const double nearSign = m_leftNear ? 1 : -1;
        const QTransform p(c, 0, nearSign * kPerspective * s, 0, 1, 0, 0, 0, 1);
        return QTransform::fromTranslate(-w / 2, -h / 2) * p * QTransform::fromTranslate(w / 2, h / 2);
    }
    // About the bottom edge (a top half) or the top edge (a bottom half): y shrinks by cos while
    // the free edge comes nearer, w = 1 - k |y| sin.
    const double anchorY = m_hinge == Hinge::TopHalf ? h : 0;
    const double sign = m_hinge == Hinge::TopHalf ? 1 : -1;
    const QTransform p(1, 0, 0, 0, c, sign * kPerspective * s, 0, 0, 1);
    return QTransform::fromTranslate(-w / 2, -anchorY) * p * QTransform::fromTranslate(w / 2, anchorY);
}

void KVFlapView::paintEvent(QPaintEvent *)
{
    if (m_angle >= 90 || m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform());
    painter.drawImage(QRectF(0, 0, width(), height()), m_image);
}
