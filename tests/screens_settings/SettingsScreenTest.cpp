// The settings screen through the screen: every row writes its key in the key's encoding, the
// map type choices of each engine, the plane colour and icon-set rows, row heights, the rows
// that open other screens (alert list, help page, account, legal), the older system without
// the engine row, and the engine switch's hand-over values.
#include "screens/settings/KVSettingsViewController.h"
#include "tests/screens_settings/SettingsTestSupport.h"
#include "tests/support/ExpectWarning.h"
#include "tests/support/TestSupport.h"

#include "core/feed/kvLiveDataManager.h"
#include "core/markers/kvPlaneMarkerManager.h"
#include "core/settings/kvSettingsManager.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/alerts/AlertTableView.h"
#include "screens/legal/KVLegalViewController.h"
#include "screens/settings/KVSettingsViewCell.h"
#include "ui/KVScreenRouter.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using platform::IndexPath;
using Setting = kvSettingsManager::Setting;
using settings::test::cellAt;
using settings::test::click;
using settings::test::clickSegment;
using settings::test::spinUntil;

// A stand-in for the root container: the map it reports and the swaps asked of it.
class FakeEngineHost : public KVMapEngineHost
{
public:
    std::optional<VisibleMap> visibleMap() const override { return map; }
    void requestMapEngineSwap(const Handover &handover) override
    {
        requested.push_back(handover);
        feedRunningAtRequest.push_back(feed && feed->pollTimer() && feed->pollTimer()->isValid());
    }
    void performMapEngineSwap() override { ++performed; }

    std::optional<VisibleMap> map;
    std::vector<Handover> requested;
    // Whether the feed polled still when each swap was asked for.
    std::vector<bool> feedRunningAtRequest;
    kvLiveDataManager *feed = nullptr;
    int performed = 0;
};

qint64 stored(const QString &key)
{
    return platform::UserDefaults::standard().integerForKey(key);
}

class SettingsScreen : public ::testing::Test, protected settings::test::PresentedScreen
{
protected:
    void SetUp() override
    {
        platform::DeviceInfo::setSystemVersion(QStringLiteral("6.1"));
        platform::TableView::setAnimationsEnabled(false);
        auto &s = kvSettingsManager::sharedInstance();
        for (Setting setting : {Setting::HistLine, Setting::MoveShips, Setting::AutoRefresh, Setting::UserLocation,
                                Setting::FollowPlane, Setting::IdleTimer, Setting::LocalTime,
                                Setting::ShowVolcanoOverlay, Setting::FAAData})
            s.setValue(setting, 1);
        s.setHideAirports(0);
        for (Setting setting : {Setting::MapType, Setting::googleMapType, Setting::PlaneColour, Setting::oldIcons,
                                Setting::ShowFlightNo, Setting::DisplayType, Setting::ICAOType, Setting::MeasureType,
                                Setting::MapImplementationType})
            s.setValue(setting, 0);
    }
    void TearDown() override
    {
        KVScreenRouter::sharedInstance().clear();
        platform::DeviceInfo::reset();
    }

    void open(KVMapEngineHost *host = nullptr)
    {
        screen = new KVSettingsViewController;
        screen->setEngineHost(host);
        present(screen);
    }

    QWidget *accessory(IndexPath indexPath)
    {
        platform::TableViewCell *cell = cellAt(screen->tableView(), indexPath);
        EXPECT_NE(cell, nullptr);
        return cell ? cell->accessoryView() : nullptr;
    }
    platform::SegmentedControl *segments(IndexPath indexPath)
    {
        auto *cell = static_cast<KVSettingsViewCell *>(cellAt(screen->tableView(), indexPath));
        EXPECT_NE(cell, nullptr);
        return cell ? qobject_cast<platform::SegmentedControl *>(cell->bottomAccessoryView()) : nullptr;
    }

    KVSettingsViewController *screen = nullptr;
};

