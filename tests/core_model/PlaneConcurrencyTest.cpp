/*
 * Stress-tests QUILPlane for torn reads. One thread merges two feed rows alternately and another
 * rebuilds titles. Two readers meanwhile take snapshots, titles, subtitles, the drawn position and
 * an estimate, and count any value that mixes the rows. Every field of a row carries its row's
 * letter or number, so rowIsWhole can spot a mixed row. Speeds below 130 kt keep each estimate at
 * its row position, where latitude equals longitude.
 */
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"

#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Two rows whose every value tells which row it came from, so a read that mixes them shows.
FeedRow letterRow(char letter, double position)
{
    const QString l(QChar::fromLatin1(letter));
    FeedRow row;
    row.adsHex = QStringLiteral("ABC123");
    row.planeType = l + QStringLiteral("TYPE");
    row.planeRoute = l + QStringLiteral("ROUTE");
    row.planeReg = l + QStringLiteral("REG");
    row.planeFlightNo = l + QStringLiteral("CALL");
    row.lat = position;
    row.lon = position;
    // Position 10 gives 10000 ft and position 20 gives 20000 ft; these appear in the accepted
    // subtitles below.
    row.altitude = position * 1000;
    row.heading = position;
    row.speed = position * 5; // below 130 kt: never dead-reckoned
    row.mtime = position;
    row.squawk = l + QStringLiteral("SQK");
    row.dataType = static_cast<int>(position);
    row.planeActualFlightNo = l + QStringLiteral("FLT");
    return row;
}

bool rowIsWhole(const FeedRow &row)
{
    // Takes the letter from planeType and checks every other text and number against it: rows with
    // A carry 10, rows with B carry 20.
    const QChar l = row.planeType.at(0);
    const double p = l == QLatin1Char('A') ? 10.0 : 20.0;
    return row.planeRoute.at(0) == l && row.planeReg.at(0) == l && row.planeFlightNo.at(0) == l
        && row.squawk.at(0) == l && row.planeActualFlightNo.at(0) == l && row.lat == p && row.lon == p
        && row.altitude == p * 1000 && row.heading == p && row.speed == p * 5 && row.mtime == p
        && row.dataType == static_cast<int>(p);
}

TEST(PlaneConcurrency, ReadersNeverSeeAHalfWrittenAircraft)
{
    auto main = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scope(main, {platform::DispatchQueue::Kind::Main});
    // Display type 1 with measure type 0 makes titles "REG FLT" and subtitles "ROUTE altitude ft
    // heading°", the two forms the readers accept.
    kvSettingsManager::sharedInstance().setDisplayType(1);
    kvSettingsManager::sharedInstance().setMeasureType(0);

    const FeedRow a = letterRow('A', 10.0);
    const FeedRow b = letterRow('B', 20.0);
    const auto plane = QUILPlane::create(a);
    // Merges row A and builds titles before any thread starts, so readers never meet an empty
    // title.
    plane->updateFromRow(a);
    plane->updateTitles();

    constexpr int kRounds = 20000;
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};

    std::thread merge([&] {
        for (int i = 0; i < kRounds; ++i)
            plane->updateFromRow(i % 2 ? b : a);
        writing = false;
    });
    std::thread titles([&] {
        while (writing)
            plane->updateTitles();
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (writing) {
                const QUILPlane::Snapshot s = plane->snapshot();
                // Snapshot must return a row, threaded coordinate and map point that all come from
                // the same merge.
                if (!rowIsWhole(s.row) || s.threadedCoordinate.latitude != s.row.lat
                    || s.threadedCoordinate.longitude != s.row.lon
                    || s.mapPoint != platform::mapPointForCoordinate(s.threadedCoordinate))
                    ++torn;
                const QString title = plane->threadedTitle();
                if (title != QStringLiteral("AREG AFLT") && title != QStringLiteral("BREG BFLT"))
                    ++torn;
                const QString subtitle = plane->threadedSubtitle();
                if (subtitle != QStringLiteral("AROUTE 10000ft 10°")
                    && subtitle != QStringLiteral("BROUTE 20000ft 20°"))
                    ++torn;
                const platform::Coordinate c = plane->actualCoord();
                // Both fields of every row hold the same value, so latitude differing from
                // longitude shows a position taken from two rows.
                if (c.latitude != c.longitude)
                    ++torn;
                const platform::Coordinate estimate = plane->estimateCoordAt(100.0, 0.0);
                if (estimate.latitude != estimate.longitude) // not moved: below 1000 ft or 130 kt
                    ++torn;
            }
        });
    }
    merge.join();
    titles.join();
    for (auto &t : readers)
        t.join();
    // A single mixed read in any of the 20000 merges fails the test.
    EXPECT_EQ(torn.load(), 0);
    main->clear();
}

} // namespace
