// Notification center: order, removal during and before delivery, queues, owners, threads.
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using korvane::test::spinUntil;

// Most tests post and observe this one name; it only needs to be fixed and to differ from the
// other names used here.
const QString kJson = QStringLiteral("com.quillmere.livedata.jsonupdated");

} // namespace

// Five observers of one name and one of another: post is expected to call just the five matching
// ones, in the order they were added, before it returns.
TEST(NotificationCenter, DeliversInRegistrationOrderOnPostingThread)
{
    NotificationCenter center;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        center.addObserver(kJson, nullptr, [&, i](const Notification &) { order.push_back(i); });
    center.addObserver(QStringLiteral("other"), nullptr, [&](const Notification &) { order.push_back(99); });
    // Nothing spins the event loop after this, so the expectation holds only if inline observers
    // run inside post itself.
    center.post(kJson);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(NotificationCenter, PassesObjectAndUserInfo)
{
    NotificationCenter center;
    // Default-constructed and then overwritten by the observer, so each field checked below must
    // have come from the posted notification.
    Notification got;
    center.addObserver(QStringLiteral("com.quillmere.kvmessaging"), nullptr,
                       [&](const Notification &n) { got = n; });
    center.post(QStringLiteral("com.quillmere.kvmessaging"), QStringLiteral("http://127.0.0.1/x"),
                QVariantMap{{QStringLiteral("k"), 3}});
    EXPECT_EQ(got.name, QStringLiteral("com.quillmere.kvmessaging"));
    EXPECT_EQ(got.object.toString(), QStringLiteral("http://127.0.0.1/x"));
    EXPECT_EQ(got.userInfo.value(QStringLiteral("k")).toInt(), 3);
}

// Expected order 1,3,4 on the first post: a removal made during delivery takes effect at once (2
// is skipped), but an observer added during delivery waits for the next post (5 is skipped). The
// second post then sees 2 and 3 gone and 5 present: 1,4,5.
TEST(NotificationCenter, RemovalDuringDeliveryIsSafe)
{
    NotificationCenter center;
    std::vector<int> order;
    // Declared before the lambdas that capture them by reference, so each lambda reads the token
    // assigned below when it is called, not when it is captured.
    ObserverToken second;
    ObserverToken self;
    center.addObserver(kJson, nullptr, [&](const Notification &) {
        order.push_back(1);
        // On the second post this token is already removed, so this call must be ignored without
        // effect.
        center.removeObserver(second); // a later observer of this very delivery
    });
    second = center.addObserver(kJson, nullptr, [&](const Notification &) { order.push_back(2); });
    self = center.addObserver(kJson, nullptr, [&](const Notification &) {
        order.push_back(3);
        center.removeObserver(self); // itself
    });
    center.addObserver(kJson, nullptr, [&](const Notification &) {
        order.push_back(4);
        // added during delivery: not called for this one
        center.addObserver(kJson, nullptr, [&](const Notification &) { order.push_back(5); });
    });
    center.post(kJson);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
    order.clear();
    center.post(kJson);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 5}));
}

// An observer bound to the main queue is not run in the posting thread. Delivery is queued to the
// main thread and runs only when that thread processes its queued work.
TEST(NotificationCenter, MainQueueObserverRunsLaterOnMainThread)
{
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    center.addObserver(kJson, DispatchQueue::main(), [&](const Notification &) {
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        calls.fetch_add(1);
    });
    // Posted from the global queue, as the aircraft store does.
    DispatchGroup group;
    // The post happens on a global-queue thread while the main thread blocks in wait, so the main
    // thread cannot run the queued delivery yet.
    group.async(DispatchQueue::global(), [&] { center.post(kJson); });
    ASSERT_TRUE(group.wait(5.0));
    // Zero here shows the delivery was queued rather than run inline on the posting thread.
    EXPECT_EQ(calls.load(), 0); // queued, not yet run: the main thread did not spin
    ASSERT_TRUE(spinUntil([&] { return calls.load() == 1; }));
    EXPECT_TRUE(onMain.load());
}

// The delivery is queued by post, and the observer is removed before the main queue runs it. The
// sentinel is queued after the delivery, so the test relies on the main queue running blocks in
// order: once the sentinel has run, the dropped delivery had its turn.
TEST(NotificationCenter, ObserverRemovedBeforeQueuedDeliveryIsNeverCalled)
{
    NotificationCenter center;
    bool called = false;
    bool sentinel = false;
    ObserverToken token =
        center.addObserver(kJson, DispatchQueue::main(), [&](const Notification &) { called = true; });
    center.post(kJson);
    center.removeObserver(token);
    DispatchQueue::main()->async([&] { sentinel = true; });
    ASSERT_TRUE(spinUntil([&] { return sentinel; }));
    EXPECT_FALSE(called);
}

