#include "core/history/ArchiveFlight.h"

#include "platform/foundation/NumberFormat.h"

#include <QDateTime>

namespace {

const QString kArchiveTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The full date style and the long time style of the English (POSIX) locale.
const QString kShownPattern = QStringLiteral("EEEE, MMMM d, y 'at' h:mm:ss a z");

QString shown(const QDateTime &moment)
{
    if (!moment.isValid())
        return QString();
    return platform::formatDate(moment, kShownPattern, platform::TimeBasis::Local);
}

} // namespace

ArchiveFlight::ArchiveFlight(const QString &flightno, const QString &route) : m_flightno(flightno), m_route(route) {}

QString ArchiveFlight::niceDate(const QString &text)
{
    return shown(QDateTime::fromString(text, kArchiveTimeFormat));
}

QString ArchiveFlight::niceDateFromUtc(const QString &text)
{
    // The text names no zone: parsed as it stands it would be a local time, and a time that the
    // local clock skips when it springs forward would not parse at all. With the zone named the
    // parser makes the UTC time itself.
    if (text.isEmpty())
        return QString();
    return shown(QDateTime::fromString(text + QStringLiteral(" Z"), kArchiveTimeFormat + QStringLiteral(" t")));
}
