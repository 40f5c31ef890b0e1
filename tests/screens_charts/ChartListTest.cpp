// The chart list, opened as the map screen opens it (through the router and the application's
// factories) over the simulator's chart catalogue: what it shows, what ticking, dragging and the
// options sheet store, and how it copes with a catalogue replaced under it or answering after it
// has closed.
#include "screens/charts/kvChartView.h"

#include "app/KVScreenFactories.h"
#include "core/charts/kvChartManager.h"
#include "core/charts/kvChartObject.h"
#include "core/charts/kvImageCache.h"
#include "map/KVAppleMapViewController.h"

#include "platform/foundation/CacheFolder.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/CheckmarkTableViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

#include "tests/core_charts/ChartTestSupport.h"
#include "tests/support/SimulatorHost.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_tables/TableTestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using feedsim::Endpoint;
using feedsim::FaultSpec;
using korvane::test::spinUntil;
using platform::IndexPath;

const QString kAlps = QStringLiteral("Alps IFR Enroute Low");
const QString kNewYork = QStringLiteral("New York Terminal Area");
const QString kSwiss = QStringLiteral("Switzerland VFR");
const QString kWorld = QStringLiteral("World Planning Chart");

QVariantMap saved(const QString &name, int order)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("order"), order}};
}

QVariantList stored()
{
    return platform::UserDefaults::standard().arrayForKey(kvChartManager::kActiveChartsKey);
}

class ChartList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(folder.isValid());
        platform::UserDefaults::standard().removeObjectForKey(kvChartManager::kActiveChartsKey);
        registerScreenFactories(router);
        context = KVScreenContext::shared();
        context.router = &router;
        context.charts = &manager;
        context.tileCache = &cache;
        root = new KVBaseViewController;
        root->setContext(context);
        root->view()->resize(320, 480);
        root->view()->show();
    }

    void TearDown() override { delete root; }

    // Opens the list as the map screen's "Aviation Charts" does and waits until it has appeared
    // (its progress overlay is up) and, when asked, until the catalogue is in and the overlay
    // has gone.
    kvChartView *open(bool waitForCatalogue = true)
    {
        EXPECT_TRUE(root->openScreen(root->requestFor(KVScreenRouter::Screen::ChartList),
                                     KVScreenRouter::Presentation::CrossDissolveInNavigation));
        auto *navigation = qobject_cast<platform::NavigationController *>(root->presentedViewController());
        EXPECT_TRUE(navigation);
        if (!navigation)
            return nullptr;
        auto *list = qobject_cast<kvChartView *>(navigation->topViewController());
        EXPECT_TRUE(list);
        if (!list)
            return nullptr;
        EXPECT_TRUE(spinUntil([&] { return list->progressOverlay() != nullptr; }));
        if (waitForCatalogue) {
            EXPECT_TRUE(spinUntil([&] { return !manager.isRequestPending() && !list->progressOverlay(); }));
        }
        return list;
    }

    QStringList names(kvChartView *list) const
    {
        QStringList out;
        for (const auto &chart : list->rows())
            out << chart->name();
        return out;
    }
    QList<bool> ticks(kvChartView *list) const
    {
        QList<bool> out;
        for (int row = 0; row < int(list->rows().size()); ++row) {
            auto *cell = qobject_cast<platform::CheckmarkTableViewCell *>(list->chartTable()->cellForRowAtIndexPath({0, row}));
            out << (cell && cell->isChecked());
        }
        return out;
    }
    // A tap on the row's text, or on its check box.
    void tap(kvChartView *list, int row, bool onTheBox = false)
    {
        platform::TableView *table = list->chartTable();
        auto *cell = qobject_cast<platform::CheckmarkTableViewCell *>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        if (onTheBox) {
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->checkBoxRect().center());
        } else {
            const QRectF rect = table->rectForRowAtIndexPath({0, row});
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              QPoint(int(rect.center().x()), int(rect.center().y() - table->contentOffset().y())));
        }
    }
    // Presses the reorder handle of a row and moves it to the middle of another row; the
    // finger stays down until release().
    QPoint dragStart(kvChartView *list, int row, int toRow)
    {
        platform::TableView *table = list->chartTable();
        platform::TableViewCell *cell = table->cellForRowAtIndexPath({0, row});
        EXPECT_TRUE(cell);
        if (!cell)
            return {};
        const QPoint start = cell->mapTo(table->viewport(), cell->reorderControlRect().center());
        const QRectF target = table->rectForRowAtIndexPath({0, toRow});
        const QPoint end(start.x(), int(target.center().y() - table->contentOffset().y()) + (toRow > row ? 5 : -5));
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(table->viewport(), start + (end - start) * i / 6);
        return end;
    }
    void release(kvChartView *list, QPoint at)
    {
        QTest::mouseRelease(list->chartTable()->viewport(), Qt::LeftButton, {}, at);
    }
    void drag(kvChartView *list, int row, int toRow) { release(list, dragStart(list, row, toRow)); }

    // The window as shown, at scale 2.
    QImage save(const QString &name)
    {
        QWidget *window = root->view()->window();
        QCoreApplication::processEvents();
        QImage shot(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2);
        shot.fill(Qt::white);
        window->render(&shot);
        EXPECT_TRUE(shot.save(QDir(korvane::test::artifactsDir()).filePath(name)));
        return shot;
    }

    uitables::NoAnimations still;
    korvane::test::SimulatorHost host;
    QTemporaryDir folder;
    kvChartManager manager;
    kvImageCache cache{QDir(folder.path()).filePath(QStringLiteral("KVCache"))};
    KVScreenRouter router;
    KVScreenContext context;
    KVBaseViewController *root = nullptr;
};

