/*
 * Draws plain text in one font: as a single line with line feeds shown as spaces, or as several
 * wrapped lines, with the last line elided by the line-break mode and the block centred vertically
 * in the frame. drawnFont() picks the font, shrinking a one-line text to fit when that is turned
 * on. paintEvent() draws an optional shadow pass and then the text, both through drawText().
 * isTruncated() and sizeThatFits() measure with the same font metrics and TextMeasurer. Each
 * setter stores its value and calls update() to repaint.
 */
#include "platform/ui/Label.h"

#include "platform/ui/TextMeasurer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace platform {

Label::Label(QWidget *parent) : QWidget(parent)
{
    // Presses pass through to the widget underneath, so a label inside a button or a row never
    // takes them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = QWidget::font();
    // The default size is in pixels, so drawnFont() shrinks it in whole-pixel steps.
    f.setPixelSize(17);
    QWidget::setFont(f);
}

void Label::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void Label::setFont(const QFont &font)
{
    QWidget::setFont(font);
    update();
}

void Label::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void Label::setHighlightedTextColor(const QColor &color)
{
    m_highlightedTextColor = color;
    update();
}

void Label::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void Label::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    update();
}

void Label::setShadowOffset(const QPointF &offset)
{
    m_shadowOffset = offset;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void Label::setNumberOfLines(int lines)
{
    // A negative count becomes 0, which means as many lines as fit.
    m_lines = std::max(0, lines);
    update();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreak = mode;
    update();
}

void Label::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    update();
}

void Label::setMinimumFontSize(qreal size)
{
    m_minimumFontSize = std::max<qreal>(0, size);
    update();
}

QFont Label::drawnFont() const
{
    QFont f = font();
    // Only a one-line label that has text and has shrinking turned on can change its font; every
    // other case draws font() as set.
    if (!m_adjustsFontSize || m_lines != 1 || m_text.isEmpty())
        return f;
    // The text is measured with line feeds as spaces, the same way drawText() shows a one-line
    // text.
    const QString line = QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qreal available = width();
    // Fonts are sized in pixels here (Fonts); one in points shrinks in half points.
    const bool pixels = f.pixelSize() > 0;
    qreal size = pixels ? f.pixelSize() : f.pointSizeF();
    // The floor is at least 1 and never above the starting size: a minimum of 0 lets the font
    // shrink down to 1, and a minimum larger than the font leaves it unchanged.
    const qreal minimum = std::min(size, std::max<qreal>(1, m_minimumFontSize));
    const qreal step = pixels ? 1 : 0.5;
    // Each pass takes one step and measures again. For example, a 17 px font whose text is 150 px
    // wide in a 120 px label drops to 16, 15 and so on, until the text fits or the floor is
    // reached; at the floor the text is elided as usual.
    while (size > minimum && QFontMetricsF(f).horizontalAdvance(line) > available) {
        size = std::max(minimum, size - step);
        if (pixels)
            f.setPixelSize(int(std::lround(size)));
        else
            f.setPointSizeF(size);
    }
    return f;
}