// Each switch shows its setting, and each change stores the switch's state in the setting and
// writes the key in its encoding: some keys hold the negation, "Show Airports" the hide flag.
TEST_F(SettingsScreen, EachSwitchWritesItsKeyInItsEncoding)
{
    open();
    const struct {
        int row;
        const char *title;
        Setting setting;
        const char *key;
        qint64 storedOff, storedOn; // what the key holds with the switch off and on
        int valueOff, valueOn;      // the setting's value with the switch off and on
    } rows[] = {
        {0, "Show History Track", Setting::HistLine, "kHistLine", 1, 0, 0, 1},
        {1, "Move Planes", Setting::MoveShips, "kMoveShips", 0, 1, 0, 1},
        {2, "Auto Refresh", Setting::AutoRefresh, "kAutoRefresh", 1, 0, 0, 1},
        {3, "Show User Location", Setting::UserLocation, "kUserLocation", 0, 1, 0, 1},
        {4, "Follow Plane", Setting::FollowPlane, "kFollowPlane", 0, 1, 0, 1},
        {5, "Screen Sleep", Setting::IdleTimer, "kIdleTimerV3", 1, 0, 0, 1},
        {6, "Local Time", Setting::LocalTime, "kLocalTime", 1, 0, 0, 1},
        {7, "Ash Cloud Overlay", Setting::ShowVolcanoOverlay, "kShowVolcanoOverlay", 0, 1, 0, 1},
        {8, "Scheduled Flights", Setting::FAAData, "kFAAData", 0, 1, 0, 1},
        {9, "Show Airports", Setting::hideAirports, "kHideAirports", 1, 0, 1, 0},
    };
    auto &s = kvSettingsManager::sharedInstance();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.title);
        platform::TableViewCell *cell = cellAt(screen->tableView(), {2, r.row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), QString::fromUtf8(r.title));
        auto *control = qobject_cast<platform::Switch *>(cell->accessoryView());
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->isOn()); // every setting starts in its "on" state
        click(control);
        EXPECT_FALSE(control->isOn());
        EXPECT_EQ(s.value(r.setting), r.valueOff);
        EXPECT_EQ(stored(QString::fromUtf8(r.key)), r.storedOff);
        click(control);
        EXPECT_EQ(s.value(r.setting), r.valueOn);
        EXPECT_EQ(stored(QString::fromUtf8(r.key)), r.storedOn);
    }
}

// Each segmented control shows its setting and stores the chosen segment's index.
TEST_F(SettingsScreen, EachSegmentedControlWritesTheChosenIndex)
{
    open();
    const struct {
        IndexPath at;
        const char *title;
        Setting setting;
        const char *key;
        int segments, choose;
    } rows[] = {
        {{3, 0}, "Style", Setting::ShowFlightNo, "kShowFlightNo", 3, 2},
        {{3, 1}, "Label", Setting::DisplayType, "kDisplayType", 3, 1},
        {{4, 0}, "Airport Codes", Setting::ICAOType, "kICAOType", 2, 1},
        {{4, 1}, "Measurements", Setting::MeasureType, "kMeasureType", 2, 1},
        {{4, 2}, "Map Type", Setting::MapType, "kMapType", 3, 2},
        {{4, 4}, "Icon Set", Setting::oldIcons, "kOldIcons", 2, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.title);
        platform::SegmentedControl *control = segments(r.at);
        ASSERT_TRUE(control);
        EXPECT_EQ(cellAt(screen->tableView(), r.at)->textLabel()->text(), QString::fromUtf8(r.title));
        EXPECT_EQ(control->numberOfSegments(), r.segments);
        EXPECT_EQ(control->selectedSegmentIndex(), 0);
        clickSegment(control, r.choose);
        EXPECT_EQ(kvSettingsManager::sharedInstance().value(r.setting), r.choose);
        EXPECT_EQ(stored(QString::fromUtf8(r.key)), r.choose);
    }
    // The platform map's type goes to both keys.
    EXPECT_EQ(stored(QStringLiteral("kGoogleMapType")), 2);
}