TEST_F(ChartList, OpensOverTheScreenAndListsTheCatalogueInEditingMode)
{
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.delayMs = 300; });
    kvChartView *list = open(false);
    ASSERT_TRUE(list);
    EXPECT_EQ(root->presentedViewController()->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
    ASSERT_TRUE(list->progressOverlay());
    EXPECT_TRUE(list->progressOverlay()->isShowing());
    EXPECT_TRUE(list->rows().empty());
    ASSERT_TRUE(spinUntil([&] { return !list->rows().empty(); }));
    ASSERT_TRUE(spinUntil([&] { return !list->progressOverlay(); })) << "the overlay goes once the list is in";

    EXPECT_EQ(list->title(), QStringLiteral("Charts"));
    platform::NavigationItem *item = list->navigationItem();
    ASSERT_TRUE(item->leftBarButtonItem() && item->rightBarButtonItem());
    EXPECT_EQ(item->leftBarButtonItem()->title(), QStringLiteral("Close"));
    EXPECT_EQ(item->rightBarButtonItem()->title(), QStringLiteral("Settings"));
    EXPECT_EQ(item->rightBarButtonItem()->style(), platform::BarButtonItem::Style::Bordered);
    // Both buttons show in the bar, "Close" on the left and "Settings" on the right.
    std::map<QString, QRect> buttons;
    for (auto *button : list->navigationController()->navigationBar()->findChildren<platform::Button *>())
        if (button->isVisible())
            buttons[button->currentTitle()] = button->geometry();
    ASSERT_TRUE(buttons.count(QStringLiteral("Close")) && buttons.count(QStringLiteral("Settings")));
    EXPECT_LT(buttons[QStringLiteral("Close")].right(), buttons[QStringLiteral("Settings")].left());
    EXPECT_GT(buttons[QStringLiteral("Settings")].right(), list->view()->width() - 20);
    EXPECT_TRUE(list->chartTable()->isEditing());
    EXPECT_TRUE(list->chartTable()->allowsSelectionDuringEditing());
    EXPECT_TRUE(list->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::Portrait));
    EXPECT_FALSE(list->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));

    // Nothing saved: every chart off, by name; each row has its check box and reorder handle.
    EXPECT_EQ(names(list), (QStringList{kAlps, kNewYork, kSwiss, kWorld}));
    EXPECT_EQ(ticks(list), (QList<bool>{false, false, false, false}));
    auto *cell = list->chartTable()->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(cell->reuseIdentifier(), kvChartView::kCellIdentifier);
    EXPECT_FALSE(cell->reorderControlRect().isEmpty());

    // Shown over the faded-in screen, the overlay drew without nested effects.
    EXPECT_FALSE(korvane::test::logContains(QStringLiteral("QPainter::begin")));

    // "Close" takes the list away.
    item->leftBarButtonItem()->trigger();
    EXPECT_TRUE(spinUntil([&] { return !root->presentedViewController(); }));
}

TEST_F(ChartList, TickingStoresTheChartsInListOrderNotInTheOrderOfTheTaps)
{
    kvChartView *list = open();
    ASSERT_TRUE(list);
    tap(list, 2);       // Switzerland first
    tap(list, 0, true); // then the Alps, by the check box
    EXPECT_EQ(ticks(list), (QList<bool>{true, false, true, false}));
    EXPECT_EQ(stored(), (QVariantList{saved(kAlps, 0), saved(kSwiss, 1)}));
    // Written to disk at once.
    platform::UserDefaults::resetForTesting();
    EXPECT_EQ(stored(), (QVariantList{saved(kAlps, 0), saved(kSwiss, 1)}));

    tap(list, 0);
    EXPECT_EQ(stored(), QVariantList{saved(kSwiss, 0)});
    EXPECT_EQ(list->rows()[0]->order(), kvChartObject::kInactiveOrder);

    // No row looks selected after the taps (white rows, the ticked one shows its box only).
    const QImage shot = save(QStringLiteral("chart_list.png"));
    for (int row = 0; row < 4; ++row) {
        const QRectF rect = list->chartTable()->rectForRowAtIndexPath({0, row});
        const QPoint at = list->chartTable()->viewport()->mapTo(root->view()->window(),
                                                                QPoint(200, int(rect.top()) + 4));
        const QColor c = QColor::fromRgb(shot.pixel(at * 2));
        EXPECT_GT(c.red(), 200) << "row " << row;
    }
}