bool Label::isTruncated() const
{
    if (m_text.isEmpty())
        return false;
    const QFont f = drawnFont();
    const QFontMetricsF metrics(f);
    if (m_lines == 1)
        return metrics.horizontalAdvance(QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '))) > width();
    // As many lines as the label shows (drawText) against as many as the text needs.
    int shown = int(std::floor((height() + 0.5) / metrics.height()));
    // The lines shown are the whole lines the height holds, with half a pixel of slack: a height
    // of 39.6 with 20 px lines gives floor(40.1 / 20) = 2. A set line count caps this, and at
    // least one line always counts.
    if (m_lines > 0)
        shown = std::min(shown, m_lines);
    shown = std::max(1, shown);
    // The text is measured at the label's width with no real height limit, so the result covers
    // every line it needs; dividing by the line height and rounding gives that count.
    const QSizeF needed = TextMeasurer::shared().sizeWithFont(
        m_text, f, QSizeF(width(), std::numeric_limits<qreal>::max() / 4), m_lineBreak);
    // The measured height is whole lines rounded up to the pixel.
    return std::lround(needed.height() / metrics.height()) > shown;
}

QSizeF Label::sizeThatFits(const QSizeF &size) const
{
    const QFontMetricsF metrics(font());
    // A zero or negative size stands for no limit in that direction.
    qreal maxHeight = size.height() > 0 ? size.height() : std::numeric_limits<qreal>::max() / 4;
    if (m_lines > 0)
        maxHeight = std::min(maxHeight, metrics.height() * m_lines);
    const qreal maxWidth = size.width() > 0 ? size.width() : std::numeric_limits<qreal>::max() / 4;
    // A one-line label is measured unwrapped and then clipped to the limits.
    if (m_lines == 1) {
        const QSizeF line = TextMeasurer::shared().sizeWithFont(m_text, font());
        return QSizeF(std::min(line.width(), maxWidth), std::min(line.height(), maxHeight));
    }
    return TextMeasurer::shared().sizeWithFont(m_text, font(), QSizeF(maxWidth, maxHeight), m_lineBreak);
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.alpha() > 0)
        painter.fillRect(rect(), m_background);
    if (m_text.isEmpty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(rect());
    const QFont f = drawnFont();
    // The shadow is the same text drawn first at the offset, so the main text lies on top of it;
    // the default offset (0, -1) puts it one pixel above.
    if (m_shadowColor.isValid() && m_shadowColor.alpha() > 0 && !m_shadowOffset.isNull())
        drawText(painter, area.translated(m_shadowOffset), m_shadowColor, f);
    drawText(painter, area,
             m_highlighted && m_highlightedTextColor.isValid() ? m_highlightedTextColor : m_textColor, f);
}

void Label::drawText(QPainter &painter, const QRectF &rect, const QColor &color, const QFont &font) const
{
    painter.setPen(color);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    int maxLines = m_lines > 0 ? m_lines : std::numeric_limits<int>::max();
    // The lines drawn are capped both by the set count and by the whole lines the rect holds (the
    // same half-pixel slack as isTruncated()), but never fewer than one: a 10 px-high rect with 20
    // px lines still draws one line.
    maxLines = std::max(1, std::min(maxLines, int(std::floor((rect.height() + 0.5) / lineHeight))));

    // Break the text into the lines that will show.
    QStringList lines;
    const bool wraps = m_lines != 1;
    if (wraps) {
        // A line feed breaks the line.
        QString laidOut = m_text;
        // Each line feed becomes a line separator, the character the layout breaks at.
        laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(laidOut, font);
        QTextOption option;
        // Character wrap breaks anywhere; every other mode breaks between words and falls back to
        // breaking anywhere for a word wider than the line.
        option.setWrapMode(m_lineBreak == LineBreakMode::CharacterWrap ? QTextOption::WrapAnywhere
                                                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lastStart = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(rect.width());
            // lastStart is the start of the last kept line, so the replacement runs from there to
            // the end of the text, with runs of whitespace collapsed; the elide step below then
            // cuts it to the width.
            if (lines.size() == maxLines) {
                // More text than lines: the last line shows the rest, cut at its end.
                lines.last() = laidOut.mid(lastStart).simplified();
                break;
            }
            lastStart = line.textStart();
            // Trimming drops the spaces left at the wrap points.
            lines << laidOut.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    } else {
        lines << QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    if (!lines.isEmpty()) {
        // Only the truncate modes elide, and only on the last line; with the other modes an
        // overlong last line is left uncut.
        Qt::TextElideMode elide = Qt::ElideNone;
        switch (m_lineBreak) {
        case LineBreakMode::TruncateHead: elide = Qt::ElideLeft; break;
        case LineBreakMode::TruncateMiddle: elide = Qt::ElideMiddle; break;
        case LineBreakMode::TruncateTail: elide = Qt::ElideRight; break;
        default: break;
        }
        if (elide != Qt::ElideNone)
            lines.last() = metrics.elidedText(lines.last(), elide, rect.width());
    }

    const qreal blockHeight = lineHeight * lines.size();
    // The block is centred vertically: for a 50 px rect with two 20 px lines, the first line
    // starts 5 px down.
    qreal y = rect.top() + (rect.height() - blockHeight) / 2;
    for (const QString &line : std::as_const(lines)) {
        const qreal width = metrics.horizontalAdvance(line);
        qreal x = rect.left();
        // HCenter is tested before Right, and anything else aligns left; each line is placed by
        // its own width.
        if (m_alignment & Qt::AlignHCenter)
            x = rect.left() + (rect.width() - width) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = rect.right() - width;
        // drawText() takes a baseline, so the ascent is added to the line's top.
        painter.drawText(QPointF(x, y + metrics.ascent()), line);
        y += lineHeight;
    }
}

} // namespace platform
