/*
 * Builds one board row as two stacked faces, a blank backing face and a data face, and turns
 * between them like a split-flap leaf. On the data face each value is drawn by a label pair split
 * across the row's middle. flip() snapshots both faces into four KVFlapView halves, and
 * changeAnimationState then steps a small state machine (0 start, 1 top half falling, 2 bottom
 * half falling) as each KVClockAnimation ends. When the turn is over, finishTurn removes the
 * halves and shows the real faces again. finishTurn also runs before every new turn, on reuse and
 * when preparing, and delayed flips go through one replaceable scheduler timer.
 */
#include "screens/board/QUILAirportViewCell.h"

#include "core/lookup/KVFlightDataManager.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "screens/board/KVBoardFaceView.h"
#include "screens/board/KVClockAnimation.h"
#include "screens/board/KVFlapView.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace {

const QColor kFace(28, 29, 33);
const QColor kText(255, 216, 0);
// Statuses without a colour of their own ("N/A") are drawn black elsewhere; on the dark board
// they take this grey so that they can be read.
const QColor kUnknownStatus(170, 170, 170);

// Codes 0 to 3 take the lookup's colour; any other code, negative ones included, takes the grey.
QColor statusColour(int status)
{
    if (status < 0 || status > 3)
        return kUnknownStatus;
    return KVFlightDataManager::sharedInstance().colorForFlightStatus(status);
}

// Columns of the board on a phone: flight number, airport, time, status.
struct Column {
    int x;
    int width; // 0: to the right edge, less the margin
};
// The status column has width 0, so its right edge follows the row: at 320 wide it runs from 196
// to 314.
constexpr Column kColumns[] = {{8, 74}, {84, 56}, {142, 52}, {196, 0}};
constexpr int kRightMargin = 6;

// An easing curve of one cubic Bézier segment from (0, 0) to (1, 1) with the given control points;
// (0.7, 0) and (1, 1), for example, start slowly and speed up.
QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

} // namespace

// The content view is left unfilled so the cell's black shows around the faces. The blank backing
// face goes in first and the data face is raised over it, so a resting row shows its data.
QUILAirportViewCell::QUILAirportViewCell(QWidget *parent)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier, parent)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setBackgroundColor(Qt::black);
    contentView()->setAutoFillBackground(false);
    m_backingView = makeFace(true);
    m_foregroundView = makeFace(false);
    m_backingView->setParent(contentView());
    m_foregroundView->setParent(contentView());
    m_foregroundView->raise();
}

// Cancels a flip still waiting on the scheduler, so it cannot fire for a row being destroyed.
QUILAirportViewCell::~QUILAirportViewCell()
{
    if (m_pendingFlip)
        m_pendingFlip->invalidate();
}

QWidget *QUILAirportViewCell::makeFace(bool blank)
{
    // Every face starts 320 by kRowHeight; layoutSubviews gives it the content view's real size.
    auto *face = new KVBoardFaceView(kFace, true);
    face->setGeometry(0, 0, 320, kRowHeight);
    // The blank face gets no halves or labels, which is how layoutSubviews tells the two faces
    // apart.
    if (blank)
        return face;
    // Each value twice: one label seen through the top half, one through the bottom half.
    auto half = [face](bool top) {
        // layoutSubviews finds the clip widgets by these object names; a child label is cut to its
        // clip's rect.
        auto *clip = new QWidget(face);
        clip->setObjectName(top ? QStringLiteral("topHalf") : QStringLiteral("bottomHalf"));
        return clip;
    };
    QWidget *topHalf = half(true);
    QWidget *bottomHalf = half(false);
    // Only the data face reaches here, so these members always point at its labels: index 0 in the
    // top clip, index 1 in the bottom clip.
    platform::Label **labels[4][2] = {{&m_flightNoTop, &m_flightNoBottom},
                                      {&m_airportTop, &m_airportBottom},
                                      {&m_timeTop, &m_timeBottom},
                                      {&m_statusTop, &m_statusBottom}};
    for (auto &pair : labels) {
        for (int i = 0; i < 2; ++i) {
            auto *label = new platform::Label(i == 0 ? topHalf : bottomHalf);
            label->setFont(platform::Fonts::fontWithName(QStringLiteral("Collator"), 15));
            label->setTextColor(kText);
            label->setBackgroundColor(Qt::transparent);
            *pair[i] = label;
        }
    }
    return face;
}

void QUILAirportViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const int h = contentView()->height();
    for (QWidget *face : {m_backingView, m_foregroundView}) {
        // Faces are only resized while they are children of the content view.
        if (face->parentWidget() == contentView())
            face->setGeometry(0, 0, w, h);
        auto *top = face->findChild<QWidget *>(QStringLiteral("topHalf"));
        auto *bottom = face->findChild<QWidget *>(QStringLiteral("bottomHalf"));
        // The blank face has no halves and needs nothing more.
        if (!top || !bottom)
            continue;
        top->setGeometry(0, 0, w, h / 2);
        // An odd height gives the bottom the extra row: at 41 the top is 20 high and the bottom 21
        // high, starting at 20.
        bottom->setGeometry(0, h / 2, w, h - h / 2);
        platform::Label *pairs[4][2] = {{m_flightNoTop, m_flightNoBottom},
                                        {m_airportTop, m_airportBottom},
                                        {m_timeTop, m_timeBottom},
                                        {m_statusTop, m_statusBottom}};
        const auto columns = columnFrames(w, h);
        for (int c = 0; c < 4; ++c) {
            pairs[c][0]->setGeometry(columns[size_t(c)]);
            // The bottom label sits h / 2 higher inside its clip, so the two clips together show
            // one whole line of text split at the row's middle: at h = 40 the bottom label spans
            // -20 to 20 in a clip 20 high.
            pairs[c][1]->setGeometry(columns[size_t(c)].translated(0, -(h / 2)));
        }
    }
}

std::array<QRect, 4> QUILAirportViewCell::columnFrames(int width, int height)
{
    std::array<QRect, 4> frames;
    // Up to the phone's width the columns keep their places and the status column takes what
    // is left; a wider board scales the phone's columns, edges and margins alike.
    const double scale = width > kPhoneWidth ? double(width) / kPhoneWidth : 1.0;
    const int layoutWidth = width > kPhoneWidth ? kPhoneWidth : width;
    for (size_t c = 0; c < frames.size(); ++c) {
        // A fixed column ends at x + width. The status column ends kRightMargin short of the
        // layout width, but never left of its own start, so at 100 wide it comes out 0 wide.
        const int right = kColumns[c].width ? kColumns[c].x + kColumns[c].width
                                            : std::max(kColumns[c].x, layoutWidth - kRightMargin);
        // Both edges are scaled and rounded separately: at 780 wide the scale is 2, the
        // flight-number column runs from 16 to 164 and the status column from 392 to 768.
        const int left = int(std::lround(kColumns[c].x * scale));
        frames[c] = QRect(left, 0, int(std::lround(right * scale)) - left, height);
    }
    return frames;
}

void QUILAirportViewCell::setPair(platform::Label *top, platform::Label *bottom, const QString &text,
                                  const QColor &color)
{
    for (platform::Label *label : {top, bottom}) {
        label->setText(text);
        label->setTextColor(color);
    }
}

void QUILAirportViewCell::setFlightNo(const QString &text) { setPair(m_flightNoTop, m_flightNoBottom, text, kText); }
void QUILAirportViewCell::setTime(const QString &text) { setPair(m_timeTop, m_timeBottom, text, kText); }
void QUILAirportViewCell::setAirport(const QString &text) { setPair(m_airportTop, m_airportBottom, text, kText); }

