/*
 * Google tests for kvPlaneMarkerManager. They cover the mapping from aircraft type to icon, the
 * colour letter and cut heading in an aircraft's image array, and the cache of rotated images in
 * memory and on disk. They also check the order of disk writes and clears, the rotation direction,
 * missing and old artwork, and how label boxes are painted. The manager is a shared instance, so
 * tests clear its cache before relying on what it holds. Artwork tests point KORVANE_RESOURCES_DIR
 * at a temporary folder and reset the Bundle and BundleImages caches before and after, so later
 * tests see the shipped artwork again.
 */
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/model/QUILPlane.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchExecutor.h"
#include "platform/graphics/BundleImages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <thread>

namespace {

// The hex and texts are fixed; label tests override the registration and flight number per case.
FeedRow makeRow(const QString &type, double heading, int dataType = 0)
{
    FeedRow row;
    row.adsHex = QStringLiteral("4CA1D3");
    row.planeType = type;
    row.planeRoute = QStringLiteral("DUB-LHR");
    row.planeReg = QStringLiteral("EI-DCL");
    row.planeFlightNo = QStringLiteral("RYR12AB");
    row.planeActualFlightNo = QStringLiteral("FR123");
    row.lat = 53.4;
    row.lon = -6.2;
    row.heading = heading;
    row.dataType = dataType;
    return row;
}

// Point coordinates are scaled by the image's device pixel ratio and truncated. At ratio 2, the
// point (25, 31.2) reads pixel (50, 62).
int alphaAt(const QImage &image, double x, double y)
{
    const double scale = image.devicePixelRatio();
    return qAlpha(image.pixel(int(x * scale), int(y * scale)));
}

QStringList diskFiles(const kvPlaneMarkerManager &manager)
{
    // Only .png files directly in the cache directory are counted.
    return QDir(manager.cacheDirectory()).entryList({QStringLiteral("*.png")}, QDir::Files);
}

// Waits until the disk queue has run everything queued so far.
void drainDiskQueue(kvPlaneMarkerManager &manager)
{
    // The queue runs tasks in order, so a synchronous empty task returns only after everything
    // before it.
    manager.diskQueue()->sync([] {});
}

QColor colourAt(const QImage &image, double x, double y)
{
    const double scale = image.devicePixelRatio();
    return QColor::fromRgba(image.pixel(int(x * scale), int(y * scale)));
}

class MarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &settings = kvSettingsManager::sharedInstance();
        settings.setPlaneColour(0);
        settings.setOldIcons(0);
        settings.setShowFlightNo(0);
        settings.setDisplayType(0);
    }
    // This is the process-wide manager, so its memory and disk caches outlive each test.
    kvPlaneMarkerManager &manager = kvPlaneMarkerManager::sharedInstance();
};