TEST_F(ChartList, ATickedChartDraggedToTheTopComesFirstNowAndInTheNextCatalogue)
{
    kvChartView *list = open();
    ASSERT_TRUE(list);
    tap(list, 0);
    tap(list, 2);
    drag(list, 2, 0);
    EXPECT_EQ(names(list), (QStringList{kSwiss, kAlps, kNewYork, kWorld}));
    EXPECT_EQ(names(list), [&] {
        QStringList n;
        for (const auto &c : manager.charts())
            n << c->name();
        return n;
    }());
    EXPECT_EQ(stored(), (QVariantList{saved(kSwiss, 0), saved(kAlps, 1)}));

    // The next appearance asks again: the catalogue lists them first, in that order, and the map
    // draws the first on top.
    list->refreshCharts();
    ASSERT_TRUE(spinUntil([&] { return !manager.isRequestPending(); }));
    EXPECT_EQ(names(list), (QStringList{kSwiss, kAlps, kNewYork, kWorld}));
    EXPECT_EQ(ticks(list), (QList<bool>{true, true, false, false}));
}

TEST_F(ChartList, AChartThatIsNotTickedSnapsBack)
{
    kvChartView *list = open();
    ASSERT_TRUE(list);
    tap(list, 0);
    const QVariantList before = stored();
    drag(list, 1, 0); // New York, not ticked
    EXPECT_EQ(names(list), (QStringList{kAlps, kNewYork, kSwiss, kWorld}));
    EXPECT_EQ(stored(), before);
    // A ticked chart may go below one that is not.
    drag(list, 0, 3);
    EXPECT_EQ(names(list), (QStringList{kNewYork, kSwiss, kWorld, kAlps}));
    EXPECT_EQ(stored(), QVariantList{saved(kAlps, 0)});
}

TEST_F(ChartList, TheOptionsSheetClearsTheCacheOrSwitchesEveryChartOff)
{
    kvChartView *list = open();
    ASSERT_TRUE(list);
    tap(list, 0);
    tap(list, 1);
    ASSERT_TRUE(cache.folder().write(QStringLiteral("http://127.0.0.1/t/7/1/1.png"), "png"));

    list->navigationItem()->rightBarButtonItem()->trigger();
    platform::ActionSheet *sheet = list->optionsSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actionSheetStyle(), platform::ActionSheetStyle::BlackTranslucent);
    EXPECT_TRUE(sheet->title().isEmpty());
    ASSERT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("Clear cache"));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), QStringLiteral("Deselect all charts"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), QStringLiteral("Cancel"));
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);

    // "Clear cache": the tile files go, the choice stays.
    sheet->buttonAtIndex(0)->click();
    ASSERT_TRUE(spinUntil([&] { return cache.folder().usedBytes() == 0; }));
    EXPECT_EQ(stored(), (QVariantList{saved(kAlps, 0), saved(kNewYork, 1)}));
    EXPECT_EQ(ticks(list), (QList<bool>{true, true, false, false}));

    // "Cancel": nothing.
    ASSERT_TRUE(spinUntil([&] { return !list->optionsSheet(); }));
    list->navigationItem()->rightBarButtonItem()->trigger();
    ASSERT_TRUE(list->optionsSheet());
    list->optionsSheet()->buttonAtIndex(2)->click();
    EXPECT_EQ(stored(), (QVariantList{saved(kAlps, 0), saved(kNewYork, 1)}));

    // "Deselect all charts": an empty list is stored; the next catalogue lists them by name.
    ASSERT_TRUE(spinUntil([&] { return !list->optionsSheet(); }));
    list->navigationItem()->rightBarButtonItem()->trigger();
    list->optionsSheet()->buttonAtIndex(1)->click();
    EXPECT_EQ(ticks(list), (QList<bool>{false, false, false, false}));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(platform::UserDefaults::standard().hasKey(kvChartManager::kActiveChartsKey));
    list->refreshCharts();
    ASSERT_TRUE(spinUntil([&] { return !manager.isRequestPending(); }));
    EXPECT_EQ(names(list), (QStringList{kAlps, kNewYork, kSwiss, kWorld}));
}

