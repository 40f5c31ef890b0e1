#pragma once

#include "platform/foundation/HttpResult.h"
#include "platform/geo/Geometry.h"

#include <QJsonDocument>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class kvChartObject;

namespace platform {
class HttpOperation;
class OperationQueue;
} // namespace platform

// The catalogue of aviation charts: asks the chart host for the list (GET "charts/catalogue.php"
// on the chart service), makes one kvChartObject per entry, marks the charts the user switched
// on (the user default "kvActiveCharts": [{"name": text, "order": whole number}, ...]) and keeps
// the list sorted by that order and then by name. The map screen draws the active charts'
// overlays; the chart list shows the catalogue and writes "kvActiveCharts" (saveActiveCharts()).
//
// The reply is a JSON array of entries {"product_url": text, "product_description": text,
// "product_metadata": {"minzoom": n, "maxzoom": n, "bounds": "lon,lat,lon,lat"}} (the metadata is
// optional: without it a chart covers the shifted world of the fallback geometry at zoom 0).
// Every value is checked (see kvChartObject::create() and boundsForText()); an entry that does
// not fit is skipped with a log line. A reply that is not an array, or whose entries all fail, is
// malformed: the catalogue and "kvActiveCharts" stay as they are and the callers' error handlers
// are told. Saved entries are pruned only against a catalogue that holds charts, and a chart
// whose entry was skipped keeps its saved place, so a passing fault never loses the user's
// choice.
//
// One request at a time: callers that ask while one is out are answered by its reply. After a
// reply without any chart, asking again within kEmptyReplyInterval seconds answers at once
// with the catalogue held, without a request.
//
// Main thread only (requests, replies and the handlers).
class kvChartManager : public QObject
{
    Q_OBJECT
public:
    using Charts = std::vector<std::shared_ptr<kvChartObject>>;
    using Success = std::function<void()>;
    using Failure = std::function<void(const QString &error)>;

    static inline const QString kActiveChartsKey = QStringLiteral("kvActiveCharts");
    static inline const QString kCataloguePath = QStringLiteral("charts/catalogue.php");
    static constexpr double kEmptyReplyInterval = 60.0;
    // Fallback geometry: the world moved by this many map points in x and y.
    static constexpr double kFallbackOffset = 1048600.0;

    static kvChartManager &sharedInstance();

    // A manager of its own (tests); the application uses sharedInstance().
    explicit kvChartManager(QObject *parent = nullptr);
    ~kvChartManager() override;

    // Requests the catalogue; on success the reply is handled and `success` runs, on failure
    // `failure` runs with the error's description and nothing changes. Both run on the main
    // queue, after this call has returned.
    void getChartsWithSuccess(Success success, Failure failure);

    const Charts &charts() const { return m_charts; }
    // Replaces the catalogue (chartsReplaced() is emitted).
    void setCharts(Charts charts);
    // Moves a chart within the list (the user dragged it): taken out at `from` and put in at
    // `to`, or at the end when `to` lies past it. The same catalogue: nothing is emitted. False
    // when `from` is not a place in the list.
    bool moveChart(int from, int to);
    // The charts switched on, in catalogue order.
    Charts activeCharts() const;
    bool isRequestPending() const;

    // Handles a decoded reply as a successful request does; false for a malformed reply.
    bool handleCatalogue(const QJsonDocument &reply);

    // Writes "kvActiveCharts" from the list in its order: each chart switched on gets the next
    // order number 0, 1, 2 ...; a chart switched off gets kvChartObject::kInactiveOrder. The
    // user defaults are written to disk at once.
    static void saveActiveCharts(const Charts &list);

    // "lon,lat,lon,lat" (two opposite corners) as a map rect; none unless the text holds exactly
    // four finite numbers with the latitudes in [-90, 90] and the longitudes in [-180, 180].
    static std::optional<platform::MapRect> boundsForText(const QString &text);
    // The fallback rect for an entry without metadata.
    static platform::MapRect fallbackBounds();

    // The current time in seconds (tests set their own clock).
    void setClock(std::function<double()> now);

signals:
    // The catalogue was replaced by a reply (or setCharts()): objects held from before are no
    // longer part of it.
    void chartsReplaced();

private:
    struct Waiter {
        Success success;
        Failure failure;
    };
    void handleReply(const platform::HttpResult &result);
    void finish(bool ok, const QString &error);

    std::shared_ptr<platform::OperationQueue> m_networkOperationQueue;
    Charts m_charts;
    std::shared_ptr<platform::HttpOperation> m_pending;
    std::vector<Waiter> m_waiters;
    double m_emptyReplyAt = -1.0;
    std::function<double()> m_now;
};
