/*
 * Shared helpers for the map adapter tests: a fake map screen, airport and aircraft factories, and
 * virtual time with a hand-run main queue for one test. The fake screen serves as both the view's
 * delegate and its controller owner. Tests set its selected marker and moving flag directly and
 * read back each deselection it was asked for. plane() takes the test's ManualMainThread because
 * it drains that main queue after creating the aircraft, so the creation task has run before the
 * test reads it.
 */
#pragma once

#include "core/model/QUILAirport.h"
#include "core/model/QUILAnnotation.h"
#include "core/model/QUILPlane.h"
#include "map/KVMapControllerOwner.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchExecutor.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/map/MapViewDelegate.h"

#include <QVariantList>

#include <memory>
#include <vector>

namespace maptest {

// The map screen as the adapter and kvMapView see it: selection, deselection and movement.
class FakeMapScreen : public platform::MapViewDelegate, public KVMapControllerOwner
{
public:
    std::shared_ptr<QUILAnnotation> selectedMarker() const override { return selected; }
    void deselectAnnotation(const std::shared_ptr<QUILAnnotation> &annotation) override
    {
        // Every call is recorded, even for an annotation that was never selected, so tests can
        // count deselections.
        deselected.push_back(annotation);
        // Compares pointer identity, so only the exact selected object clears the selection.
        if (selected == annotation)
            selected.reset();
    }
    bool mapIsMoving() const override { return moving; }

    std::shared_ptr<QUILAnnotation> selected;
    std::vector<std::shared_ptr<QUILAnnotation>> deselected;
    bool moving = false;
};

inline std::shared_ptr<QUILAirport> airport(const QString &iata, double lat, double lon)
{
    // Apart from the IATA code and coordinates, the fields are fixed text or derived from the
    // code, so tests tell airports apart by the arguments passed in.
    return QUILAirport::create(QVariantList{QStringLiteral("%1 Airport").arg(iata), QStringLiteral("City"),
                                            QStringLiteral("Country"), iata, QStringLiteral("X") + iata,
                                            lat, lon});
}

// Virtual time for timers and a hand-run main queue, installed for one test.
struct ManualMainThread {
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    // Each scoped installer is declared after the object it installs, so it is destroyed first and
    // restores the previous scheduler while the manual one still exists.
    platform::ScopedTimerScheduler scopedClock{clock};
    std::shared_ptr<platform::ManualExecutor> main = std::make_shared<platform::ManualExecutor>();
    // Installs the manual executor only for the main queue kind.
    platform::ScopedExecutor scopedMain{main, {platform::DispatchQueue::Kind::Main}};
};

// An aircraft whose creation task has run (positions and titles set).
inline std::shared_ptr<QUILPlane> plane(ManualMainThread &thread, const QString &hex, double lat, double lon)
{
    FeedRow row;
    row.adsHex = hex;
    row.planeType = QStringLiteral("A320");
    row.planeRoute = QStringLiteral("EGLL-LFPG");
    // left(4) and right(2) return the whole string for shorter codes, so any hex works.
    row.planeReg = QStringLiteral("G-") + hex.left(4);
    row.planeFlightNo = QStringLiteral("BAW") + hex.right(2);
    row.planeActualFlightNo = QStringLiteral("BA") + hex.right(2);
    row.lat = lat;
    row.lon = lon;
    row.altitude = 30000;
    row.heading = 90;
    row.speed = 450;
    row.squawk = QStringLiteral("1234");
    auto p = QUILPlane::create(row);
    // Without this drain the creation task would still be queued and positions and titles unset.
    thread.main->runAll();
    return p;
}

} // namespace maptest
