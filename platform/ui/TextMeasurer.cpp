/*
 * Measures text with Qt font metrics and a QTextLayout, and keeps one process-wide measurer that
 * can be swapped. shared() reads the installed measurer under a mutex and falls back to a static
 * font-metrics instance, so callers always get some measurer.
 */
#include "platform/ui/TextMeasurer.h"

#include <QFontMetricsF>
#include <QMutex>
#include <QMutexLocker>
#include <QTextLayout>

#include <cmath>

namespace platform {

namespace {

struct SharedMeasurer
{
    QMutex mutex;
    std::shared_ptr<TextMeasurer> measurer;
};

SharedMeasurer &sharedMeasurer()
{
    static SharedMeasurer s;
    return s;
}

const TextMeasurer &defaultMeasurer()
{
    static const TextMeasurer measurer;
    return measurer;
}

} // namespace

QSizeF TextMeasurer::sizeWithFont(const QString &text, const QFont &font) const
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(font);
    // Width and height round up separately: an advance of 41.2 and a height of 14.6 give 42 by 15.
    return QSizeF(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
}

QSizeF TextMeasurer::sizeWithFont(const QString &text, const QFont &font, const QSizeF &constraint,
                                  LineBreakMode mode) const
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    // A line feed breaks the line, as the platform's text drawing does.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(mode == LineBreakMode::CharacterWrap ? QTextOption::WrapAnywhere
                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal width = 0;
    qreal height = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(constraint.width());
        // The first line always counts, even when it is taller than the constraint; each later
        // line stops the loop once it would overflow, with 0.01 of slack for rounding. With lines
        // of 15 and a constraint height of 31, two lines fit (30) and the third (45) ends the
        // loop.
        if (height > 0 && height + lineHeight > constraint.height() + 0.01)
            break;
        width = std::max(width, line.naturalTextWidth());
        height += lineHeight;
    }
    layout.endLayout();
    // The width is capped at the constraint's width, and both sides round up.
    return QSizeF(std::ceil(std::min(width, constraint.width())), std::ceil(height));
}

const TextMeasurer &TextMeasurer::shared()
{
    // The lock covers only reading the installed pointer; the returned reference points into that
    // measurer.
    QMutexLocker lock(&sharedMeasurer().mutex);
    if (sharedMeasurer().measurer)
        return *sharedMeasurer().measurer;
    return defaultMeasurer();
}

void TextMeasurer::setShared(std::shared_ptr<TextMeasurer> measurer)
{
    QMutexLocker lock(&sharedMeasurer().mutex);
    sharedMeasurer().measurer = std::move(measurer);
}

} // namespace platform
