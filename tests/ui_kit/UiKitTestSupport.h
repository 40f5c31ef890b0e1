#pragma once

#include "platform/ui/TextMeasurer.h"

#include <QList>

#include <cmath>
#include <memory>

namespace uikit_test {

// A measurer with fixed metrics: every character is 5 pt wide, every line 12 pt high. Wrapped
// text takes as many lines as its width needs, and the height is not cut at the constraint, so
// a caller's own fitting loop shows.
class FixedMeasurer : public platform::TextMeasurer
{
public:
    static constexpr qreal kCharWidth = 5;
    static constexpr qreal kLineHeight = 12;

    QSizeF sizeWithFont(const QString &text, const QFont &) const override
    {
        return text.isEmpty() ? QSizeF(0, 0) : QSizeF(text.size() * kCharWidth, kLineHeight);
    }
    QSizeF sizeWithFont(const QString &text, const QFont &, const QSizeF &constraint,
                        platform::LineBreakMode) const override
    {
        widths << constraint.width();
        if (text.isEmpty())
            return QSizeF(0, 0);
        const qreal total = text.size() * kCharWidth;
        const int lines = int(std::ceil(total / constraint.width()));
        return QSizeF(std::min(total, constraint.width()), lines * kLineHeight);
    }

    mutable QList<qreal> widths;
};

// Installs a measurer for the life of the scope.
class ScopedMeasurer
{
public:
    ScopedMeasurer() : measurer(std::make_shared<FixedMeasurer>()) { platform::TextMeasurer::setShared(measurer); }
    ~ScopedMeasurer() { platform::TextMeasurer::setShared(nullptr); }
    std::shared_ptr<FixedMeasurer> measurer;
};

} // namespace uikit_test
