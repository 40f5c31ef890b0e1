#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/TableViewCell.h"

#include <QPointer>
#include <QRect>

#include <array>
#include <functional>

class KVClockAnimation;
class KVFlapView;
class QEasingCurve;

namespace platform {
class Label;
}

// One row of the airport board: flight number, the other airport, time and status on a dark
// face split across its middle. A row turns over like a split-flap display: the top half of the
// blank face folds down (0.35 s, easing in), then the bottom half of the new face folds down
// over the old one (0.35 s, easing out).
class QUILAirportViewCell : public platform::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("AirportViewCell");
    static constexpr double kHalfTurnSeconds = 0.35;
    static constexpr int kRowHeight = 40;
    // The width the board's columns are drawn for on a phone.
    static constexpr int kPhoneWidth = 390;

    // The frames of the four columns (flight number, airport, time, status), in that order, in a
    // row or header of the given size: the phone's columns up to the phone's width, spread in
    // the same proportions across anything wider.
    static std::array<QRect, 4> columnFrames(int width, int height);

    explicit QUILAirportViewCell(QWidget *parent = nullptr);
    ~QUILAirportViewCell() override;

    void setFlightNo(const QString &text);
    void setTime(const QString &text);
    void setAirport(const QString &text);
    // The upper-cased short status text of the code in the code's colour (grey for a code
    // without a colour of its own, which would be black on the board).
    void setStatus(int status);
    // The text as it is, in the status colour of the code (the same grey rule).
    void setETADiff(const QString &text, int status);
    void setStatusAlpha(qreal alpha);

    // Shows the blank backing face.
    void prepareForFlip();
    // Turns from the backing face to the data face. A turn already running ends at once first.
    void flip();
    // flip() after the delay (seconds, on the timer scheduler); replaced by a later call and
    // dropped when the row is reused or deleted.
    void flipAfter(double seconds);
    bool hasPendingFlip() const { return m_pendingFlip && m_pendingFlip->isValid(); }

    int animationState() const { return m_animationState; }
    QWidget *backingView() const { return m_backingView; }
    QWidget *foregroundView() const { return m_foregroundView; }
    platform::Label *statusTop() const { return m_statusTop; }
    platform::Label *statusBottom() const { return m_statusBottom; }
    platform::Label *flightNoTop() const { return m_flightNoTop; }
    platform::Label *airportTop() const { return m_airportTop; }
    platform::Label *timeTop() const { return m_timeTop; }
    KVFlapView *topHalfFrontView() const { return m_topHalfFront; }
    KVFlapView *bottomHalfFrontView() const { return m_bottomHalfFront; }
    KVFlapView *topHalfBackView() const { return m_topHalfBack; }
    KVFlapView *bottomHalfBackView() const { return m_bottomHalfBack; }

    // Top and bottom halves of the view as drawn now.
    static std::pair<QImage, QImage> snapshotsForView(QWidget *view);
    // The centre that keeps a layer in place when its anchor point moves.
    static QPointF center(const QPointF &center, const QPointF &oldAnchor, const QPointF &newAnchor,
                          const QRectF &frame);

    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QWidget *makeFace(bool blank);
    void setPair(platform::Label *top, platform::Label *bottom, const QString &text, const QColor &color);
    void changeAnimationState();
    void animateViewDown(QWidget *from, QWidget *to, double duration);
    void turnHalf(QPointer<KVFlapView> half, double from, double to, const QEasingCurve &curve, double startTime,
                  double duration, std::function<void(double endTime)> then);
    void finishTurn();

    QWidget *m_backingView = nullptr;
    QWidget *m_foregroundView = nullptr;
    platform::Label *m_flightNoTop = nullptr, *m_flightNoBottom = nullptr;
    platform::Label *m_airportTop = nullptr, *m_airportBottom = nullptr;
    platform::Label *m_timeTop = nullptr, *m_timeBottom = nullptr;
    platform::Label *m_statusTop = nullptr, *m_statusBottom = nullptr;
    int m_animationState = 0;
    QPointer<KVFlapView> m_topHalfFront, m_bottomHalfFront, m_topHalfBack, m_bottomHalfBack;
    QPointer<KVClockAnimation> m_animation;
    platform::TimerPtr m_pendingFlip;
};