TEST(NotificationCenter, RemovalBeforeDeliveryWithManualExecutor)
{
    // While scope lives, main-queue work goes to this executor and waits there until runAll. Post
    // then runs only the inline observer.
    auto manual = std::make_shared<ManualExecutor>();
    ScopedExecutor scope(manual);
    NotificationCenter center;
    std::vector<QString> log;
    // Only the address of owner matters. It tags observer a so that removeAllObservers(&owner) can
    // find it.
    int owner = 0;
    ObserverToken a = center.addObserver(kJson, DispatchQueue::main(),
                                         [&](const Notification &) { log.push_back(QStringLiteral("a")); }, &owner);
    center.addObserver(kJson, DispatchQueue::main(),
                       [&](const Notification &) { log.push_back(QStringLiteral("b")); });
    center.addObserver(kJson, nullptr, [&](const Notification &) { log.push_back(QStringLiteral("inline")); });
    center.post(kJson);
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("inline")}));
    // Removes a while its delivery is still queued. runAll then runs only b's queued delivery.
    center.removeAllObservers(&owner);
    manual->runAll();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("inline"), QStringLiteral("b")}));
    // Removing a token that is already gone, or a default-constructed token, is expected to do
    // nothing.
    center.removeObserver(a); // already gone: ignored
    center.removeObserver(ObserverToken());
}

// The screen owner has one observer on each of two names and other has one. Removing by owner and
// name drops just one of them, and removeAllObservers drops the rest of screen's. calls ending at
// 100 proves only other's observer ran.
TEST(NotificationCenter, RemoveAllOfAnOwnerAndByName)
{
    NotificationCenter center;
    int screen = 0;
    int other = 0;
    int calls = 0;
    center.addObserver(kJson, nullptr, [&](const Notification &) { ++calls; }, &screen);
    center.addObserver(QStringLiteral("com.quillmere.purgeplanes"), nullptr, [&](const Notification &) { ++calls; },
                       &screen);
    center.addObserver(kJson, nullptr, [&](const Notification &) { calls += 100; }, &other);
    // With no name, observerCount counts observers of every name.
    EXPECT_EQ(center.observerCount(), 3u);
    center.removeObservers(&screen, QStringLiteral("com.quillmere.purgeplanes"));
    EXPECT_EQ(center.observerCount(QStringLiteral("com.quillmere.purgeplanes")), 0u);
    center.removeAllObservers(&screen);
    center.post(kJson);
    center.post(QStringLiteral("com.quillmere.purgeplanes"));
    EXPECT_EQ(calls, 100);
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenter, EmptyNameObservesEverything)
{
    NotificationCenter center;
    QStringList names;
    // An empty (null) name observes every post, and n.name carries the name that was actually
    // posted.
    center.addObserver(QString(), nullptr, [&](const Notification &n) { names << n.name; });
    center.post(QStringLiteral("a"));
    center.post(QStringLiteral("b"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(NotificationCenter, ConcurrentPostAddRemove)
{
    // This is the process-wide center, so every observer added here is removed again. The count
    // check at the end depends on that.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::vector<std::thread> threads;
    // Four posters loop until stop. Two more threads each add and remove an observer 2000 times
    // while posts are in flight.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop.load())
                center.post(kJson);
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                auto token = center.addObserver(kJson, nullptr, [&](const Notification &) { delivered.fetch_add(1); });
                center.removeObserver(token);
            }
        });
    }
    ObserverToken steady =
        center.addObserver(kJson, nullptr, [&](const Notification &) { delivered.fetch_add(1); });
    // The churn threads sit at indices 4 and 5 and are joined first. Posters keep running until
    // then, so the steady observer is registered throughout the posting period.
    for (std::size_t i = 4; i < threads.size(); ++i)
        threads[i].join();
    stop = true;
    for (std::size_t i = 0; i < 4; ++i)
        threads[i].join();
    center.removeObserver(steady);
    EXPECT_GT(delivered.load(), 0);
    EXPECT_EQ(center.observerCount(kJson), 0u);
}

TEST(NotificationCenter, ObserverOnASerialQueue)
{
    NotificationCenter center;
    // Observers on a serial queue get their deliveries queued to it one post at a time.
    auto serial = DispatchQueue::create(QStringLiteral("observer"));
    std::vector<int> got;
    center.addObserver(kJson, serial, [&](const Notification &n) { got.push_back(n.userInfo.value(QStringLiteral("i")).toInt()); });
    for (int i = 0; i < 50; ++i)
        center.post(kJson, {}, QVariantMap{{QStringLiteral("i"), i}});
    // An empty sync block returns only after the blocks queued before it have run, so all 50
    // deliveries are done. Order 0..49 shows posting order was kept.
    serial->sync([] {});
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(got[std::size_t(i)], i);
}