TEST_F(ChartList, ACatalogueReplacedDuringADragCancelsTheDragAndShowsTheNewCharts)
{
    kvChartView *list = open();
    ASSERT_TRUE(list);
    tap(list, 0);
    const auto held = list->rows();
    const QPoint at = dragStart(list, 0, 2);
    // A catalogue reply arrives while the finger is down (another screen asked for it).
    ASSERT_TRUE(manager.handleCatalogue(charttest::catalogue(
        {charttest::entry(kAlps), charttest::entry(QStringLiteral("Zurich Approach")), charttest::entry(kSwiss)})));
    release(list, at);
    EXPECT_EQ(names(list), (QStringList{kAlps, kSwiss, QStringLiteral("Zurich Approach")}));
    EXPECT_EQ(ticks(list), (QList<bool>{true, false, false}));
    EXPECT_NE(list->rows().front(), held.front());
    EXPECT_EQ(stored(), QVariantList{saved(kAlps, 0)});
    // The objects the list showed before are still whole.
    EXPECT_EQ(held[1]->name(), kNewYork);
    EXPECT_TRUE(held[0]->active());
}

// A failed catalogue hides the overlay. With no chart held the list says that it failed (an
// empty list alone would read as a catalogue without charts) until a catalogue comes; with charts
// held, they stay listed and nothing more is said.
TEST_F(ChartList, AFailedCatalogueHidesTheOverlayAndSaysSoWhenNothingIsHeld)
{
    const struct {
        const char *name;
        std::function<void(FaultSpec &)> fault;
    } failures[] = {
        {"server error", [](FaultSpec &s) { s.status = 503; }},
        {"truncated", [](FaultSpec &s) { s.truncate = true; }},
        {"connection closed", [](FaultSpec &s) { s.close = true; }},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        host.setFault(Endpoint::ChartCatalogue, f.fault);
        kvChartView *list = open(false);
        ASSERT_TRUE(list);
        ASSERT_TRUE(spinUntil([&] { return !list->progressOverlay(); }));
        EXPECT_TRUE(list->rows().empty());
        EXPECT_EQ(list->chartTable()->numberOfRowsInSection(0), 0);
        ASSERT_TRUE(list->failureNote());
        EXPECT_EQ(list->failureNote()->text(), QStringLiteral("Could not load the charts. Try again later."));
        EXPECT_TRUE(list->failureNote()->isVisible());
        const QRect note(list->failureNote()->mapTo(list->view(), QPoint(0, 0)), list->failureNote()->size());
        EXPECT_TRUE(list->view()->rect().contains(note)) << "the whole note is in view";
        if (&f == &failures[0])
            save(QStringLiteral("chart_list_failed.png"));
        list->closePress();
        ASSERT_TRUE(spinUntil([&] { return !root->presentedViewController(); }));
    }

    // The next catalogue takes the note away.
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &) {});
    kvChartView *list = open(false);
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return !list->rows().empty() && !list->progressOverlay(); }));
    EXPECT_FALSE(list->failureNote());

    // A failure with charts held keeps them and says nothing.
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.status = 503; });
    list->refreshCharts();
    ASSERT_TRUE(spinUntil([&] { return !manager.isRequestPending(); }));
    EXPECT_EQ(names(list), (QStringList{kAlps, kNewYork, kSwiss, kWorld}));
    EXPECT_FALSE(list->failureNote());
}

TEST_F(ChartList, AReplyAfterTheListHasClosedFindsNothing)
{
    host.setFault(Endpoint::ChartCatalogue, [](FaultSpec &s) { s.delayMs = 400; });
    QPointer<kvChartView> list = open(false);
    ASSERT_TRUE(list);
    ASSERT_TRUE(manager.isRequestPending());
    list->closePress();
    ASSERT_TRUE(spinUntil([&] { return list.isNull(); }));
    ASSERT_TRUE(spinUntil([&] { return !manager.isRequestPending(); }));
    EXPECT_EQ(manager.charts().size(), 4u);
}

TEST_F(ChartList, TheMapScreensChartMessageOpensTheList)
{
    auto *map = new KVAppleMapViewController;
    map->setContext(context);
    map->view()->resize(320, 480);
    map->view()->show();
    map->chartAlert(QStringLiteral("New charts are available"));
    ASSERT_TRUE(map->lastAlertView());
    EXPECT_EQ(map->lastAlertView()->tag(), KVMapBaseViewController::kChartMessageAlertTag);
    map->clickedButtonAtIndex(map->lastAlertView(), 1);
    auto *navigation = qobject_cast<platform::NavigationController *>(map->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(qobject_cast<kvChartView *>(navigation->topViewController()));
    EXPECT_EQ(navigation->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
    map->cleanup();
    delete map;
}

} // namespace
