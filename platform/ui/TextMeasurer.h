#pragma once

#include "platform/ui/UIGeometry.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>

namespace platform {

// Measures text as the platform's string drawing does: the size that a text needs in a font,
// on one line or wrapped within a constrained size. Sizes are rounded up to whole points.
//
// The views that fit themselves to text measure through TextMeasurer::shared(), so a test can
// install a measurer of its own and check the layout without depending on installed fonts.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;

    // The size of the text on one line.
    virtual QSizeF sizeWithFont(const QString &text, const QFont &font) const;
    // The size of the text laid out within the constraint: wrapped at the constraint's width
    // (anywhere for character wrapping, at word boundaries in the other modes, whose truncation
    // only cuts the last line); the height never exceeds the constraint's height, cut at a
    // whole line, and is at least one line.
    virtual QSizeF sizeWithFont(const QString &text, const QFont &font, const QSizeF &constraint,
                                LineBreakMode mode) const;

    // The measurer in use; the font-metrics one unless a test installed another.
    static const TextMeasurer &shared();
    // Installs a measurer (nullptr restores the default).
    static void setShared(std::shared_ptr<TextMeasurer> measurer);
};

} // namespace platform
