// The aircraft store on its own: a run of replies merged straight into a kvPlaneStore, each
// reply read against the one before (as the feed reads them), so that removals move slots about
// while the next reply finds its aircraft through the previous reply's rows. The test thread
// stands in for the serial queue: nothing else touches the store.
#include "core/feed/kvFeedParser.h"
#include "core/feed/kvPlaneStore.h"
#include "core/filter/kvPlaneFilter.h"
#include "tests/core_feed/FeedTestSupport.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

using feedtest::ManualWorld;
using feedtest::replyWithHexes;

namespace {

struct Step {
    QStringList reply;
    bool keepMissing;
    QStringList stored;  // sorted
    QStringList removed; // sorted
};

QStringList sortedHexes(const QList<kvPlaneStore::PlanePtr> &planes)
{
    QStringList hexes;
    for (const auto &plane : planes)
        hexes.append(plane->adsHex());
    hexes.sort();
    return hexes;
}

TEST(PlaneStore, SlotsStayConsistentWhileRemovalsMoveThemAndLinkedRepliesFollow)
{
    ManualWorld world; // the new aircraft's main-queue creation step runs by hand
    const Step steps[] = {
        {{"A1", "B2", "C3", "D4", "E5"}, false, {"A1", "B2", "C3", "D4", "E5"}, {}},
        // A1 and C3 leave: the last slots move into theirs.
        {{"E5", "B2", "D4"}, false, {"B2", "D4", "E5"}, {"A1", "C3"}},
        {{"D4", "E5", "F6", "B2"}, false, {"B2", "D4", "E5", "F6"}, {}},
        // A bounds reply adds and removes nothing.
        {{"A7"}, true, {"A7", "B2", "D4", "E5", "F6"}, {}},
        {{"F6"}, false, {"F6"}, {"A7", "B2", "D4", "E5"}},
        {{"B2", "F6"}, false, {"B2", "F6"}, {}},
    };

    kvPlaneStore store;
    FeedReplyPtr previous;
    QHash<QString, kvPlaneStore::PlanePtr> objects; // the one object of each hex code stored
    const kvPlaneFilter everything;
    int index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(index++);
        const FeedReplyPtr reply = kvFeedParser::parse(replyWithHexes(step.reply), previous.get()).planes;
        ASSERT_TRUE(reply);
        store.beginMerge(*reply);
        store.mergeRows(*reply, 0, reply->rows.size() / 2);
        store.mergeRows(*reply, reply->rows.size() / 2, reply->rows.size());
        store.removalPass(*reply, step.keepMissing);
        world.drain();
        previous = reply;

        EXPECT_EQ(store.count(), step.stored.size());
        const QList<kvPlaneStore::PlanePtr> all = store.getPlaneArray(everything);
        EXPECT_EQ(sortedHexes(all), step.stored);
        EXPECT_EQ(sortedHexes(store.getRemoveArray()), step.removed);
        for (const QString &hex : step.stored) {
            const kvPlaneStore::PlanePtr plane = store.getPlaneObject(hex);
            ASSERT_TRUE(plane) << hex.toStdString();
            EXPECT_EQ(plane->adsHex(), hex);
            // An aircraft keeps its object for as long as it stays in the store.
            if (const auto kept = objects.constFind(hex); kept != objects.cend()) {
                EXPECT_EQ(plane, *kept) << hex.toStdString();
            }
            objects.insert(hex, plane);
            EXPECT_EQ(store.getFlightnoObject(QStringLiteral("CS") + hex), plane);
        }
        for (const auto &gone : store.getRemoveArray()) {
            EXPECT_FALSE(store.doesPlaneExist(gone->adsHex()));
            EXPECT_FALSE(store.flightNoExists(QStringLiteral("CS") + gone->adsHex()));
            objects.remove(gone->adsHex());
        }
    }
}

} // namespace