void QUILAirportViewCell::setStatus(int status)
{
    const KVFlightDataManager &lookup = KVFlightDataManager::sharedInstance();
    setPair(m_statusTop, m_statusBottom, lookup.formattedShortFlightStatus(status).toUpper(), statusColour(status));
}

void QUILAirportViewCell::setETADiff(const QString &text, int status)
{
    setPair(m_statusTop, m_statusBottom, text, statusColour(status));
}

// Keeps each status label's colour and changes only its alpha, so a fade runs on whatever colour
// setStatus or setETADiff last gave.
void QUILAirportViewCell::setStatusAlpha(qreal alpha)
{
    for (platform::Label *label : {m_statusTop, m_statusBottom}) {
        QColor c = label->textColor();
        c.setAlphaF(float(alpha));
        label->setTextColor(c);
    }
}

// Ends any running turn first; the data face then stays hidden until flip() turns over to it.
void QUILAirportViewCell::prepareForFlip()
{
    finishTurn();
    m_foregroundView->hide();
}

void QUILAirportViewCell::flipAfter(double seconds)
{
    // Only the latest delay stands; the QPointer stops a timer that fires after the row is gone
    // from calling into it.
    if (m_pendingFlip)
        m_pendingFlip->invalidate();
    QPointer<QUILAirportViewCell> self(this);
    m_pendingFlip = platform::Timer::scheduledTimer(seconds, false, this, [self](platform::Timer &) {
        if (self)
            self->flip();
    });
}

void QUILAirportViewCell::flip()
{
    finishTurn();
    // From state 0, changeAnimationState moves to 1 and begins the top half's fall.
    m_animationState = 0;
    changeAnimationState();
}

void QUILAirportViewCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    // A reused row must not flip on behalf of the row it showed before, and it comes back at rest
    // with full status opacity.
    if (m_pendingFlip) {
        m_pendingFlip->invalidate();
        m_pendingFlip.reset();
    }
    finishTurn();
    setStatusAlpha(1);
}

std::pair<QImage, QImage> QUILAirportViewCell::snapshotsForView(QWidget *view)
{
    // grab() renders at the device pixel ratio, so the split is in device pixels. Each half gets
    // the same ratio, so it draws at half the view's logical height; an odd height gives the extra
    // row to the bottom.
    const QImage whole = view->grab().toImage();
    const qreal ratio = whole.devicePixelRatio();
    const int half = whole.height() / 2;
    QImage top = whole.copy(0, 0, whole.width(), half);
    QImage bottom = whole.copy(0, half, whole.width(), whole.height() - half);
    top.setDevicePixelRatio(ratio);
    bottom.setDevicePixelRatio(ratio);
    return {top, bottom};
}

QPointF QUILAirportViewCell::center(const QPointF &center, const QPointF &oldAnchor, const QPointF &newAnchor,
                                    const QRectF &frame)
{
    // Shifts the centre by the anchor's move in units of the frame's size: a 320 by 40 frame
    // centred at (160, 20) whose anchor moves from (0.5, 0.5) to (0.5, 1) gets the centre (160,
    // 40).
    return {center.x() + frame.width() * (newAnchor.x() - oldAnchor.x()),
            center.y() + frame.height() * (newAnchor.y() - oldAnchor.y())};
}

