#pragma once

#include <QString>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace platform {
class UserDefaults;
}

// The words of a shared sighting and of the debug mail, apart from any screen.
//
// - The link is the product's public web site (the setting "kvShareSiteAddress", an http or
//   https address; by default kDefaultSiteAddress) followed by "flight/" and the callsign,
//   percent-encoded as one path segment.
// - The share image is drawn at the screen's scale unless that would make it larger than
//   kMaxSharePixels; then at the scale that fits.
// - The debug mail body holds the device identifier and push token: it is built for the mail
//   composer only and never logged.
class KVSightingShare
{
public:
    static inline const QString kSiteAddressKey = QStringLiteral("kvShareSiteAddress");
    static inline const QString kDefaultSiteAddress = QStringLiteral("http://www.korvane.com/");
    static inline const QString kDebugSubject = QStringLiteral("[KVDebug] Snapshot");
    // The height of the logo strip under the shared table.
    static constexpr int kLogoStripHeight = 50;
    static constexpr qint64 kMaxSharePixels = 24LL * 1024 * 1024;

    // "Spotted! <registration> (<callsign>) using Korvane", localized.
    static QString shareText(const QString &registration, const QString &callsign);
    // The site address of the setting (ending in "/"), or the default when the setting is
    // empty or not an http or https address.
    static QUrl siteAddress(platform::UserDefaults *defaults = nullptr);
    static QUrl shareLink(const QString &callsign, platform::UserDefaults *defaults = nullptr);

    // The scale at which an image of `size` points (the table plus the logo strip) is drawn.
    static qreal shareImageScale(const QSizeF &size, qreal screenScale);

    // The debug mail's body.
    static QString debugMailBody(const QVariantMap &deviceInfo, const QString &planeDescription,
                                 const std::optional<QVariantMap> &oagData,
                                 const std::optional<QVariantMap> &metadata);
    // A value in the platform's description style: dictionaries "{ key = value; }", arrays
    // "( a, b )", nested values indented by four spaces.
    static QString describe(const QVariant &value, int indent = 0);
};