// On the second engine the map type row has "Terrain", which only the second engine's key takes.
TEST_F(SettingsScreen, TerrainOnTheSecondEngineLeavesThePlatformMapType)
{
    FakeEngineHost host;
    host.map = KVMapEngineHost::VisibleMap{false, {}, 0, {}};
    kvSettingsManager::sharedInstance().setMapType(1);
    platform::UserDefaults::standard().setInteger(1, QStringLiteral("kMapType"));
    open(&host);
    platform::SegmentedControl *control = segments({4, 2});
    ASSERT_TRUE(control);
    ASSERT_EQ(control->numberOfSegments(), 4);
    EXPECT_EQ(control->titleForSegmentAtIndex(3), QStringLiteral("Terrain"));
    clickSegment(control, 3);
    EXPECT_EQ(stored(QStringLiteral("kGoogleMapType")), 3);
    EXPECT_EQ(kvSettingsManager::sharedInstance().googleMapType(), 3);
    EXPECT_EQ(stored(QStringLiteral("kMapType")), 1);
    EXPECT_EQ(kvSettingsManager::sharedInstance().MapType(), 1);
}

// Choosing yellow stores 1 and shows the icon set in yellow.
TEST_F(SettingsScreen, PlaneColourReloadsTheIconSetInTheNewColour)
{
    open();
    EXPECT_EQ(screen->planeColour(), QStringLiteral("R"));
    clickSegment(segments({4, 3}), 1);
    EXPECT_EQ(stored(QStringLiteral("kPlaneColour")), 1);
    EXPECT_EQ(screen->planeColour(), QStringLiteral("Y"));
    ASSERT_TRUE(spinUntil([&] {
        platform::SegmentedControl *icons = segments({4, 4});
        return icons && icons->imageForSegmentAtIndex(0).image() == platform::Image::named("A380_Y.png").image();
    }));
    EXPECT_EQ(segments({4, 4})->imageForSegmentAtIndex(1).image(), platform::Image::named("A380_Y_old.png").image());
    screenshot(QStringLiteral("settings_appearance.png"));
}

// Choosing the other icon set empties the marker image cache, so that no marker keeps an image
// of the set chosen before.
TEST_F(SettingsScreen, IconSetEmptiesTheMarkerImageCache)
{
    kvPlaneMarkerManager &markers = kvPlaneMarkerManager::sharedInstance();
    const QString name = markers.iconNameForType(QStringLiteral("B738"));
    ASSERT_FALSE(markers.rotatedImageNamed(name, 90, QStringLiteral("R")).isNull());
    const QString key = kvPlaneMarkerManager::cacheKey(name, QStringLiteral("R"), 90);
    ASSERT_TRUE(markers.cacheContains(key));
    open();
    clickSegment(segments({4, 4}), 1);
    EXPECT_EQ(kvSettingsManager::sharedInstance().oldIcons(), 1);
    EXPECT_TRUE(spinUntil([&] { return !markers.cacheContains(key); }));
}

