/*
 * Implements the segmented control. Segments live in an ordered list, and the selected and pressed
 * segments are kept as indexes into it, so every insertion or removal shifts or clears those
 * indexes. Segments share the width equally, and segmentRect() and segmentAt() derive positions
 * from the same proportion of width to count. A left press remembers an enabled segment, moves
 * only track whether the pointer is still inside it, and the release selects it through choose().
 * The arrow keys also use choose(), which is the only place valueChanged() is emitted. Painting
 * draws the rounded body, then each segment's highlight, content and left separator, and finally
 * the border and focus ring.
 */
#include "platform/ui/SegmentedControl.h"

#include "platform/ui/Fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace platform {

namespace {

// Heights of the Bordered and Bar styles; the padding is added on each side of the widest content
// in sizeHint().
constexpr int kBorderedHeight = 44;
constexpr int kBarHeight = 30;
constexpr int kSegmentPadding = 12;

const QColor kBorder(167, 174, 185);
const QColor kText(60, 66, 78);

// What differs between the styles: corner radius, title font and the two ends of the selected
// segment's vertical gradient.
struct Look
{
    qreal radius;
    QFont font;
    QColor selectedTop, selectedBottom;
};

// Any style other than Bar gets the Bordered look.
Look lookFor(SegmentedControlStyle style)
{
    if (style == SegmentedControlStyle::Bar)
        return {5, Fonts::boldSystemFont(12), QColor(128, 137, 153), QColor(88, 97, 114)};
    return {8, Fonts::boldSystemFont(14), QColor(104, 160, 235), QColor(40, 102, 204)};
}

} // namespace

SegmentedControl::SegmentedControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // With no segments yet this is the hint of one empty segment: ceil(20 + 2 * 12) = 44 wide, at
    // the style's height.
    resize(sizeHint());
}

SegmentedControl::SegmentedControl(const QStringList &titles, QWidget *parent) : SegmentedControl(parent)
{
    for (const QString &title : titles)
        insertSegmentWithTitle(title, numberOfSegments());
    // Resized again once the segments exist, because the hint grows with their content and count.
    resize(sizeHint());
}

void SegmentedControl::insertSegment(const Segment &segment, int index)
{
    // Out-of-range indexes are clamped, so a negative index inserts at the front and one past the
    // end appends.
    index = std::clamp(index, 0, numberOfSegments());
    m_segments.insert(index, segment);
    // A selection at or after the insertion point moves with its segment; kNoSegment (-1) is below
    // every valid index and is left alone. The pressed index is dropped because it may no longer
    // name the same segment.
    if (m_selected >= index)
        ++m_selected;
    m_pressed = kNoSegment;
    updateGeometry();
    update();
}

void SegmentedControl::insertSegmentWithTitle(const QString &title, int index, bool)
{
    insertSegment(Segment{title, Image(), true}, index);
}

void SegmentedControl::insertSegmentWithImage(const Image &image, int index, bool)
{
    insertSegment(Segment{QString(), image, true}, index);
}

void SegmentedControl::removeSegmentAtIndex(int index, bool)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_segments.removeAt(index);
    // Removing the selected segment clears the selection; a selection after it shifts down by one
    // to keep naming the same segment.
    if (m_selected == index)
        m_selected = kNoSegment;
    else if (m_selected > index)
        --m_selected;
    m_pressed = kNoSegment;
    updateGeometry();
    update();
}

void SegmentedControl::removeAllSegments()
{
    m_segments.clear();
    m_selected = kNoSegment;
    m_pressed = kNoSegment;
    updateGeometry();
    update();
}

QString SegmentedControl::titleForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_segments.at(index).title : QString();
}

void SegmentedControl::setTitle(const QString &title, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_segments[index].title = title;
    // The image is cleared because a segment with an image shows the image, and the new title
    // would otherwise stay hidden.
    m_segments[index].image = Image();
    updateGeometry();
    update();
}

