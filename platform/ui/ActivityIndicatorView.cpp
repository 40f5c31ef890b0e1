/*
 * Draws a spinner of kSpokes spokes whose brightness trails behind m_step, which a timer advances
 * every kStepMs while animating. startAnimating() and stopAnimating() switch the timer and the
 * visibility. paintEvent() reads m_step and m_animating to choose each spoke's alpha.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <QPainter>
#include <QTimer>

namespace platform {

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80;
} // namespace

ActivityIndicatorView::ActivityIndicatorView(QWidget *parent) : QWidget(parent)
{
    // Clicks pass through to the widgets under the indicator.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_timer = new QTimer(this);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Counts 0 to 11 and wraps, one spoke per tick, so one full turn takes 12 * 80 = 960 ms.
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    resize(sizeHint());
    hide();
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    m_timer->start();
    show();
    raise();
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    m_timer->stop();
    if (m_hidesWhenStopped)
        hide();
    update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // Visibility changes here only while stopped; a running indicator stays visible until
    // stopAnimating().
    if (!m_animating)
        setVisible(!hides);
}

void ActivityIndicatorView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.45;
    const qreal thickness = std::max<qreal>(1.5, side / 10.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is brightest; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c = m_color;
        c.setAlphaF(m_animating ? 1.0 - 0.75 * age / (kSpokes - 1) : 0.35);
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        p.setPen(QPen(c, thickness, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        p.restore();
    }
}

} // namespace platform