// Rows are 45 points, switch rows with a description grow by the wrapped text, and the
// segmented rows are 80.
TEST_F(SettingsScreen, RowHeights)
{
    open();
    platform::TableView *table = screen->tableView();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 45);
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 2}).height(), 45); // "Auto Refresh": no description
    const qreal described = table->rectForRowAtIndexPath({2, 0}).height();
    EXPECT_EQ(described, KVSettingsViewCell::heightWithData(screen->settingsContent()[2][0], screen->view()->width() - 40));
    EXPECT_GT(described, 65);
    EXPECT_EQ(table->rectForRowAtIndexPath({3, 0}).height(), 80);
    EXPECT_EQ(table->rectForRowAtIndexPath({5, 1}).height(), 45);
    screenshot(QStringLiteral("settings.png"));

    // A narrow window wraps the descriptions onto more lines: the rows grow. (Text 300 points
    // wide, 15 a line: one line in the phone's width, two in the narrowest window.)
    struct Wrapping : platform::TextMeasurer {
        QSizeF sizeWithFont(const QString &, const QFont &, const QSizeF &constraint, platform::LineBreakMode) const override
        {
            return {constraint.width(), 15.0 * std::ceil(300.0 / constraint.width())};
        }
    };
    platform::TextMeasurer::setShared(std::make_shared<Wrapping>());
    table->reloadData();
    const qreal wide = table->rectForRowAtIndexPath({2, 0}).height();
    EXPECT_EQ(wide, 80);
    window->resize(320, window->height());
    ASSERT_TRUE(spinUntil([&] { return screen->view()->width() < 350; }));
    const qreal narrow = table->rectForRowAtIndexPath({2, 0}).height();
    EXPECT_EQ(narrow, KVSettingsViewCell::heightWithData(screen->settingsContent()[2][0], screen->view()->width() - 40));
    EXPECT_EQ(narrow, 95);
    platform::TextMeasurer::setShared(nullptr);
}

// The alert list and the legal page are pushed; the account screens open through their factory.
TEST_F(SettingsScreen, RowsOpenTheirScreens)
{
    bool accountAsked = false;
    KVScreenRouter::sharedInstance().setFactory(KVScreenRouter::Screen::Account, [&](const KVScreenRouter::Request &) {
        accountAsked = true;
        return new platform::ViewController;
    });
    open();
    platform::TableView *table = screen->tableView();
    screen->didSelectRowAtIndexPath(table, {0, 0});
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<AlertTableView *>(navigation->topViewController()); }));
    navigation->popViewController(false);
    ASSERT_TRUE(spinUntil([&] { return navigation->topViewController() == screen; }));

    screen->didSelectRowAtIndexPath(table, {5, 1});
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<KVLegalViewController *>(navigation->topViewController()); }));
    navigation->popViewController(false);
    ASSERT_TRUE(spinUntil([&] { return navigation->topViewController() == screen; }));

    screen->didSelectRowAtIndexPath(table, {5, 0});
    EXPECT_TRUE(accountAsked);
    EXPECT_EQ(cellAt(table, {5, 0})->textLabel()->text(), QStringLiteral("Quillmere Account"));
}

// The help page comes from the web host with the language percent-encoded, as a help page.
TEST_F(SettingsScreen, HelpOpensTheWebHostsHelpPageWithTheLanguageEncoded)
{
    ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::Web, QStringLiteral("http://127.0.0.1:9/k/")));
    platform::DeviceInfo::setPreferredLanguage(QStringLiteral("pt BR&x=1#"));
    std::optional<KVScreenRouter::Request> asked;
    KVScreenRouter::sharedInstance().setFactory(KVScreenRouter::Screen::WebPage, [&](const KVScreenRouter::Request &r) {
        asked = r;
        return nullptr;
    });
    open();
    screen->didSelectRowAtIndexPath(screen->tableView(), {0, 1});
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->urlString, QStringLiteral("http://127.0.0.1:9/k/apphelp/faq.php?lang=pt%20BR%26x%3D1%23"));
    EXPECT_TRUE(asked->isHelp);
    platform::ServiceAddresses::reset();
}