Image SegmentedControl::imageForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_segments.at(index).image : Image();
}

void SegmentedControl::setImage(const Image &image, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_segments[index].image = image;
    // The title is kept but no longer shown while the image is set.
    updateGeometry();
    update();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() && m_segments.at(index).enabled;
}

void SegmentedControl::setEnabled(bool enabled, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_segments[index].enabled = enabled;
    update();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // Does not emit valueChanged(); only user input through choose() does.
    m_selected = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    update();
}

void SegmentedControl::setMomentary(bool momentary)
{
    m_momentary = momentary;
    update();
}

void SegmentedControl::setSegmentedControlStyle(SegmentedControlStyle style)
{
    m_style = style;
    updateGeometry();
    update();
}

QRect SegmentedControl::segmentRect(int index) const
{
    const int count = numberOfSegments();
    if (index < 0 || index >= count)
        return {};
    // Edges come from integer division, so the remainder is spread out: width 100 with 3 segments
    // gives edges 0, 33, 66, 100 (widths 33, 33, 34), and neighbours share edges with no gaps.
    const int left = index * width() / count;
    const int right = (index + 1) * width() / count;
    return QRect(left, 0, right - left, height());
}

int SegmentedControl::segmentAt(const QPoint &point) const
{
    if (!rect().contains(point) || m_segments.isEmpty())
        return kNoSegment;
    // Proportional hit test: x 50 in width 100 with 3 segments gives 150 / 100 = 1. std::max
    // guards a zero width, and the clamp keeps the last column inside the range.
    return std::clamp(point.x() * numberOfSegments() / std::max(1, width()), 0, numberOfSegments() - 1);
}

QSize SegmentedControl::sizeHint() const
{
    const Look look = lookFor(m_style);
    const QFontMetricsF metrics(look.font);
    // Content is never counted narrower than 20; an image segment counts its image width, a title
    // segment its advance in the style's font.
    qreal widest = 20;
    for (const Segment &segment : m_segments) {
        const qreal w = segment.image.isNull() ? metrics.horizontalAdvance(segment.title) : segment.image.width();
        widest = std::max(widest, w);
    }
    const int count = std::max(1, numberOfSegments());
    const int height = m_style == SegmentedControlStyle::Bar ? kBarHeight : kBorderedHeight;
    // Every segment gets the widest content plus padding: a widest title of 50 gives 74 per
    // segment, so three segments ask for 222 by 44 in Bordered.
    return QSize(int(std::ceil(widest + 2 * kSegmentPadding)) * count, height);
}

void SegmentedControl::choose(int index)
{
    if (!isEnabledForSegmentAtIndex(index))
        return;
    // Choosing the already selected segment is silent, except in momentary mode where every click
    // emits. m_selected is still updated in momentary mode, but painting ignores it there.
    if (!m_momentary && index == m_selected)
        return;
    m_selected = index;
    update();
    emit valueChanged(index);
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = segmentAt(event->position().toPoint());
    // A press outside or on a disabled segment records no press, so the move and release that
    // follow do nothing.
    m_pressed = isEnabledForSegmentAtIndex(index) ? index : kNoSegment;
    m_pressInside = m_pressed != kNoSegment;
    update();
}