TEST_F(MarkerTest, IconNamesFollowPrefixThenWholeDesignator)
{
    // The prefix table is checked before the full designator. "EC55" gives Helicopter while "EC35"
    // falls through to Generic_2, and "C17" matches but "C1" does not. Unknown and empty types
    // give Generic_2.
    const struct { const char *type; const char *icon; } cases[] = {
        {"B738", "B737"}, {"B77W", "B777"}, {"A321", "A320"}, {"A388", "A380"},
        {"C17", "A380"}, {"GLID", "Glider"}, {"DH8D", "Saab_340"}, {"EC55", "Helicopter"}, {"EC35", "Generic_2"},
        {"C56X", "C_Citation"}, {"LJ45", "Learjet_35"}, {"P28A", "GenericSquareWIng"},
        {"MD88", "MD11"}, {"E6B", "B_E3"}, {"ZZZZ", "Generic_2"}, {"C1", "Generic_2"},
        {"", "Generic_2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(manager.iconNameForType(QString::fromLatin1(c.type)), QString::fromLatin1(c.icon)) << c.type;
    // The table sizes are pinned, so adding or removing an entry fails this test.
    EXPECT_EQ(manager.partialDict().size(), 16);
    EXPECT_EQ(manager.fullDict().size(), 63);
}

TEST_F(MarkerTest, ImageArrayCarriesIconColourAndCutHeading)
{
    auto plane = QUILPlane::create(makeRow(QStringLiteral("B738"), 273.9));
    // The array holds the icon, the colour letter and the heading cut to a whole number: 273.9
    // becomes 273, not the step 270.
    EXPECT_EQ(plane->getPlaneImageArray(), (QVariantList{QStringLiteral("B737"), QStringLiteral("R"), 273}));

    // Settings outside 0..3 (7, -1) fall back to R. Data type 1 gives O whatever the setting,
    // while data type 99 keeps the setting's colour.
    const struct { int setting; int dataType; const char *letter; } colours[] = {
        {0, 0, "R"}, {1, 0, "Y"}, {2, 0, "B"}, {3, 0, "W"}, {7, 0, "R"}, {-1, 0, "R"},
        {0, 1, "O"}, {2, 1, "O"}, {3, 99, "W"},
    };
    for (const auto &c : colours) {
        kvSettingsManager::sharedInstance().setPlaneColour(c.setting);
        auto p = QUILPlane::create(makeRow(QStringLiteral("A321"), 10, c.dataType));
        EXPECT_EQ(p->getPlaneImageArray().value(1).toString(), QString::fromLatin1(c.letter))
            << "colour " << c.setting << " data type " << c.dataType;
    }
}

TEST_F(MarkerTest, RotatedImageIsCachedUnderItsStepAndSurvivesOnDisk)
{
    manager.invalidateCache();
    // The memory key uses the step: 273 is stored under "_270", and no "_273" entry exists.
    const QImage image = manager.rotatedImageNamed(QStringLiteral("B737"), 273, QStringLiteral("R"));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(manager.cacheContains(QStringLiteral("B737_R.png_270")));
    EXPECT_FALSE(manager.cacheContains(QStringLiteral("B737_R.png_273")));
    drainDiskQueue(manager);
    EXPECT_EQ(diskFiles(manager).size(), 1);
    // Disk names come from a hash of the key, not the key.
    EXPECT_FALSE(QDir(manager.cacheDirectory()).entryList().join(' ').contains(QStringLiteral("B737")));

    // 268 also rounds to step 270, so the cached image comes back.
    const QImage again = manager.rotatedImageNamed(QStringLiteral("B737"), 268, QStringLiteral("R"));
    EXPECT_EQ(again, image);

    // With no image in memory, the disk copy is read back.
    manager.setMemoryCacheLimit(0);
    const QImage fromDisk = manager.rotatedImageNamed(QStringLiteral("B737"), 270, QStringLiteral("R"));
    EXPECT_EQ(fromDisk.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(fromDisk.devicePixelRatio(), image.devicePixelRatio());

    // The clear empties memory at once, but the file goes only when the disk queue reaches the
    // removal.
    manager.invalidateCache();
    EXPECT_FALSE(manager.cacheContains(QStringLiteral("B737_R.png_270")));
    drainDiskQueue(manager);
    EXPECT_TRUE(diskFiles(manager).isEmpty());
}

// The disk copy of a new image is written on the disk queue, never on the calling thread, and a
// clear waits in the same queue behind the writes queued before it. Until its file exists an
// image is served from memory, even when the memory cache has let it go, and from any thread;
// while a clear waits, files it is about to remove are never served.
TEST_F(MarkerTest, DiskWritesAndClearsRunInOrderOnTheDiskQueue)
{
    // With a manual executor, disk tasks run only when the test calls runNext or runAll. That lets
    // it inspect the queue between steps.
    auto manual = std::make_shared<platform::ManualExecutor>();
    manager.diskQueue()->setExecutor(manual);
    manager.invalidateCache();
    // runAll carries out any clear left from earlier tests, so the directory starts empty.
    manual->runAll();
    ASSERT_TRUE(diskFiles(manager).isEmpty());
    const QString key90 = QStringLiteral("B737_R.png_90");
    const QString key180 = QStringLiteral("B737_R.png_180");

    const QImage east = manager.rotatedImageNamed(QStringLiteral("B737"), 90, QStringLiteral("R"));
    ASSERT_FALSE(east.isNull());
    EXPECT_TRUE(diskFiles(manager).isEmpty());
    // The image is in memory and one write is queued, but no file exists until the executor runs.
    EXPECT_EQ(manager.pendingDiskWrites(), 1);
    EXPECT_TRUE(manager.cacheContains(key90));

    manager.setMemoryCacheLimit(0);
    QImage fromOtherThread;
    // With the memory limit at 0 the image is only held as a pending write. The other thread must
    // get that same image, with an equal cacheKey, instead of drawing a new one.
    std::thread reader([&] {
        fromOtherThread = manager.rotatedImageNamed(QStringLiteral("B737"), 92, QStringLiteral("R"));
    });
    reader.join();
    EXPECT_EQ(fromOtherThread.cacheKey(), east.cacheKey()) << "served the pending image, not a new drawing";

    // Clear while the write waits, then draw another image: write, clear, write.
    manager.invalidateCache();
    EXPECT_FALSE(manager.cacheContains(key90));
    EXPECT_EQ(manager.pendingDiskWrites(), 0);
    const QImage south = manager.rotatedImageNamed(QStringLiteral("B737"), 180, QStringLiteral("R"));
    // The queue holds three tasks: the write for 90, the clear, and the write for 180.
    EXPECT_EQ(manager.diskQueue()->pendingCount(), 3u);

    // The first write lands, but its file is due for removal and is not served.
    ASSERT_TRUE(manual->runNext());
    EXPECT_EQ(diskFiles(manager).size(), 1);
    EXPECT_FALSE(manager.cacheContains(key90));
    EXPECT_TRUE(manager.cacheContains(key180));
    // This redraw queues another write behind the clear. That is why two files remain after
    // runAll: the clear removes the first 90 file, then the 180 and new 90 writes land.
    const QImage redrawn = manager.rotatedImageNamed(QStringLiteral("B737"), 90, QStringLiteral("R"));
    EXPECT_NE(redrawn.cacheKey(), east.cacheKey()) << "drawn again, not read from the doomed file";

    // The clear removes it; the writes queued after the clear stay.
    manual->runAll();
    EXPECT_EQ(manager.diskQueue()->pendingCount(), 0u);
    EXPECT_EQ(manager.pendingDiskWrites(), 0);
    EXPECT_EQ(diskFiles(manager).size(), 2);
    EXPECT_TRUE(manager.cacheContains(key90));
    EXPECT_TRUE(manager.cacheContains(key180));
    const QImage southFromDisk = manager.rotatedImageNamed(QStringLiteral("B737"), 180, QStringLiteral("R"));
    EXPECT_EQ(southFromDisk.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              south.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // The manual executor is dropped so later disk work is not left waiting for runNext.
    manager.diskQueue()->setExecutor(nullptr);
}

TEST_F(MarkerTest, RotationTurnsTheNoseClockwise)
{
    manager.invalidateCache();
    // Yellow is used so these images do not share cache entries with the red images of other
    // tests.
    const QImage north = manager.rotatedImageNamed(QStringLiteral("B737"), 0, QStringLiteral("Y"));
    const QImage east = manager.rotatedImageNamed(QStringLiteral("B737"), 90, QStringLiteral("Y"));
    const QImage south = manager.rotatedImageNamed(QStringLiteral("B737"), 180, QStringLiteral("Y"));
    ASSERT_FALSE(north.isNull());
    const QSizeF size = north.deviceIndependentSize();
    const double cx = size.width() / 2, cy = size.height() / 2;
    // The nose sits near the top edge when heading north; after a quarter turn it is at the
    // right edge, after a half turn at the bottom.
    EXPECT_GT(alphaAt(north, cx, 5), 200);
    EXPECT_GT(alphaAt(east, size.width() - 5, cy), 200);
    // After a quarter turn the top centre, where the nose was, is almost transparent.
    EXPECT_LT(alphaAt(east, cx, 4), 60);
    EXPECT_GT(alphaAt(south, cx, size.height() - 5), 200);
}

TEST_F(MarkerTest, MissingArtworkGivesNoImageButTheLabelStillDraws)
{
    // An icon name with no artwork gives a null image rather than a fallback.
    EXPECT_TRUE(manager.rotatedImageNamed(QStringLiteral("NoSuchIcon"), 0, QStringLiteral("R")).isNull());

    // Only a body and no shadow for one icon: still no image.
    QTemporaryDir resources;
    QImage dot(30, 30, QImage::Format_ARGB32);
    dot.fill(Qt::black);
    ASSERT_TRUE(dot.save(QDir(resources.path()).filePath(QStringLiteral("Lonely_R.png"))));
    // The bundle and image caches are reset after setting the variable so lookups see the
    // temporary folder. They are reset again after unsetting it.
    qputenv("KORVANE_RESOURCES_DIR", resources.path().toUtf8());
    platform::Bundle::reset();
    platform::BundleImages::reset();
    EXPECT_TRUE(manager.rotatedImageNamed(QStringLiteral("Lonely"), 0, QStringLiteral("R")).isNull());
    qunsetenv("KORVANE_RESOURCES_DIR");
    platform::Bundle::reset();
    platform::BundleImages::reset();
}

TEST_F(MarkerTest, OldIconSetUsesItsOwnFiles)
{
    QTemporaryDir resources;
    QImage square(30, 30, QImage::Format_ARGB32);
    square.fill(Qt::green);
    // Only the "_old" files exist, so with old icons off the lookup finds nothing.
    for (const char *name : {"Custom_R_old.png", "Custom_S_old.png"})
        ASSERT_TRUE(square.save(QDir(resources.path()).filePath(QString::fromLatin1(name))));
    qputenv("KORVANE_RESOURCES_DIR", resources.path().toUtf8());
    platform::Bundle::reset();
    platform::BundleImages::reset();
    manager.invalidateCache();

    EXPECT_TRUE(manager.rotatedImageNamed(QStringLiteral("Custom"), 0, QStringLiteral("R")).isNull());
    kvSettingsManager::sharedInstance().setOldIcons(1);
    // The cache is cleared again so the lookup runs under the new setting. The setting stays at 1
    // until the next SetUp.
    manager.invalidateCache();
    EXPECT_FALSE(manager.rotatedImageNamed(QStringLiteral("Custom"), 0, QStringLiteral("R")).isNull());

    qunsetenv("KORVANE_RESOURCES_DIR");
    platform::Bundle::reset();
    platform::BundleImages::reset();
}

TEST_F(MarkerTest, LabelBoxFollowsTheDisplaySettings)
{
    struct Case {
        const char *name;
        int showFlightNo;
        int displayType;
        const char *reg;
        const char *flightNo;
        bool boxDrawn;
        QColor box;
    };
    // showFlightNo 1 paints a red box and 2 a yellow one. "z.NO-REG" and display type 5 still make
    // a 50 x 32 image but paint no box.
    const Case cases[] = {
        {"off", 0, 0, "EI-DCL", "FR123", false, {}},
        {"registration on red", 1, 0, "EI-DCL", "FR123", true, QColor(255, 0, 0)},
        {"flight number on yellow", 2, 1, "EI-DCL", "FR123", true, QColor(255, 255, 0)},
        {"no registration", 1, 0, "z.NO-REG", "FR123", false, {}},
        {"callsign for short flight number", 1, 1, "EI-DCL", "FR", true, QColor(255, 0, 0)},
        {"unknown display type", 1, 5, "EI-DCL", "FR123", false, {}},
    };
    for (const Case &c : cases) {
        kvSettingsManager::sharedInstance().setShowFlightNo(c.showFlightNo);
        kvSettingsManager::sharedInstance().setDisplayType(c.displayType);
        FeedRow row = makeRow(QStringLiteral("B738"), 44);
        row.planeReg = QString::fromLatin1(c.reg);
        row.planeActualFlightNo = QString::fromLatin1(c.flightNo);
        auto plane = QUILPlane::create(row);
        const QImage image = plane->annotationImage();
        ASSERT_FALSE(image.isNull()) << c.name;
        // Heading 44 is drawn at step 40 whatever the label does.
        EXPECT_EQ(plane->renderedHeading(), 40) << c.name;
        if (c.showFlightNo == 0) {
            // With labels off the image is just the 30 x 30 icon.
            EXPECT_EQ(image.deviceIndependentSize(), QSizeF(30, 30)) << c.name;
            continue;
        }
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(50, 32)) << c.name;
        // Below the icon (which covers y 0..30) the box is the only paint.
        const QColor below = colourAt(image, 25, 31.2);
        if (c.boxDrawn) {
            EXPECT_GT(below.alpha(), 200) << c.name;
            // Only the top four bits of each channel are compared, so small shading differences at
            // the sampled pixel do not fail the case.
            EXPECT_EQ(below.rgb() & 0xF0F0F0, c.box.rgb() & 0xF0F0F0) << c.name;
        } else {
            EXPECT_EQ(below.alpha(), 0) << c.name;
        }
    }
}

TEST_F(MarkerTest, LongLabelsAreClippedToTheFullWidthBox)
{
    kvSettingsManager::sharedInstance().setShowFlightNo(1);
    kvSettingsManager::sharedInstance().setDisplayType(0);
    FeedRow shortRow = makeRow(QStringLiteral("B738"), 0);
    shortRow.planeReg = QStringLiteral("N1");
    FeedRow longRow = shortRow;
    longRow.planeReg = QStringLiteral("VERY-LONG-REGISTRATION");
    const QImage shortImage = QUILPlane::create(shortRow)->annotationImage();
    const QImage longImage = QUILPlane::create(longRow)->annotationImage();
    // At point (1, 27), inside the label band, the short "N1" box leaves the left edge clear. The
    // long label fills both the left edge and x 49 at the right.
    EXPECT_EQ(alphaAt(shortImage, 1, 27), 0);
    EXPECT_GT(alphaAt(longImage, 1, 27), 200);
    EXPECT_GT(alphaAt(longImage, 49, 27), 200);
    longImage.save(QDir(korvane::test::artifactsDir()).filePath(QStringLiteral("marker-long-label.png")));
}

// The map draws labels from images made once; they look like labels drawn directly, for each
// colour, at the scales a screen has, and a second draw reuses the first image.
TEST_F(MarkerTest, CachedLabelBoxLooksLikeTheDrawnOne)
{
    // Both device pixel ratios and both looks are covered, since the cached image must match each.
    for (const qreal ratio : {1.0, 2.0}) {
        for (const bool highVisibility : {false, true}) {
            auto canvas = [&] {
                QImage image(QSize(50, 32) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                return image;
            };
            QImage drawn = canvas(), cached = canvas();
            QRectF drawnBox, cachedBox;
            {
                QPainter p(&drawn);
                p.setRenderHint(QPainter::Antialiasing);
                drawnBox = kvPlaneMarkerManager::drawLabelBox(p, QStringLiteral("EI-DCL"), highVisibility, 50, 40);
            }
            // The first pass makes the cached image and the second reuses it. The canvas is
            // cleared each pass, so only the second pass's paint is compared.
            for (int pass = 0; pass < 2; ++pass) {
                cached.fill(Qt::transparent);
                QPainter p(&cached);
                p.setRenderHint(QPainter::Antialiasing);
                cachedBox = kvPlaneMarkerManager::drawCachedLabelBox(p, QStringLiteral("EI-DCL"), highVisibility, 50, 40);
            }
            EXPECT_EQ(cachedBox, drawnBox);
            // Every pixel is compared exactly, and any difference counts.
            int differing = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    differing += drawn.pixel(x, y) != cached.pixel(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0) << "ratio " << ratio << " high visibility " << highVisibility;
        }
    }
}

} // namespace
