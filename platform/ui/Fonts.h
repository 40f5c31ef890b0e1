#pragma once

#include <QFont>
#include <QString>

namespace platform {

// Fonts by the platform's names, sized in points.
class Fonts
{
public:
    static QFont systemFont(qreal size);
    static QFont boldSystemFont(qreal size);
    // A font by family name. "Collator", the application's shipped font, resolves to the open
    // font registered for it (DejaVu Sans Condensed unless a "Collator" family is installed).
    static QFont fontWithName(const QString &family, qreal size);
};

} // namespace platform