// A C or POSIX locale names no language: the help page is asked for in the language of the
// application's texts (English), as under the test run's C locale.
TEST_F(SettingsScreen, HelpUnderACOrPosixLocaleAsksForTheApplicationsLanguage)
{
    ASSERT_TRUE(platform::ServiceAddresses::setBaseUrl(platform::Service::Web, QStringLiteral("http://127.0.0.1:9/k/")));
    std::optional<KVScreenRouter::Request> asked;
    KVScreenRouter::sharedInstance().setFactory(KVScreenRouter::Screen::WebPage, [&](const KVScreenRouter::Request &r) {
        asked = r;
        return nullptr;
    });
    struct Case {
        QString preferred;
        QString lang;
    };
    const Case cases[] = {{QStringLiteral("C"), QStringLiteral("en")},
                          {QStringLiteral("POSIX"), QStringLiteral("en")},
                          {QStringLiteral("de-DE"), QStringLiteral("de-DE")}};
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preferred.toStdString());
        platform::DeviceInfo::setPreferredLanguage(c.preferred);
        asked.reset();
        screen->didSelectRowAtIndexPath(screen->tableView(), {0, 1});
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->urlString, QStringLiteral("http://127.0.0.1:9/k/apphelp/faq.php?lang=") + c.lang);
    }
    if (QLocale::system().uiLanguages().value(0) == QStringLiteral("C")) {
        platform::DeviceInfo::reset();
        asked.reset();
        screen->didSelectRowAtIndexPath(screen->tableView(), {0, 1});
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->urlString, QStringLiteral("http://127.0.0.1:9/k/apphelp/faq.php?lang=en"));
    }
    platform::ServiceAddresses::reset();
}

// Before system 6.0 there is no engine row: five sections, and the sections above 0 read as
// the next one.
TEST_F(SettingsScreen, BeforeSystemSixThereIsNoEngineRow)
{
    platform::DeviceInfo::setSystemVersion(QStringLiteral("5.1"));
    open();
    platform::TableView *table = screen->tableView();
    EXPECT_FALSE(screen->mapImplementationChangeAvailable());
    EXPECT_EQ(table->numberOfSections(), 5);
    platform::TableViewCell *cell = cellAt(table, {1, 1});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Move Planes"));
    click(qobject_cast<platform::Switch *>(cell->accessoryView()));
    EXPECT_EQ(stored(QStringLiteral("kMoveShips")), 0);
    EXPECT_EQ(cellAt(table, {4, 1})->textLabel()->text(), QStringLiteral("Legal"));
    screen->didSelectRowAtIndexPath(table, {0, 0});
    EXPECT_TRUE(spinUntil([&] { return qobject_cast<AlertTableView *>(navigation->topViewController()); }));
}

// Leaving the screen tells the map screens once.
TEST_F(SettingsScreen, ClosingPostsTheSettingsChange)
{
    int posted = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        KVSettingsViewController::kSettingsChangeNotification, nullptr, [&](const platform::Notification &) { ++posted; });
    open();
    screen->closePress();
    ASSERT_TRUE(spinUntil([&] { return dismissed(); }));
    EXPECT_EQ(posted, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// A data folder that cannot be written: closing the screen says once that the changes will not
// outlast this run; a later close says nothing more, and a folder writable again is quiet.
TEST_F(SettingsScreen, AnUnwritableDataFolderIsSaidOnceOnClose)
{
    korvane::test::ExpectWarning cannotWrite(QStringLiteral("UserDefaults: cannot write"));
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    ASSERT_TRUE(defaults.synchronize());
    const QString folder = QFileInfo(defaults.filePath()).absolutePath();
    const auto restore = QFile::permissions(folder);
    const auto settingsAlerts = [] {
        int n = 0;
        for (platform::AlertView *alert : platform::AlertView::visibleAlertViews())
            n += alert->title() == QStringLiteral("Settings Not Saved");
        return n;
    };
    const auto changeAndClose = [&] {
        open();
        auto *movePlanes = qobject_cast<platform::Switch *>(accessory({2, 1}));
        ASSERT_TRUE(movePlanes);
        click(movePlanes);
        screen->closePress();
        ASSERT_TRUE(spinUntil([&] { return dismissed(); }));
    };
    {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        korvane::test::FilePermissionsEnforced permissions;
        changeAndClose();
        ASSERT_TRUE(spinUntil([&] { return settingsAlerts() == 1; }));
        platform::AlertView *alert = platform::AlertView::visibleAlertViews().last();
        EXPECT_EQ(alert->message(),
                  QStringLiteral("Your settings could not be saved on this device and will be lost when the app closes."));
        ASSERT_EQ(alert->numberOfButtons(), 1);
        QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return settingsAlerts() == 0; }));

        changeAndClose();
        spinUntil([] { return false; }, 300);
        EXPECT_EQ(settingsAlerts(), 0) << "said once, not at every close";
    }
    QFile::setPermissions(folder, restore);
    changeAndClose();
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(settingsAlerts(), 0);
    EXPECT_TRUE(defaults.synchronize());
}

