/*
 * Tests resource path lookup, file reading and screen-scaled image loading against a fixture tree
 * that an environment variable names as the first resource root. Each test sets or clears that
 * variable and resets Bundle, BundleImages and DeviceInfo at both ends, so no cached root list,
 * image or screen scale carries over between tests. The path and image cases are table rows that
 * RowName turns into test names. Each row gives its expected answer, or an empty or zero value for
 * a lookup that should fail.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/graphics/BundleImages.h"

#include "TextTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <thread>
#include <vector>

using platform::Bundle;

namespace {

// cleanPath makes the root match what the lookups return, because expected paths are built from it
// by plain string concatenation.
QString fixtureRoot()
{
    return QDir::cleanPath(korvane::test::dataPath(QStringLiteral("foundation_text/bundle")));
}

class BundleTest : public ::testing::Test
{
protected:
    // The variable is set before the resets, so the next lookup builds its search roots with the
    // fixture included.
    void SetUp() override
    {
        qputenv("KORVANE_RESOURCES_DIR", fixtureRoot().toUtf8());
        Bundle::reset();
        platform::BundleImages::reset();
        platform::DeviceInfo::reset();
    }
    // Undoes SetUp in the same order, so later suites in the process see the default roots and
    // scale.
    void TearDown() override
    {
        qunsetenv("KORVANE_RESOURCES_DIR");
        Bundle::reset();
        platform::BundleImages::reset();
        platform::DeviceInfo::reset();
    }
};

struct PathRow
{
    const char *name;
    QString resource;
    QString type;
    QString expectedRelative; // below the fixture root; empty: not found
};

class BundlePaths : public BundleTest, public ::testing::WithParamInterface<PathRow>
{};

// The rows cover several cases. A type may be given with or without a leading dot, and a name may
// already carry its extension. Subfolders are searched, and the shallowest match wins:
// sounds/ping.txt beats sounds/nested/ping.txt. Paths using ".." must not resolve, even when, as
// in both climb-out rows, they would land back on the fixture's own airports.json.
const PathRow kPathRows[] = {
    {"nameAndType", "airports", "json", "airports.json"},
    {"typeWithDot", "airports", ".json", "airports.json"},
    {"fileNameAlone", "B737_R.png", "", "images/B737_R.png"},
    {"foundInSubfolder", "B737_R", "png", "images/B737_R.png"},
    {"shallowestWins", "ping", "txt", "sounds/ping.txt"},
    {"relativePath", "sounds/nested/ping.txt", "", "sounds/nested/ping.txt"},
    {"missing", "no-such-file", "png", ""},
    {"wrongType", "airports", "xml", ""},
    {"emptyName", "", "", ""},
    {"cannotClimbOut", "../foundation_text/bundle/airports.json", "", ""},
    {"cannotClimbOutInside", "sounds/../../bundle/airports.json", "", ""},
};

TEST_P(BundlePaths, FindsResourcesByFileName)
{
    const PathRow &row = GetParam();
    const QString path = Bundle::pathForResource(row.resource, row.type);
    // An empty expectation means the lookup must return an empty string, not a partial or guessed
    // path.
    if (row.expectedRelative.isEmpty())
        EXPECT_EQ(path, QString());
    else
        EXPECT_EQ(path, fixtureRoot() + QLatin1Char('/') + row.expectedRelative);
}

INSTANTIATE_TEST_SUITE_P(Rows, BundlePaths, ::testing::ValuesIn(kPathRows), RowName());

// The expected order puts the environment root first and the source resources directory last.
// Lookups that miss in the fixture still fall through to the later roots.
TEST_F(BundleTest, EnvironmentRootComesFirstAndOthersStillAnswer)
{
    const QStringList roots = Bundle::searchRoots();
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.first(), fixtureRoot());
    EXPECT_EQ(roots.last(), QDir::cleanPath(QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR)));

    // Only the source resources hold the English string table.
    const QString english = Bundle::pathForResource(QStringLiteral("en"), QStringLiteral("json"));
    EXPECT_EQ(english, QDir::cleanPath(QStringLiteral(KORVANE_SOURCE_RESOURCES_DIR "/strings/en.json")));

    // Without the environment variable the source tree's copy of airports.json answers.
    qunsetenv("KORVANE_RESOURCES_DIR");
    // Both caches are reset so the next lookup rebuilds its roots without the variable instead of
    // reusing the fixture answer.
    Bundle::reset();
    platform::BundleImages::reset();
    const QString airports = Bundle::pathForResource(QStringLiteral("airports"), QStringLiteral("json"));
    EXPECT_FALSE(airports.startsWith(fixtureRoot()));
    EXPECT_TRUE(airports.endsWith(QStringLiteral("/airports.json"))) << airports.toStdString();
}

TEST_F(BundleTest, DataIsTheFileContents)
{
    EXPECT_EQ(Bundle::dataForResource(QStringLiteral("airports"), QStringLiteral("json")),
              QByteArray("{\"fixture\": \"airports from the test resources\"}\n"));
    // A name with its extension and no type resolves to the top-level ping.txt, not the one in
    // sounds/.
    EXPECT_EQ(Bundle::dataForResource(QStringLiteral("ping.txt")), QByteArray("top-level ping\n"));
    // A missing resource gives a null QByteArray, which callers can tell apart from an empty file.
    EXPECT_TRUE(Bundle::dataForResource(QStringLiteral("missing.bin")).isNull());
}

struct ImageRow
{
    const char *name;
    QString image;
    qreal screenScale;
    int expectedPixels; // width in pixels; 0: a null image
    qreal expectedRatio;
};

class BundleImages : public BundleTest, public ::testing::WithParamInterface<ImageRow>
{};

// At scale 2 and at scale 3 the expected image is the 4-pixel @2x variant with ratio 2. An
// explicit @2x name keeps ratio 2 even at scale 1. plain-only.png has no double variant, so at
// scale 2 it loads with ratio 1. An unreadable file yields a null image.
const ImageRow kImageRows[] = {
    {"plainOnSingleScale", "B737_R.png", 1.0, 2, 1.0},
    {"doubleOnDoubleScale", "B737_R.png", 2.0, 4, 2.0},
    {"doubleOnTripleScale", "B737_R.png", 3.0, 4, 2.0},
    {"withoutExtension", "B737_R", 2.0, 4, 2.0},
    {"explicitDouble", "B737_R@2x.png", 1.0, 4, 2.0},
    {"plainWhenNoDoubleExists", "plain-only.png", 2.0, 3, 1.0},
    {"missing", "nothing-here.png", 2.0, 0, 1.0},
    {"notAnImage", "broken.png", 1.0, 0, 1.0},
};

TEST_P(BundleImages, PicksTheVariantForTheScreen)
{
    const ImageRow &row = GetParam();
    platform::DeviceInfo::setScreenScale(row.screenScale);
    const QImage image = platform::BundleImages::imageNamed(row.image);
    if (row.expectedPixels == 0) {
        EXPECT_TRUE(image.isNull());
        return;
    }
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), row.expectedPixels);
    EXPECT_EQ(image.devicePixelRatio(), row.expectedRatio);
}

INSTANTIATE_TEST_SUITE_P(Rows, BundleImages, ::testing::ValuesIn(kImageRows), RowName());

// The same name is asked for at two scales: 2 pixels at scale 1, then 4 at scale 2. A cache keyed
// on the name alone would return the 2-pixel image again.
TEST_F(BundleTest, ScaleChangeIsNotHiddenByTheImageCache)
{
    platform::DeviceInfo::setScreenScale(1.0);
    EXPECT_EQ(platform::BundleImages::imageNamed(QStringLiteral("B737_R.png")).width(), 2);
    platform::DeviceInfo::setScreenScale(2.0);
    EXPECT_EQ(platform::BundleImages::imageNamed(QStringLiteral("B737_R.png")).width(), 4);
}

// Six threads do 100 lookups each against a freshly reset Bundle, so the first root build races.
// Each thread writes only its own slot, and join orders those writes before the checks.
TEST_F(BundleTest, ConcurrentLookupsAgree)
{
    std::vector<std::thread> threads;
    std::vector<QString> paths(6);
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([i, &paths] {
            for (int n = 0; n < 100; ++n)
                paths[i] = Bundle::pathForResource(QStringLiteral("B737_R"), QStringLiteral("png"));
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const QString &path : paths)
        EXPECT_EQ(path, fixtureRoot() + QStringLiteral("/images/B737_R.png"));
}

} // namespace
