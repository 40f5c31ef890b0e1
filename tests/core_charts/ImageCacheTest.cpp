// The chart tile image cache against the simulator's tiles: memory, disk and download, the
// newest-first queue of 40, joining duplicates, pause, resume and cancel, failures, and
// emptying the cache. The scheduler's timer never fires on its own here (a manual clock): the
// tests take its steps by hand.
#include "core/charts/kvImageCache.h"

#include "platform/foundation/CacheFolder.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/ImageMemoryCache.h"

#include "tests/core_charts/ChartTestSupport.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/SimulatorHost.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <map>
#include <thread>

namespace {

using feedsim::Endpoint;
using feedsim::FaultSpec;
using korvane::test::spinUntil;

// What the askers of one URL were told.
struct Told {
    int calls = 0;
    int nulls = 0;
};

class ImageCacheTest : public ::testing::Test
{
protected:
    // A write still queued from an earlier test can find its folder gone.
    korvane::test::ExpectWarning lateWrites{QStringLiteral("could not be written")};

    void SetUp() override
    {
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(folder.isValid());
        cache = std::make_unique<kvImageCache>(QDir(folder.path()).filePath(QStringLiteral("KVCache")));
    }
    // The cache's queued writes finish before its folder is removed.
    void TearDown() override
    {
        if (!cache)
            return;
        cache->cancelAllRequests();
        cache->waitForDiskWork();
        cache.reset();
    }

    // Tile i of a row of tiles inside the Alps chart at zoom 9.
    QString tile(int i) const
    {
        return host.baseUrl() + QStringLiteral("charts/tiles/alps-ifr/9/%1/%2.png").arg(265 + i % 14).arg(178 + i / 14);
    }
    QString missingTile() const { return host.baseUrl() + QStringLiteral("charts/tiles/alps-ifr/9/10/10.png"); }

    kvImageCache::Callback recorder(const QString &url)
    {
        return [this, url](const QImage &image) {
            Told &t = told[url];
            ++t.calls;
            t.nulls += image.isNull();
        };
    }
    void ask(const QString &url) { cache->fetchImageRemotelyWithURL(url, nullptr, recorder(url)); }
    int tileRequests() const { return host.requestsTo("/charts/tiles/"); }
    // Lets queued callbacks run.
    void settle() { spinUntil([] { return false; }, 150); }

    korvane::test::SimulatorHost host;
    std::shared_ptr<platform::ManualTimerScheduler> clock = std::make_shared<platform::ManualTimerScheduler>();
    platform::ScopedTimerScheduler scopedClock{clock};
    QTemporaryDir folder;
    std::unique_ptr<kvImageCache> cache;
    std::map<QString, Told> told;
};

TEST_F(ImageCacheTest, ATileInMemoryIsAnsweredAtOnceWithoutACallback)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    cache->memoryCache().insert(tile(0), image);
    EXPECT_EQ(cache->imageAtURL(tile(0), nullptr, recorder(tile(0))), image);
    settle();
    EXPECT_EQ(told[tile(0)].calls, 0);
    EXPECT_TRUE(cache->networkRequestStack().isEmpty());
}

TEST_F(ImageCacheTest, ATileOnDiskIsReadOffTheMainThreadAndThenServedFromMemory)
{
    // Yesterday's download of the tile, on disk only.
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    ASSERT_TRUE(cache->folder().write(tile(0), charttest::pngOf(image)));

    // The asking thread never reads the file: it is answered "not yet" and called back.
    EXPECT_TRUE(cache->imageAtURL(tile(0), nullptr, recorder(tile(0))).isNull());
    ASSERT_TRUE(spinUntil([&] { return told[tile(0)].calls == 1; }));
    EXPECT_EQ(told[tile(0)].nulls, 0);
    EXPECT_EQ(cache->imageFromCacheWithURL(tile(0)).pixel(5, 5), QColor(Qt::green).rgb());
    EXPECT_EQ(cache->imageAtURL(tile(0), nullptr, recorder(tile(0))).pixel(5, 5), QColor(Qt::green).rgb());
    EXPECT_EQ(cache->downloadsStarted(), 0);
    EXPECT_TRUE(cache->networkRequestStack().isEmpty());
    EXPECT_EQ(tileRequests(), 0);
}

