#pragma once

#include "core/feed/FeedRow.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class KVFlightDataManager;

// What the aircraft detail screen shows about one aircraft: the texts derived from its feed
// row and the reference database, and the replies of the photo list, metadata and technical
// drawing requests. No widgets: the screen and its tabs read it.
class KVPlaneDetailModel
{
public:
    // The photo list as far as it is known: not yet answered, the two URL lists (empty when
    // the aircraft has no photo), or a failed request (the lists empty too).
    enum class PhotoState { Loading, None, List, Failed };

    explicit KVPlaneDetailModel(const KVFlightDataManager &lookups);

    // Derives the texts from the row (callsign rules, airline lookups, aircraft names, live
    // texts) and forgets earlier photo lists.
    void parsePlaneData(const FeedRow &row);
    // The live texts (speed, altitude, course) and the row's position time text.
    void recacheLivePlaneData(FeedRow &row);

    // The metadata reply; answers false when it is not a JSON object (nothing was taken).
    bool applyMetadata(const QJsonValue &reply);
    // The metadata request failed (error status, broken reply, closed connection); a later reply
    // that is taken clears it.
    void setMetadataFailed(bool failed) { m_metadataFailed = failed; }
    bool metadataFailed() const { return m_metadataFailed; }
    // The photo list reply: entries whose two addresses are http or https texts are kept, in
    // reply order; anything else is skipped. A failed request passes nothing.
    void processImages(const std::optional<QJsonValue> &reply);
    // The two URL lists of a photo list reply (full size, thumbnails), by the rule above.
    static void parsePhotoList(const QJsonValue &reply, QStringList &fullImages, QStringList &thumbnails);
    void setPlaneTechnicalImage(const QImage &image) { m_planeTechnicalImage = image; }

    // Request paths, every value percent-encoded.
    static QString photoListPath(const QString &registration);
    static QString metadataPath(const QString &adsHex, const QString &flightNo);
    QString technicalImagePath(const QString &planeType, double scale) const;

    // The rules of the derived texts.
    static QString paddedCallsign(const QString &callsign);
    static QString airlineCode(const QString &paddedCallsign);
    static bool isAirlineFlight(const QString &callsign, const QString &registration);
    // The "airline" text of the operator rule.
    static QString operatorAirlineName(const QString &op, const std::optional<QString> &airlineCallsign);
    // The moment in the locale's medium date and time styles and the local time zone ("Dec 15,
    // 2026, 2:03:04 AM" in American English, "15. Dez. 2026, 02:03:04" in German): the locale's
    // long date without the weekday and with the short month name, then its long time without
    // the zone.
    static QString mediumDateTimeText(const QDateTime &moment, const QLocale &locale);
    // The header of the tab tables: flight number, callsign and registration.
    QString headerText(const FeedRow &row) const;

    const QString &flightNo() const { return m_flightNo; }
    const QString &airlineName() const { return m_airlineName; }
    const std::optional<QString> &airlineSQLName() const { return m_airlineSQLName; }
    const std::optional<QString> &airlineICAO() const { return m_airlineICAO; }
    const QString &airlineCallsign() const { return m_airlineCallsign; }
    const QString &airlineSharedDesignator() const { return m_airlineSharedDesignator; }
    const QStringList &aircraftData() const { return m_aircraftData; }
    const QString &airlineCountry() const { return m_airlineCountry; }
    const QString &airlineOperator() const { return m_airlineOperator; }
    const QString &speed() const { return m_speed; }
    const QString &speedWithKts() const { return m_speedWithKts; }
    const QString &altitude() const { return m_altitude; }
    const QString &course() const { return m_course; }
    const std::optional<QVariantMap> &metadata() const { return m_metadata; }
    const std::optional<QVariantMap> &oagData() const { return m_oagData; }
    PhotoState photoState() const { return m_photoState; }
    const QStringList &planeImages() const { return m_planeImages; }
    const QStringList &planeThumbnailImages() const { return m_planeThumbnailImages; }
    const QImage &planeTechnicalImage() const { return m_planeTechnicalImage; }

    // The airline's name followed by its callsign in parentheses; nothing without a name.
    std::optional<QString> airlineWithCallsign() const;
    // The airframe record ("aircraft" of the metadata) when it is an object.
    std::optional<QVariantMap> airframeRecord() const;
    // A text member of the airframe record, or nothing when it is missing, not a text or empty.
    std::optional<QString> airframeText(const QString &key) const;
    // The metadata's "status" pair when it is a list of two; otherwise [-1, "N/A"].
    QVariantList statusPair() const;
    // The schedule's shared designators (texts only), or an empty list.
    QStringList sharedDesignators() const;
    // The schedule's full routing, or the live route's airport names.
    QStringList routeList(const QString &planeRoute) const;
    // An optional schedule text, nothing when missing or empty.
    std::optional<QString> scheduleText(const QString &key) const;

private:
    const KVFlightDataManager &m_lookups;
    QString m_flightNo;
    QString m_airlineName;
    std::optional<QString> m_airlineSQLName;
    std::optional<QString> m_airlineICAO;
    QString m_airlineCallsign;
    bool m_hasAirlineCallsign = false;
    QString m_airlineSharedDesignator;
    QStringList m_aircraftData;
    QString m_airlineCountry;
    QString m_airlineOperator;
    QString m_speed;
    QString m_speedWithKts;
    QString m_altitude;
    QString m_course;
    std::optional<QVariantMap> m_metadata;
    bool m_metadataFailed = false;
    std::optional<QVariantMap> m_oagData;
    PhotoState m_photoState = PhotoState::Loading;
    QStringList m_planeImages;
    QStringList m_planeThumbnailImages;
    QImage m_planeTechnicalImage;
};