// The hand-over values: from the platform map its centre and its zoom level up to 10; from the
// second engine level 8 and the centre it handed to the settings; the selected aircraft's hex.
TEST_F(SettingsScreen, EngineSwitchHandOverValues)
{
    const struct {
        const char *name;
        bool isAppleMap;
        unsigned zoom;
        int handedZoom;
        platform::Coordinate handedCentre;
    } cases[] = {
        {"platform map at 14", true, 14, 10, {51.5, -0.12}},
        {"platform map at 6", true, 6, 6, {51.5, -0.12}},
        {"second engine", false, 14, 8, {40.0, -3.7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngineHost host;
        host.map = KVMapEngineHost::VisibleMap{c.isAppleMap, {51.5, -0.12}, c.zoom, QStringLiteral("4ca123")};
        kvSettingsManager::sharedInstance().setMapImplementationType(c.isAppleMap ? 0 : 1);
        // A feed of its own, polling the default address where nothing answers.
        korvane::test::ExpectWarning offline(QStringLiteral("(live feed whole-world request"));
        kvLiveDataManager feed;
        host.feed = &feed;
        screen = new KVSettingsViewController;
        screen->setEngineHost(&host);
        KVScreenContext context = KVScreenContext::shared();
        context.feed = &feed;
        screen->setContext(context);
        present(screen);
        feed.startTimer();
        screen->setCenterCoord({40.0, -3.7});
        clickSegment(segments({1, 0}), c.isAppleMap ? 1 : 0);
        ASSERT_EQ(host.requested.size(), 1u);
        EXPECT_EQ(host.requested[0].engine, c.isAppleMap ? 1 : 0);
        EXPECT_EQ(host.requested[0].zoomLevel, c.handedZoom);
        EXPECT_EQ(host.requested[0].centerCoordinate, c.handedCentre);
        EXPECT_EQ(host.requested[0].selectedPlaneADSHEX, QStringLiteral("4ca123"));
        // The feed is stopped before the map screen goes; the new screen starts it again.
        EXPECT_EQ(host.feedRunningAtRequest, std::vector<bool>{false});
        EXPECT_EQ(stored(QStringLiteral("kMapImplementationType")), c.isAppleMap ? 1 : 0);
        // The swap is asked for once the settings have gone.
        ASSERT_TRUE(spinUntil([&] { return dismissed() && host.performed == 1; }));
        window->setRootViewController(nullptr);
    }
}

// Without a holder of the map screen the choice is stored for the next start and the feed is
// left running.
TEST_F(SettingsScreen, EngineSwitchWithoutAMapScreenKeepsTheFeed)
{
    kvLiveDataManager feed;
    KVScreenContext context = KVScreenContext::shared();
    context.feed = &feed;
    screen = new KVSettingsViewController;
    screen->setContext(context);
    present(screen);
    feed.startTimer();
    clickSegment(segments({1, 0}), 1);
    EXPECT_EQ(stored(QStringLiteral("kMapImplementationType")), 1);
    EXPECT_TRUE(feed.pollTimer() && feed.pollTimer()->isValid());
    EXPECT_TRUE(korvane::test::logContains(QStringLiteral("applies at the next start")));
    feed.stopTimer();
    window->setRootViewController(nullptr);
}

} // namespace