TEST_F(ImageCacheTest, ADownloadedTileIsKeptInMemoryAndInItsOwnFile)
{
    EXPECT_TRUE(cache->imageAtURL(tile(0), nullptr, recorder(tile(0))).isNull());
    ASSERT_TRUE(spinUntil([&] { return cache->networkRequestStack().size() == 1; }));
    cache->processNetworkRequestStack();
    ASSERT_TRUE(spinUntil([&] { return told[tile(0)].calls == 1; }));
    EXPECT_EQ(told[tile(0)].nulls, 0);
    EXPECT_EQ(cache->imageFromCacheWithURL(tile(0)).size(), QSize(256, 256));
    cache->waitForDiskWork();
    const QString name = QStringLiteral("kvImageCache-")
                         + QString::fromLatin1(QCryptographicHash::hash(tile(0).toUtf8(), QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(cache->keyForURL(tile(0)), name);
    EXPECT_TRUE(QFileInfo(QDir(cache->cacheDirectory()).filePath(name)).isFile());
    EXPECT_EQ(tileRequests(), 1);
}

TEST_F(ImageCacheTest, NewestFirstAndTheOldestOfFortyOneDropped)
{
    cache->pauseRequests();
    for (int i = 0; i <= kvImageCache::kMaxQueuedRequests; ++i)
        ask(tile(i));
    settle();
    EXPECT_EQ(told[tile(0)].calls, 1);
    EXPECT_EQ(told[tile(0)].nulls, 1) << "the dropped request's asker is told";
    const QStringList queued = cache->networkRequestStack();
    ASSERT_EQ(queued.size(), kvImageCache::kMaxQueuedRequests);
    EXPECT_EQ(queued.front(), tile(1));
    EXPECT_EQ(queued.back(), tile(40));

    // Paused: a step starts nothing.
    cache->processNetworkRequestStack();
    EXPECT_EQ(cache->downloadsStarted(), 0);

    // Resumed: one download per step, newest first.
    cache->resumeRequests();
    cache->processNetworkRequestStack();
    EXPECT_EQ(cache->downloadsStarted(), 1);
    EXPECT_FALSE(cache->networkRequestStack().contains(tile(40)));
    cache->processNetworkRequestStack();
    EXPECT_EQ(cache->downloadsStarted(), 2);
    EXPECT_FALSE(cache->networkRequestStack().contains(tile(39)));
    EXPECT_EQ(cache->networkRequestStack().size(), 38);
    ASSERT_TRUE(spinUntil([&] { return told[tile(40)].calls == 1 && told[tile(39)].calls == 1; }));
    EXPECT_EQ(told[tile(40)].nulls + told[tile(39)].nulls, 0);
    EXPECT_EQ(told[tile(1)].calls, 0);
}

TEST_F(ImageCacheTest, TheSchedulerTimerStartsWithTheFirstRequestAndTicksEveryTenthOfASecond)
{
    EXPECT_FALSE(cache->networkRequestTimer());
    ask(tile(0));
    ask(tile(1));
    ASSERT_TRUE(spinUntil([&] { return cache->networkRequestTimer() != nullptr; }));
    EXPECT_DOUBLE_EQ(cache->networkRequestTimer()->timeInterval(), kvImageCache::kRequestInterval);
    clock->advance(0.1);
    EXPECT_EQ(cache->downloadsStarted(), 1);
    clock->advance(0.1);
    EXPECT_EQ(cache->downloadsStarted(), 2);
}

TEST_F(ImageCacheTest, ADuplicateJoinsTheQueuedRequestOrTheRunningDownload)
{
    ask(tile(0));
    ask(tile(1));
    ask(tile(0)); // joins, and is now the newest
    EXPECT_EQ(cache->networkRequestStack(), (QStringList{tile(1), tile(0)}));
    host.setFault(Endpoint::ChartTile, [](FaultSpec &s) { s.delayMs = 200; });
    cache->processNetworkRequestStack();
    EXPECT_EQ(cache->runningCount(), 1);
    ask(tile(0)); // while it downloads
    EXPECT_EQ(cache->networkRequestStack(), QStringList{tile(1)});
    ASSERT_TRUE(spinUntil([&] { return told[tile(0)].calls == 3; }));
    EXPECT_EQ(told[tile(0)].nulls, 0);
    EXPECT_EQ(tileRequests(), 1);
    EXPECT_EQ(cache->downloadsStarted(), 1);
}

TEST_F(ImageCacheTest, AMissingTileCallsNobodyAndAServerErrorCallsWithNull)
{
    ask(missingTile());
    cache->processNetworkRequestStack();
    ASSERT_TRUE(spinUntil([&] { return cache->runningCount() == 0; }));
    settle();
    EXPECT_EQ(told[missingTile()].calls, 0);

    host.setFault(Endpoint::ChartTile, [](FaultSpec &s) { s.status = 500; });
    ask(tile(3));
    cache->processNetworkRequestStack();
    ASSERT_TRUE(spinUntil([&] { return told[tile(3)].calls == 1; }));
    EXPECT_EQ(told[tile(3)].nulls, 1);

    // A reply that is not an image calls nobody and keeps nothing.
    host.setFault(Endpoint::ChartTile, [](FaultSpec &s) { s.truncate = true; });
    ask(tile(4));
    cache->processNetworkRequestStack();
    ASSERT_TRUE(spinUntil([&] { return cache->runningCount() == 0; }));
    settle();
    EXPECT_EQ(told[tile(4)].calls, 0);
    EXPECT_TRUE(cache->imageFromCacheWithURL(tile(4)).isNull());
}

// Tiles are 256 pixels a side. A larger image, from a chart host or in a file on disk, is neither
// kept in memory nor stored nor reported to its askers (the tile stays undrawn, as one that is
// not an image); an image no larger than a tile is kept.
TEST_F(ImageCacheTest, AnImageLargerThanATileIsNotKept)
{
    const struct {
        const char *name;
        QSize size;
        bool kept;
    } cases[] = {
        {"a tile", {256, 256}, true},
        {"a narrower image", {200, 256}, true},
        {"one pixel too wide", {257, 256}, false},
        {"one pixel too tall", {256, 257}, false},
        {"a huge image", {4096, 4000}, false},
    };
    // A chart host that answers /W/H.png with a PNG of that size.
    std::map<std::string, std::string> bodies;
    for (const auto &c : cases) {
        QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        bodies["/" + std::to_string(c.size.width()) + "/" + std::to_string(c.size.height()) + ".png"] =
            charttest::pngOf(image).toStdString();
    }
    httplib::Server hostile;
    hostile.Get(R"(/\d+/\d+\.png)", [&bodies](const httplib::Request &request, httplib::Response &response) {
        response.set_content(bodies.at(request.path), "image/png");
    });
    const int port = hostile.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { hostile.listen_after_bind(); });
    const auto stop = qScopeGuard([&] {
        hostile.stop();
        serving.join();
    });

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/%1/%2.png").arg(c.size.width()).arg(c.size.height());
        const QString downloaded = QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
        ask(downloaded);
        cache->processNetworkRequestStack();
        ASSERT_TRUE(spinUntil([&] { return cache->runningCount() == 0; }));
        if (c.kept) {
            ASSERT_TRUE(spinUntil([&] { return told[downloaded].calls == 1; }));
        }
        settle();
        EXPECT_EQ(told[downloaded].calls, c.kept ? 1 : 0);
        EXPECT_EQ(told[downloaded].nulls, 0);
        EXPECT_EQ(cache->imageFromCacheWithURL(downloaded).size(), c.kept ? c.size : QSize(0, 0));
        cache->waitForDiskWork();
        EXPECT_EQ(cache->folder().contains(downloaded), c.kept);

        // The same image found in a file on disk (stored before tiles were checked): a file that
        // is not a tile is not used, and the tile is asked for from its host instead.
        const QString onDisk = downloaded + QStringLiteral("?on-disk");
        ASSERT_TRUE(cache->folder().write(onDisk, QByteArray::fromStdString(bodies.at(path.toStdString()))));
        EXPECT_TRUE(cache->imageAtURL(onDisk, nullptr, recorder(onDisk)).isNull());
        if (c.kept) {
            ASSERT_TRUE(spinUntil([&] { return told[onDisk].calls == 1; }));
            EXPECT_EQ(cache->imageFromCacheWithURL(onDisk).size(), c.size);
        } else {
            ASSERT_TRUE(spinUntil([&] { return cache->networkRequestStack().contains(onDisk); }));
            EXPECT_TRUE(cache->imageFromCacheWithURL(onDisk).isNull());
            EXPECT_EQ(told[onDisk].calls, 0);
        }
        cache->cancelAllRequests();
    }
}