void QUILAirportViewCell::animateViewDown(QWidget *from, QWidget *to, double duration)
{
    const QRect frame = from->geometry();
    const int half = frame.height() / 2;
    // Both faces are shown for their snapshots, `to` at `from`'s frame, and are hidden again once
    // the halves stand in for them.
    from->show();
    to->setGeometry(frame);
    to->show();
    const auto front = snapshotsForView(from);
    const auto back = snapshotsForView(to);
    // Halves are children of the content view, and each new one stacks above those made before it,
    // so the back halves are placed first.
    auto place = [this](const QImage &image, KVFlapView::Hinge hinge, const QRect &rect) {
        auto *view = new KVFlapView(image, hinge, contentView());
        view->setGeometry(rect);
        view->show();
        return view;
    };
    const QRect topRect(frame.x(), frame.y(), frame.width(), half);
    const QRect bottomRect(frame.x(), frame.y() + half, frame.width(), frame.height() - half);
    // Back halves under the front halves; the new face's bottom half starts edge-on.
    m_topHalfBack = place(back.first, KVFlapView::Hinge::TopHalf, topRect);
    m_bottomHalfBack = place(back.second, KVFlapView::Hinge::BottomHalf, bottomRect);
    m_bottomHalfBack->setAngle(90);
    m_topHalfFront = place(front.first, KVFlapView::Hinge::TopHalf, topRect);
    m_bottomHalfFront = place(front.second, KVFlapView::Hinge::BottomHalf, bottomRect);
    // From here until finishTurn only the four halves are seen.
    from->hide();
    to->hide();

    // The top front half folds down easing in; when it lies edge-on the bottom back half
    // follows easing out, starting exactly then.
    turnHalf(m_topHalfFront, 0, 90, bezier({0.7, 0.0}, {1.0, 1.0}), KVClockAnimation::now(), duration,
             [this, duration](double firstEnd) {
                 // The second half starts at the first one's end time rather than the present
                 // time, so no scheduler time is lost between them. Its empty `then` leaves state
                 // 2's end to finish the turn.
                 turnHalf(m_bottomHalfBack, 90, 0, bezier({0.3, 1.0}, {1.0, 1.0}), firstEnd, duration, {});
             });
}

// One half turning from one angle to another on the scheduler's clock; when it ends the state
// machine moves on and `then` gets the end time.
void QUILAirportViewCell::turnHalf(QPointer<KVFlapView> half, double from, double to, const QEasingCurve &curve,
                                   double startTime, double duration, std::function<void(double endTime)> then)
{
    // The end time comes from the requested start, so a chained half lands on the exact scheduler
    // time even when its animation catches up a late start.
    const double endTime = startTime + duration;
    m_animation = KVClockAnimation::start(
        from, to, duration, curve, startTime, this,
        [half](double angle) {
            if (half)
                half->setAngle(angle);
        },
        [this, then, endTime] {
            // Cleared before the state moves on, because the next step may start a new animation
            // that takes its place.
            m_animation = nullptr;
            // The state changes before `then` runs, so the bottom back half is raised above the
            // front one before it starts falling.
            changeAnimationState();
            if (then)
                then(endTime);
        });
}

void QUILAirportViewCell::changeAnimationState()
{
    switch (m_animationState) {
    // 0 → 1 begins a turn from the blank face to the data face.
    case 0:
        m_animationState = 1;
        animateViewDown(m_backingView, m_foregroundView, kHalfTurnSeconds);
        break;
    case 1:
        // 1 → 2 once the top half lies edge-on: the new bottom half has to cover the old one as it
        // comes down.
        if (m_bottomHalfBack)
            m_bottomHalfBack->raise();
        m_animationState = 2;
        break;
    default:
        // State 2 ends when the bottom half lies flat, which ends the turn.
        finishTurn();
        break;
    }
}

// Ends a turn at once: the data face at the row's full width, no halves left over.
void QUILAirportViewCell::finishTurn()
{
    if (m_animation) {
        // Taken out of m_animation before stop(), which ends it without `done`, so no state change
        // follows.
        KVClockAnimation *running = m_animation;
        m_animation = nullptr;
        running->stop();
    }
    for (QPointer<KVFlapView> *view : {&m_topHalfFront, &m_bottomHalfFront, &m_topHalfBack, &m_bottomHalfBack}) {
        // Deleting a null pointer does nothing, so halves that are already gone need no check.
        delete view->data();
        *view = nullptr;
    }
    m_backingView->show();
    m_foregroundView->setGeometry(0, 0, contentView()->width(), contentView()->height());
    m_foregroundView->show();
    m_foregroundView->raise();
    m_animationState = 0;
}
