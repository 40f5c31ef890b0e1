/*
 * Builds fonts from the platform's general font or from a named family. A one-time substitution
 * maps Collator to the DejaVu families when no Collator font is installed.
 */
#include "platform/ui/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace platform {

namespace {

void registerAliases()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!QFontDatabase::families().contains(QStringLiteral("Collator")))
            QFont::insertSubstitutions(QStringLiteral("Collator"),
                                       {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    });
}

QFont sized(QFont font, qreal size)
{
    // The size is rounded to whole pixels and kept at least 1: 12.6 gives 13, and 0.3 gives 1.
    font.setPixelSize(std::max(1, qRound(size)));
    return font;
}

} // namespace

QFont Fonts::systemFont(qreal size)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size);
}

QFont Fonts::boldSystemFont(qreal size)
{
    QFont font = systemFont(size);
    font.setBold(true);
    return font;
}

QFont Fonts::fontWithName(const QString &family, qreal size)
{
    registerAliases();
    QFont font(family);
    return sized(font, size);
}

} // namespace platform