TEST_F(ImageCacheTest, CancellingDropsQueuedAndRunningRequestsWithoutACall)
{
    host.setFault(Endpoint::ChartTile, [](FaultSpec &s) { s.delayMs = 300; });
    for (int i = 0; i < 5; ++i)
        ask(tile(i));
    cache->processNetworkRequestStack();
    cache->processNetworkRequestStack();
    ASSERT_EQ(cache->runningCount(), 2);
    const quint64 generation = cache->requestGeneration();
    cache->cancelAllRequests();
    EXPECT_EQ(cache->requestGeneration(), generation + 1);
    EXPECT_TRUE(cache->networkRequestStack().isEmpty());
    EXPECT_EQ(cache->runningCount(), 0);
    spinUntil([] { return false; }, 700);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(cache->imageFromCacheWithURL(tile(4)).isNull());
}

// The map drops every request when it refreshes its chart overlays. A tile asked for just before
// that whose disk lookup ends after it is not on disk: the drop holds for it too, so no download
// is queued for it and nobody is called. A lookup of the requests since then queues as usual.
TEST_F(ImageCacheTest, ADiskMissEndingAfterCancellingQueuesNoDownload)
{
    // The disk lookups run when the test says.
    auto lookups = std::make_shared<platform::ManualExecutor>();
    platform::ScopedExecutor scopedLookups(lookups, {platform::DispatchQueue::Kind::Concurrent});
    auto lookUp = [&](const QString &url) {
        EXPECT_TRUE(cache->imageAtURL(url, nullptr, recorder(url)).isNull());
        EXPECT_GT(lookups->pending(), 0u) << "the lookup waits";
    };

    lookUp(tile(0));
    lookups->runAll();
    EXPECT_EQ(cache->networkRequestStack(), QStringList{tile(0)}) << "a miss of the present requests is queued";

    lookUp(tile(1));
    cache->cancelAllRequests();
    EXPECT_TRUE(cache->networkRequestStack().isEmpty());
    lookups->runAll();
    EXPECT_TRUE(cache->networkRequestStack().isEmpty()) << "the dropped request came back";
    cache->processNetworkRequestStack();
    EXPECT_EQ(cache->downloadsStarted(), 0);

    lookUp(tile(1));
    lookups->runAll();
    EXPECT_EQ(cache->networkRequestStack(), QStringList{tile(1)}) << "asked again after the drop";
    cache->cancelAllRequests();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(tileRequests(), 0);
}

TEST_F(ImageCacheTest, EmptyingDeletesTheFilesButTilesInMemoryStillDraw)
{
    ask(tile(0));
    cache->processNetworkRequestStack();
    ASSERT_TRUE(spinUntil([&] { return told[tile(0)].calls == 1; }));
    cache->waitForDiskWork();
    ASSERT_TRUE(cache->folder().contains(tile(0)));
    int removed = -1;
    cache->emptyCache([&](int n) { removed = n; });
    ASSERT_TRUE(spinUntil([&] { return removed >= 0; }));
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(cache->folder().contains(tile(0)));
    EXPECT_FALSE(cache->imageAtURL(tile(0), nullptr, recorder(tile(0))).isNull());
    EXPECT_EQ(tileRequests(), 1);
}

TEST_F(ImageCacheTest, OnlyWebAddressesAreFetched)
{
    for (const QString &url : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/t.png"),
                               QStringLiteral("/charts/tiles/alps-ifr/9/1/1.png"), QString()}) {
        EXPECT_TRUE(cache->imageAtURL(url, nullptr, recorder(url)).isNull());
        ask(url);
    }
    settle();
    EXPECT_TRUE(cache->networkRequestStack().isEmpty());
    EXPECT_TRUE(told.empty());
}

} // namespace
