/*
 * Shows a warning banner that picks the narrowest of six widths at which its text fits in the
 * label's height, then sizes itself to that text and centres itself in its parent. setText does
 * the measuring and resizing, and paintEvent stretches the background across whatever width
 * results. A left-button press followed by a release inside the banner is a tap. A tap hides the
 * banner only when it is dismissable, and records that it was dismissed.
 */
#include "ui/KVMapWarningOverlay.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewSupport.h"

#include <QMouseEvent>
#include <QPainter>

#include <limits>

using namespace platform;

namespace {
constexpr int kWidth = 250;
constexpr int kHeight = 33;
// The icon part of the background on the left, and the margin on the right.
constexpr int kIconWidth = 33;
constexpr int kRightMargin = 10;
// Widths tried in order, narrowest first, until the text fits.
constexpr qreal kFitWidths[] = {225, 235, 245, 255, 265, 275};
} // namespace

KVMapWarningOverlay::KVMapWarningOverlay(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame.x(), frame.y(), kWidth, kHeight);
    setAutoresizingMask(this, AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin
                                  | AutoresizingFlexibleBottomMargin);
    setAttribute(Qt::WA_TranslucentBackground);

    m_textLabel = new Label(this);
    // The label starts right of the icon part and is 27 high, the same height - 6 that setText
    // later gives it.
    m_textLabel->setGeometry(kIconWidth, 2, 207, 27);
    m_textLabel->setFont(Fonts::systemFont(10));
    m_textLabel->setTextColor(Qt::white);
    m_textLabel->setShadowColor(QColor(0, 0, 0, 128));
    m_textLabel->setShadowOffset(QPointF(0, 1));
    m_textLabel->setTextAlignment(Qt::AlignHCenter);
    m_textLabel->setLineBreakMode(LineBreakMode::WordWrap);
    m_textLabel->setNumberOfLines(2);
}

void KVMapWarningOverlay::setText(const QString &text)
{
    m_textLabel->setText(text);

    const qreal maxHeight = height() - 6;
    // The infinite starting height makes the loop measure at least once. The loop stops at the
    // first width whose measured height fits in height - 6 (27 at the default 33); if none fits,
    // the 275 measurement is kept.
    QSizeF measured(0, std::numeric_limits<qreal>::infinity());
    for (qreal width : kFitWidths) {
        if (measured.height() <= maxHeight)
            break;
        measured = TextMeasurer::shared().sizeWithFont(text, m_textLabel->font(), QSizeF(width, maxHeight),
                                                       LineBreakMode::WordWrap);
    }

    QRect label = m_textLabel->geometry();
    label.setWidth(int(measured.width()));
    label.setHeight(int(maxHeight));
    m_textLabel->setGeometry(label);

    // The banner is the text plus the 33-point icon part and 10-point margin. Text 200 wide gives
    // 243, placed at int(160 - 121.5) = 38 in a 320-wide parent; without a parent it centres on x
    // 0.
    const int newWidth = int(measured.width()) + kIconWidth + kRightMargin;
    const int superWidth = parentWidget() ? parentWidget()->width() : 0;
    setGeometry(int(superWidth / 2.0 - newWidth / 2.0), y(), newWidth, height());
    update();
}

void KVMapWarningOverlay::handleTap()
{
    // A tap on a banner that is not dismissable is ignored and leaves hasBeenDismissed unchanged.
    if (!m_dismissableByTap)
        return;
    hide();
    m_hasBeenDismissed = true;
}

void KVMapWarningOverlay::mousePressEvent(QMouseEvent *event)
{
    // The tap is recognised without taking the press from the view.
    m_pressed = event->button() == Qt::LeftButton;
    // Accepting the press makes the matching release come to this widget.
    event->accept();
}

void KVMapWarningOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left press followed by a left release still inside the banner counts. m_pressed is
    // cleared either way, so a later release on its own is not a tap.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tapped)
        handleTap();
}

void KVMapWarningOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon part's width is passed to stretchable, and the result fills the banner at whatever
    // width setText chose.
    const Image background = Image::named(QStringLiteral("warning-overlay-bg.png")).stretchable(kIconWidth, 0);
    background.drawInRect(painter, QRectF(0, 0, width(), height()));
}
