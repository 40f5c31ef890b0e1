/*
 * Draws a centred, pill-shaped label with an optional leading icon, and lets presses pass through
 * to what lies beneath. setText and setImage each resize their child view, then call
 * layoutSubviews. That method centres both children vertically. Once an image is set, it also lays
 * the icon and text out as one centred group with a 3-point gap. pillRect derives the background
 * from the same measured text width, so paintEvent draws a pill that follows each change of text,
 * and resizeEvent reruns the layout.
 */
#include "ui/KVMapLabelOverlay.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewSupport.h"

#include <QPainter>

#include <cmath>

using namespace platform;

namespace {
// Every overlay uses this 10-point system font; setText and pillRect measure with whatever font
// the label has.
QFont labelFont()
{
    return Fonts::systemFont(10);
}
} // namespace

KVMapLabelOverlay::KVMapLabelOverlay(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setAutoresizingMask(this, AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin
                                  | AutoresizingFlexibleTopMargin);
    setAttribute(Qt::WA_TranslucentBackground);
    // Presses go through to the map or content beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    m_textLabel = new Label(this);
    m_textLabel->setGeometry(0, 0, width(), height());
    m_textLabel->setFont(labelFont());
    m_textLabel->setTextColor(Qt::white);
    m_textLabel->setShadowColor(QColor(0, 0, 0, 128));
    m_textLabel->setShadowOffset(QPointF(0, 1));
    m_textLabel->setTextAlignment(Qt::AlignHCenter);

    // The image view starts empty, zero-sized and transparent; setImage gives it a size and makes
    // it opaque.
    m_imageView = new ImageView(this);
    m_imageView->setGeometry(0, 0, 0, 0);
    setAlpha(m_imageView, 0);
}

KVMapLabelOverlay::~KVMapLabelOverlay()
{
    delete m_textLabel.data();
    delete m_imageView.data();
}

void KVMapLabelOverlay::setText(const QString &text)
{
    m_textLabel->setText(text);
    const qreal textWidth = TextMeasurer::shared().sizeWithFont(text, m_textLabel->font()).width();
    QRectF frame(m_textLabel->geometry());
    frame.setWidth(textWidth);
    // Centres the label on its measured width: in an overlay 200 wide, text 60 wide gets its left
    // edge at 70.
    frame.moveLeft(width() / 2.0 - textWidth / 2);
    m_textLabel->setGeometry(frame.toRect());
    layoutSubviews();
    update();
}

void KVMapLabelOverlay::setImage(const Image &image)
{
    m_imageView->setImage(image);
    const QSizeF size = image.size();
    // The image keeps its current x and is centred vertically; layoutSubviews then sets its x
    // beside the text.
    m_imageView->setGeometry(QRectF(m_imageView->x(), height() / 2.0 - size.height() / 2, size.width(),
                                    size.height()).toRect());
    setAlpha(m_imageView, 1);
    layoutSubviews();
    update();
}

void KVMapLabelOverlay::layoutSubviews()
{
    const qreal half = height() / 2.0;
    QRect label = m_textLabel->geometry();
    QRect image = m_imageView->geometry();
    // The -0.5 before flooring rounds halves down: in a 30-high overlay, a 16-high view gets top
    // floor(15 - 8 - 0.5) = 6.
    label.moveTop(int(std::floor(half - label.height() / 2.0 - 0.5)));
    image.moveTop(int(std::floor(half - image.height() / 2.0 - 0.5)));
    if (!m_imageView->image().isNull()) {
        const qreal imageWidth = m_imageView->image().width();
        // group is half the width of icon, 3-point gap and text. With width 200, icon 20 and text
        // 60: group is 41.5, the icon's left is floor(56.5) = 56 and the text's left is
        // floor(79.5) = 79, which is the icon's right edge at 76 plus the gap.
        const qreal group = (imageWidth + 3 + label.width()) / 2;
        image.moveLeft(int(std::floor(width() / 2.0 - group - 2)));
        label.moveLeft(int(std::floor(width() / 2.0 - group + 3 + imageWidth - 2)));
    }
    m_textLabel->setGeometry(label);
    m_imageView->setGeometry(image);
}

QRectF KVMapLabelOverlay::pillRect() const
{
    // The pill is the text width plus 20 of padding, or plus the image view's width and 13 with an
    // icon. Text 60 and icon 20 give 93, placed at floor(100 - 46.5) = 53 in a 200-wide overlay.
    qreal pill = TextMeasurer::shared().sizeWithFont(m_textLabel->text(), m_textLabel->font()).width();
    if (m_imageView->image().isNull())
        pill += 20;
    else
        pill += m_imageView->width() + 13;
    return QRectF(std::floor(width() / 2.0 - pill / 2), 0, std::floor(pill), height());
}

void KVMapLabelOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The background is fetched on each paint and drawn only into pillRect, not across the whole
    // overlay.
    const Image background = Image::named(QStringLiteral("map-label-bg.png")).resizable(EdgeInsets{0, 8, 0, 8});
    background.drawInRect(painter, pillRect());
}

void KVMapLabelOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without an image, only vertical positions follow a resize; the text keeps the left edge
    // setText centred it at.
    layoutSubviews();
}
