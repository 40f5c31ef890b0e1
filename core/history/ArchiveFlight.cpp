#include "core/history/ArchiveFlight.h"

#include "platform/foundation/NumberFormat.h"

#include <QDateTime>
#include <QTimeZone>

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
    QDateTime moment = QDateTime::fromString(text, kArchiveTimeFormat);
    if (!moment.isValid())
        return QString();
    moment.setTimeZone(QTimeZone::utc());
    return shown(moment);
}
