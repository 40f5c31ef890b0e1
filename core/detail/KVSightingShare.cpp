/*
 * Builds the texts for sharing a sighting and for a debug mail: the localized share sentence, a
 * share link under a configurable site address, the scale at which the share image is drawn, and a
 * mail body that prints nested values. Every member is static and keeps no state. siteAddress
 * supplies the base that shareLink appends to. describe calls itself for each nested map or list,
 * and debugMailBody uses it for each dictionary section.
 */
#include "core/detail/KVSightingShare.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QString KVSightingShare::shareText(const QString &registration, const QString &callsign)
{
    // Each %@ takes the next argument in order: the registration first, then the callsign.
    return platform::format(platform::localized(QStringLiteral("Spotted! %@ (%@) using Korvane")), registration,
                            callsign);
}

QUrl KVSightingShare::siteAddress(platform::UserDefaults *defaults)
{
    // A null pointer reads the process-wide standard store; a given store is read instead when
    // passed.
    platform::UserDefaults &store = defaults ? *defaults : platform::UserDefaults::standard();
    const QString setting = store.stringForKey(kSiteAddressKey).trimmed();
    QUrl url(setting, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Any setting that is empty, unparsable, without a host, not http or https, or that carries a
    // query or fragment falls back to the default. A query or fragment would otherwise sit in
    // front of the "flight/" that shareLink appends.
    if (setting.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.hasQuery()
        || url.hasFragment())
        url = QUrl(kDefaultSiteAddress);
    // The trailing slash makes the appended "flight/" a child of the path, e.g. a path "/site"
    // becomes "/site/" and the link path becomes "/site/flight/<callsign>".
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

QUrl KVSightingShare::shareLink(const QString &callsign, platform::UserDefaults *defaults)
{
    const QUrl site = siteAddress(defaults);
    // Every character outside the unreserved set is encoded, so a slash or a space stays inside
    // this one segment, e.g. "AB 1/2" becomes "AB%201%2F2".
    const QByteArray segment = QUrl::toPercentEncoding(callsign);
    // The site is turned into fully encoded text before joining, so the segment's escapes are not
    // encoded a second time.
    return QUrl(site.toString(QUrl::FullyEncoded) + QStringLiteral("flight/") + QString::fromLatin1(segment),
                QUrl::StrictMode);
}

qreal KVSightingShare::shareImageScale(const QSizeF &size, qreal screenScale)
{
    // A zero or negative screen scale counts as 1. A side below 1 point counts as 1, so the
    // division never sees a zero area.
    const qreal scale = screenScale > 0 ? screenScale : 1;
    const qreal area = std::max<qreal>(1, size.width()) * std::max<qreal>(1, size.height());
    const qreal largest = std::sqrt(qreal(kMaxSharePixels) / area);
    // Example: a 1000 x 10000 point image has an area of 1e7, and sqrt(25165824 / 1e7) ≈ 1.586. A
    // screen scale of 3 is therefore capped at 1.586, which keeps the image under kMaxSharePixels.
    return std::min(scale, largest);
}

QString KVSightingShare::describe(const QVariant &value, int indent)
{
    // Members are indented 4 spaces deeper than the closing bracket, and each nesting level adds 4
    // more.
    const QString pad(indent + 4, QLatin1Char(' '));
    const QString closePad(indent, QLatin1Char(' '));
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        QString out = QStringLiteral("{\n");
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out += pad + it.key() + QStringLiteral(" = ") + describe(it.value(), indent + 4) + QStringLiteral(";\n");
        return out + closePad + QLatin1Char('}');
    }
    // A string list goes through toList and prints like a variant list. An empty list prints "(",
    // a blank line and ")".
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        QStringList parts;
        for (const QVariant &item : list)
            parts.append(pad + describe(item, indent + 4));
        return QStringLiteral("(\n") + parts.join(QStringLiteral(",\n")) + QLatin1Char('\n') + closePad
               + QLatin1Char(')');
    }
    // This check comes after the container checks, so only scalars reach it. An invalid or null
    // scalar prints "<null>".
    if (!value.isValid() || value.isNull())
        return QStringLiteral("<null>");
    const QString text = value.toString();
    // Text made only of letters, digits, "_" and "." stays bare. An empty string fails the check
    // and prints as "".
    const bool bare = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
    });
    if (bare)
        return text;
    QString quoted = text;
    // Backslashes are escaped before quotes; otherwise the backslashes added for quotes would be
    // doubled. Example: a"b becomes "a\"b".
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString KVSightingShare::debugMailBody(const QVariantMap &deviceInfo, const QString &planeDescription,
                                       const std::optional<QVariantMap> &oagData,
                                       const std::optional<QVariantMap> &metadata)
{
    QString body = QStringLiteral("Description of the issue (if anything to report):\n\n\n");
    // A line of 18 dashes separates the user's own description from the data below it.
    body += QString(18, QLatin1Char('-')) + QStringLiteral("\n\n");
    body += QStringLiteral("Device info:\n") + describe(deviceInfo) + QStringLiteral("\n\n");
    body += QStringLiteral("Raw marker data:\n") + planeDescription + QStringLiteral("\n\n");
    // Optional sections appear only when they hold a value. An empty map still prints its braces.
    if (oagData)
        body += QStringLiteral("Parsed OAG data:\n") + describe(*oagData) + QStringLiteral("\n\n");
    if (metadata)
        body += QStringLiteral("Raw Metadata:\n") + describe(*metadata) + QStringLiteral("\n\n");
    return body;
}