void SegmentedControl::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed == kNoSegment)
        return;
    // Only tracks whether the pointer is still over the pressed segment, which toggles its
    // highlight; moving onto another segment never switches the press.
    const bool inside = segmentRect(m_pressed).contains(event->position().toPoint());
    if (inside != m_pressInside) {
        m_pressInside = inside;
        update();
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is cleared before choosing; the release selects only when it lands inside the
    // segment that was pressed.
    const int pressed = std::exchange(m_pressed, kNoSegment);
    const bool inside = pressed != kNoSegment && segmentRect(pressed).contains(event->position().toPoint());
    m_pressInside = false;
    update();
    if (inside)
        choose(pressed);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Only Left and Right are handled, and not in momentary mode; other keys go to QWidget.
    if (step == 0 || m_momentary || m_segments.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The next enabled segment in that direction.
    int index = m_selected == kNoSegment ? (step > 0 ? -1 : numberOfSegments()) : m_selected;
    // With nothing selected the start lies just outside the row, so Right first tries segment 0
    // and Left the last one. Disabled segments are skipped, and the loop stops at either end
    // without wrapping.
    for (index += step; index >= 0 && index < numberOfSegments(); index += step) {
        if (isEnabledForSegmentAtIndex(index)) {
            choose(index);
            break;
        }
    }
    // Accepted even when no enabled segment was found in that direction.
    event->accept();
}

void SegmentedControl::changeEvent(QEvent *event)
{
    // Repaints on an enabled change because painting dims disabled segments.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = lookFor(m_style);
    // The half-pixel inset puts the 1-pixel border on whole pixels inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, look.radius, look.radius);

    QLinearGradient plain(0, 0, 0, height());
    plain.setColorAt(0, QColor(253, 253, 254));
    plain.setColorAt(1, QColor(225, 228, 233));
    p.fillPath(shape, plain);

    const int count = numberOfSegments();
    for (int i = 0; i < count; ++i) {
        const Segment &segment = m_segments.at(i);
        const QRect area = segmentRect(i);
        const bool pressedHere = i == m_pressed && m_pressInside;
        // In momentary mode a segment looks selected only while it is pressed with the pointer
        // inside.
        const bool selected = (!m_momentary && i == m_selected) || pressedHere;
        if (selected) {
            QLinearGradient fill(0, 0, 0, height());
            fill.setColorAt(0, look.selectedTop);
            fill.setColorAt(1, look.selectedBottom);
            p.save();
            // Clipped to the rounded shape so the highlight of an end segment keeps the corners.
            p.setClipPath(shape);
            p.fillRect(area, fill);
            p.restore();
        }
        const bool enabled = isEnabled() && segment.enabled;
        p.setOpacity(enabled ? 1.0 : 0.4);
        if (!segment.image.isNull()) {
            QSizeF size = segment.image.size();
            // Images taller than the height less 8 are scaled down with their aspect kept: height
            // 44 and a 48-high image give a scale of 36 / 48 = 0.75.
            const qreal room = height() - 8;
            if (size.height() > room)
                size *= room / size.height();
            const QRectF target(area.center().x() - size.width() / 2 + 0.5, (height() - size.height()) / 2,
                                size.width(), size.height());
            p.drawImage(target, segment.image.image());
        } else {
            p.setFont(look.font);
            // Titles that do not fit are elided within the segment width less 8.
            const QString text = QFontMetrics(look.font).elidedText(segment.title, Qt::ElideRight, area.width() - 8);
            // An offset copy is drawn first, dark and one pixel up when selected, light and one
            // down otherwise, and the main text is drawn over it.
            p.setPen(selected ? QColor(0, 0, 0, 110) : QColor(255, 255, 255, 200));
            p.drawText(area.translated(0, selected ? -1 : 1), Qt::AlignCenter, text);
            p.setPen(selected ? QColor(Qt::white) : kText);
            p.drawText(area, Qt::AlignCenter, text);
        }
        // Opacity is reset so separators and the border are not dimmed with a disabled segment.
        p.setOpacity(1.0);
        // Each segment but the first draws the separator on its left edge.
        if (i > 0) {
            p.setPen(QPen(kBorder, 1));
            p.drawLine(QPointF(area.left() + 0.5, 1), QPointF(area.left() + 0.5, height() - 1));
        }
    }
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The focus ring sits one pixel inside the border.
    if (hasFocus()) {
        p.setPen(QPen(QColor(82, 152, 215, 160), 2));
        p.drawRoundedRect(outline.adjusted(1, 1, -1, -1), look.radius - 1, look.radius - 1);
    }
}

} // namespace platform
